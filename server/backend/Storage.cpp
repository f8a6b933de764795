#include "server/backend/Storage.h"

#include "server/backend/SqliteStorage.h"

namespace backend
{

std::unique_ptr<Storage> OpenStorage(const std::string& db, const std::string& dataDir)
{
    if (db.empty() || db.rfind("sqlite:", 0) == 0)
    {
        std::filesystem::path file =
            db.empty() ? std::filesystem::path(dataDir) / "backend.db" : std::filesystem::path(db.substr(7));
        return std::make_unique<SqliteStorage>(file);
    }
    throw StorageError("unknown database address (expected sqlite:FILE or nothing): " + db);
}

} // namespace backend
