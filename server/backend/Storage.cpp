/*
 * Chooses and opens the storage for a database address, and keeps the password in that address out
 * of messages. An empty address or the sqlite: prefix leads to SqliteStorage, a PostgreSQL address
 * to PostgresStorage, and others throw with the address redacted. It also holds the AddEventsThen
 * used by a storage that does not override it.
 */
#include "server/backend/Storage.h"

#include "server/backend/PostgresStorage.h"
#include "server/backend/SqliteStorage.h"

#include <regex>

namespace backend
{

void Storage::AddEventsThen(const std::string& entityId, std::vector<IncomingEvent> events, int64_t now,
                            EventsStored stored)
{
    // Stores at once on the caller's thread. `stored` is called outside the try, so an exception
    // of its own is not taken for a storage error and answered twice.
    int added = 0;
    std::exception_ptr error;
    try
    {
        added = AddEvents(entityId, events, now);
    }
    catch (...)
    {
        error = std::current_exception();
    }
    stored(added, error);
}

namespace
{

bool StartsWith(const std::string& s, const char* prefix)
{
    return s.rfind(prefix, 0) == 0;
}

bool IsPostgres(const std::string& db)
{
    return StartsWith(db, "postgresql://") || StartsWith(db, "postgres://");
}

// The password as written in the address: between "user:" and "@" in the
// authority, or a password= parameter (in the query or a keyword list).
std::vector<std::string> Passwords(const std::string& db)
{
    std::vector<std::string> out;
    static const std::regex authority(R"(^[a-z]+://[^:/@?#]*:([^@/?#]*)@)");
    static const std::regex parameter(R"((?:^|[?&\s])password\s*=\s*('[^']*'|[^&\s]*))");
    std::smatch m;
    if (std::regex_search(db, m, authority) && m[1].length() > 0) out.push_back(m[1].str());
    for (auto it = std::sregex_iterator(db.begin(), db.end(), parameter); it != std::sregex_iterator(); ++it)
        if ((*it)[1].length() > 0) out.push_back((*it)[1].str());
    return out;
}

} // namespace

std::string RedactedDatabaseUrl(const std::string& db)
{
    static const std::regex authority(R"(^([a-z]+://[^:/@?#]*:)[^@/?#]*@)");
    static const std::regex parameter(R"((^|[?&\s])(password\s*=\s*)('[^']*'|[^&\s]*))");
    std::string out = std::regex_replace(db, authority, "$1***@");
    return std::regex_replace(out, parameter, "$1$2***");
}

std::string WithoutDatabasePassword(std::string text, const std::string& db)
{
    // Continuing 3 characters on skips the stars just written, so a password of stars cannot match
    // them forever. Passwords leaves out empty ones, which would match everywhere.
    for (const std::string& secret : Passwords(db))
        for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3))
            text.replace(at, secret.size(), "***");
    return text;
}

std::unique_ptr<Storage> OpenStorage(const std::string& db, const std::string& dataDir, int connections)
{
    if (db.empty() || StartsWith(db, "sqlite:"))
    {
        // sqlite:data/x.db opens data/x.db, as the prefix is 7 characters long. connections
        // applies to PostgreSQL only.
        std::filesystem::path file =
            db.empty() ? std::filesystem::path(dataDir) / "backend.db" : std::filesystem::path(db.substr(7));
        return std::make_unique<SqliteStorage>(file);
    }
    if (IsPostgres(db)) return std::make_unique<PostgresStorage>(db, connections);
    throw StorageError("unknown database address (expected sqlite:FILE or postgresql://...): " +
                       RedactedDatabaseUrl(db));
}

} // namespace backend
