/*
 * Turns game events into JSON lines in a local outbox file and sends that file to the backend in
 * batches. AddEvent maps an event to one or more SentEvents, appends them, then tells the
 * watchdog. AnalyticsWatchdog::Update drives the other half: it calls DeliverOutbox, whose answer
 * takes the sent lines off the front of the file, and it ends an idle session by going back
 * through AddEvent. The consent flag gates both halves, and a single Delivery record, shared with
 * the answer's callback, allows one request at a time.
 */
#include "game/analytics/QVAnalytics.h"

#include "engine/core/Engine.h"
#include "engine/core/FileUtil.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/analytics/QVAnalyticsConsent.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <fstream>
#include <random>
#include <sstream>

namespace lexiclaw::QV
{

namespace Analytics
{

namespace
{

using Kind = SentEvent::Kind;
using Status = SentEvent::Status;

SentEvent Progression(Status status, std::string name, std::optional<std::string> level2 = {},
                      std::optional<int> score = {})
{
    SentEvent e;
    e.kind = Kind::Progression;
    e.status = status;
    e.name = std::move(name);
    e.level2 = std::move(level2);
    e.score = score;
    return e;
}

SentEvent Design(std::string id)
{
    SentEvent e;
    e.kind = Kind::Design;
    e.name = std::move(id);
    return e;
}

// Reads a leading integer and ignores what follows it: " 12abc" gives 12, "-5" gives -5. Empty
// text, text without a number and a value too large for int all give 0, because from_chars leaves
// v untouched when it fails.
int ParseIntOrZero(const std::string& s)
{
    int v = 0;
    const char* b = s.data();
    // from_chars does not skip blanks itself, so without this loop "3, 40" would lose its second
    // number.
    while (b < s.data() + s.size() && *b == ' ')
        ++b;
    std::from_chars(b, s.data() + s.size(), v);
    return v;
}

// Most events become one SentEvent, while PLAYER_LEVELUP becomes three. The time and the id are
// not set here: AddEvent stamps the time and Outbox::Append makes the id.
std::vector<SentEvent> Translate(EVENT type, const std::string& info)
{
    switch (type)
    {
    case EVENT::SESSION_START:
        return {Progression(Status::Start, "session_start")};
    case EVENT::SESSION_COMPLETE:
        return {Progression(Status::Complete, "session_complete", info)};
    case EVENT::MATCH_START:
        return {Progression(Status::Start, "match_start", info)};
    case EVENT::MATCH_COMPLETE:
        return {Progression(Status::Complete, "match_complete", info)};
    case EVENT::MATCH_DISCONNECT:
        return {Progression(Status::Fail, "match_disconnect")};
    case EVENT::TUTORIAL_START:
        return {Progression(Status::Start, "tutorial_start")};
    case EVENT::TUTORIAL_STEP:
        return {Progression(Status::Complete, "tutorial_step", info)};
    case EVENT::TUTORIAL_COMPLETE:
        return {Progression(Status::Complete, "tutorial_complete", info)};
    case EVENT::SKIP_STORY:
        return {Progression(Status::Complete, "story_skipped", info)};
    case EVENT::ERROR:
    {
        SentEvent e;
        e.kind = Kind::Error;
        e.name = info;
        return {e};
    }
    case EVENT::MATCHMAKING_CANCELLED:
        return {Progression(Status::Fail, "mm_canceled", info)};
    case EVENT::MATCHMAKING_ERROR:
        return {Progression(Status::Fail, "mm_error", info)};
    case EVENT::MATCHMAKING_FAILURE:
        return {Progression(Status::Fail, "mm_failure", info)};
    case EVENT::MATCHMAKING_JOIN:
        return {Progression(Status::Start, "mm_join", info)};
    case EVENT::MATCHMAKING_SUCCESS:
        return {Progression(Status::Complete, "mm_success", info)};
    case EVENT::NAVIGATION:
        return {Design("screennav:" + info)};
    case EVENT::NAME_CHANGE:
        return {Design("name_change " + info)};
    case EVENT::PLAYER_LEVELUP:
    {
        // Missing parts count as 0 rather than dropping the whole report.
        std::vector<std::string> parts;
        // The info is level, points and rating in that order, separated by commas: "12,3400,1510"
        // gives scores 12, 3400 and 1510.
        std::stringstream in(info);
        std::string part;
        while (std::getline(in, part, ','))
            parts.push_back(part);
        // Guarantees that parts[0] to parts[2] exist: "7,120" is padded to a third, empty part
        // that parses as 0. Parts beyond the third stay in the vector but are not read.
        parts.resize(std::max<size_t>(parts.size(), 3));
        return {Progression(Status::Complete, "player_levels", std::nullopt, ParseIntOrZero(parts[0])),
                Progression(Status::Complete, "player_points", std::nullopt, ParseIntOrZero(parts[1])),
                Progression(Status::Complete, "player_mmr", std::nullopt, ParseIntOrZero(parts[2]))};
    }
    }
    return {};
}

const char* KindName(Kind k)
{
    switch (k)
    {
    case Kind::Progression:
        return "progression";
    case Kind::Design:
        return "design";
    case Kind::Error:
        return "error";
    }
    return "";
}

const char* StatusName(Status s)
{
    switch (s)
    {
    case Status::Start:
        return "Start";
    case Status::Complete:
        return "Complete";
    case Status::Fail:
        return "Fail";
    case Status::None:
        break;
    }
    return "";
}

} // namespace

void AddEvent(EVENT type, const std::string& info)
{
    // Returning here also keeps the watchdog untouched, so no session begins, and none is timed,
    // before consent.
    if (!QVAnalyticsConsent::AnalyticsServiceInitialized) return;
    const auto path = Outbox::DefaultPath();
    // Read once, so the three events of a level-up carry the same time.
    const double now = engine::Time::unscaledTimeAsDouble();
    for (SentEvent& e : Translate(type, info))
    {
        e.time = now;
        if (!path.empty()) Outbox::Append(path, e);
    }
    // The watchdog is told even when there was no path to write to. SESSION_START restarts the
    // session clock, while other events only extend a running session or open one.
    if (AnalyticsWatchdog* w = AnalyticsWatchdog::Instance())
    {
        if (type == EVENT::SESSION_START)
            w->BeginSession();
        else
            w->Touched();
    }
}

// An empty path means there is no engine or no data directory; callers must test for it before
// touching the file.
std::filesystem::path Outbox::DefaultPath()
{
    engine::Engine* e = engine::Engine::Current();
    if (!e || e->dataDir().empty()) return {};
    return e->dataDir() / kFileName;
}

std::string Outbox::ToJsonLine(const SentEvent& e)
{
    // The ordered variant keeps the keys in the order they are added here instead of sorting them
    // by name.
    nlohmann::ordered_json j;
    if (!e.id.empty()) j["id"] = e.id;
    j["time"] = e.time;
    j["type"] = KindName(e.kind);
    if (e.kind == Kind::Progression) j["status"] = StatusName(e.status);
    if (e.kind == Kind::Design)
        j["id"] = e.name;
    else if (e.kind == Kind::Error)
    {
        j["severity"] = "Error";
        j["message"] = e.name;
    }
    else
        j["name"] = e.name;
    // Presence counts, not content: a MATCH_START with an empty info still writes "level2":"".
    if (e.level2) j["level2"] = *e.level2;
    if (e.score) j["score"] = *e.score;
    // dump() without an indent gives a single line and escapes line breaks inside strings, which
    // the line-by-line readers depend on.
    return j.dump();
}

std::optional<SentEvent> Outbox::FromJsonLine(const std::string& line)
{
    // With exceptions turned off, malformed text comes back as a discarded value, so a line cut
    // short is reported as nullopt instead of throwing.
    auto j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("type") || !j["type"].is_string())
        return std::nullopt;
    SentEvent e;
    const std::string type = j["type"];
    auto str = [&](const char* key) -> std::optional<std::string>
    {
        if (j.contains(key) && j[key].is_string()) return j[key].get<std::string>();
        return std::nullopt;
    };
    if (type == "progression")
    {
        e.kind = Kind::Progression;
        const std::string status = str("status").value_or("");
        e.status = status == "Start"      ? Status::Start
                   : status == "Complete" ? Status::Complete
                   : status == "Fail"     ? Status::Fail
                                          : Status::None;
        // StatusName writes None as an empty string, so a progression stored without a real status
        // counts as broken when read back.
        if (e.status == Status::None) return std::nullopt;
        auto name = str("name");
        if (!name) return std::nullopt;
        e.name = *name;
    }
    else if (type == "design")
    {
        e.kind = Kind::Design;
        auto id = str("id");
        if (!id) return std::nullopt;
        e.name = *id;
    }
    else if (type == "error")
    {
        e.kind = Kind::Error;
        // An error without a message is kept with an empty name, whereas a progression without a
        // name or a design event without an id is rejected.
        e.name = str("message").value_or("");
    }
    else
        return std::nullopt;
    e.level2 = str("level2");
    if (j.contains("score") && j["score"].is_number_integer()) e.score = j["score"].get<int>();
    if (j.contains("time") && j["time"].is_number()) e.time = j["time"].get<double>();
    e.id = str("id").value_or("");
    return e;
}

namespace
{

// Builds 32 hex digits from the low four bits of each draw, 128 bits in all; a draw ending in
// binary 1011 gives 'b'.
std::string NewEventId()
{
    static std::random_device random;
    static const char* digits = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 32; ++i)
        id += digits[random() & 15];
    return id;
}

// Blank lines are left out and a missing file gives an empty list. Peek and DropFirst both count
// lines through this function, so their counts mean the same lines.
std::vector<std::string> ReadLines(const std::filesystem::path& file)
{
    std::vector<std::string> lines;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

// Replaces the file with the lines from index `from` onwards; `from` equal to the number of lines
// leaves an empty file.
bool WriteLines(const std::filesystem::path& file, const std::vector<std::string>& lines, size_t from)
{
    std::string text;
    for (size_t i = from; i < lines.size(); ++i)
        text += lines[i] + '\n';
    std::string error;
    if (!engine::WriteFileAtomic(file, text, &error))
    {
        engine::Log::Warn("[Analytics.Outbox] could not rewrite the outbox: {}", error);
        return false;
    }
    return true;
}

} // namespace

bool Outbox::Append(const std::filesystem::path& file, const SentEvent& event)
{
    std::error_code ec;
    // A file that does not exist yet sets ec and skips the trimming. The size is checked before
    // the new line is added, so the file can end up past kMaxBytes by the last event written.
    if (auto size = std::filesystem::file_size(file, ec); !ec && size > kMaxBytes)
    {
        auto lines = ReadLines(file);
        engine::Log::Warn("[Analytics.Append] the outbox is full; dropping its oldest {} events",
                          lines.size() / 2);
        // Integer division rounds down: of 1001 lines the oldest 500 go and 501 stay.
        WriteLines(file, lines, lines.size() / 2);
    }
    SentEvent withId = event;
    if (withId.id.empty()) withId.id = NewEventId();
    std::ofstream out(file, std::ios::app | std::ios::binary);
    if (out) out << ToJsonLine(withId) << '\n';
    // Flushing before the test brings a failed write to light here; a failed open has already set
    // the same stream state, so one check covers both.
    out.flush();
    if (!out)
    {
        engine::Log::Warn("[Analytics.Append] could not write the outbox {}", file.string());
        return false;
    }
    return true;
}

std::vector<std::string> Outbox::Peek(const std::filesystem::path& file, size_t count)
{
    auto lines = ReadLines(file);
    if (lines.size() > count) lines.resize(count);
    return lines;
}

// A count beyond the end is clamped and empties the file.
bool Outbox::DropFirst(const std::filesystem::path& file, size_t count)
{
    auto lines = ReadLines(file);
    return WriteLines(file, lines, std::min(count, lines.size()));
}

void Outbox::Delete(const std::filesystem::path& file)
{
    // The error_code overload does not throw, and a missing file is not an error.
    std::error_code ec;
    std::filesystem::remove(file, ec);
}

std::vector<SentEvent> Outbox::Read(const std::filesystem::path& file)
{
    std::vector<SentEvent> events;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    int lineNumber = 0, broken = 0;
    while (std::getline(in, line))
    {
        ++lineNumber;
        if (line.empty()) continue;
        if (auto e = FromJsonLine(line))
            events.push_back(std::move(*e));
        else
            ++broken;
    }
    if (broken > 0)
        engine::Log::Warn("[Analytics.Read] skipped {} broken outbox line(s) of {}", broken, lineNumber);
    return events;
}

} // namespace Analytics

namespace
{
// Delivery progress kept between frames. nextTry is in unscaled app seconds, and a delay of 0
// means the last answer was not a retryable failure.
struct Delivery
{
    bool inFlight = false;
    double nextTry = 0;
    double delay = 0;
};
Delivery& DeliveryState()
{
    static Delivery d;
    return d;
}
} // namespace

void DeliverOutbox(double now)
{
    Delivery& d = DeliveryState();
    // Runs every frame, so the cheap tests come before any file access.
    if (!QVAnalyticsConsent::AnalyticsServiceInitialized || d.inFlight || now < d.nextTry) return;
    BackendHooks& backend = BackendHooks::Current();
    if (!backend.SendAnalytics || !backend.IsSignedIn || !backend.IsSignedIn()) return;
    const auto path = Analytics::Outbox::DefaultPath();
    if (path.empty()) return;
    // Looking at the file is cheap, but not every frame.
    d.nextTry = now + 1.0;
    // Lines are only copied here and stay in the file until the answer arrives, so a batch is not
    // lost if the app closes in between.
    const auto lines = Analytics::Outbox::Peek(path, kEventBatch);
    if (lines.empty()) return;
    nlohmann::json events = nlohmann::json::array();
    for (const std::string& line : lines)
    {
        auto j = nlohmann::json::parse(line, nullptr, false);
        // An unreadable line is left out of the request but still counted in `count`, so it leaves
        // the file with its batch instead of blocking the front.
        if (!j.is_object()) continue;
        // Lines written before events had ids get one from their own text, which a
        // retry sends again unchanged.
        if (!j.contains("id")) j["id"] = std::to_string(std::hash<std::string>()(line));
        events.push_back(std::move(j));
    }
    // Set before the call, so that an answer arriving within SendAnalytics itself would still
    // leave the flag cleared.
    d.inFlight = true;
    const size_t count = lines.size();
    backend.SendAnalytics(nlohmann::json{{"events", events}}.dump(),
                          [path, count](bool sent, bool retry)
                          {
                              Delivery& state = DeliveryState();
                              state.inFlight = false;
                              // The answer may come much later than the `now` of the request, so
                              // the wait is measured from a fresh time.
                              const double t = engine::Time::unscaledTimeAsDouble();
                              if (sent || !retry)
                              {
                                  // Refused for good (a malformed batch): dropping it keeps
                                  // the rest of the outbox moving.
                                  if (!sent)
                                      engine::Log::Warn(
                                          "[Analytics.DeliverOutbox] the service refused a batch; dropped");
                                  Analytics::Outbox::DropFirst(path, count);
                                  state.delay = 0;
                                  // Lets the next frame send the next batch, so a long backlog
                                  // drains without the one-second pause.
                                  state.nextTry = 0;
                                  return;
                              }
                              // Waits grow 5, 10, 20, 40, 80, 160 and then stay at 300 seconds,
                              // until an answer that is not a retryable failure resets them.
                              state.delay = state.delay <= 0 ? 5.0 : std::min(300.0, state.delay * 2);
                              state.nextTry = t + state.delay;
                          });
}

double AnalyticsWatchdog::Now()
{
    return engine::Time::unscaledTimeAsDouble();
}

// Starts the clock over even if a session is already running; the earlier one is not reported.
void AnalyticsWatchdog::BeginSession()
{
    lastUpdateTime = sessionStartTime = Now();
    m_checking = true;
}

// The first event after an idle end opens a new session dated from that event; later ones only
// push the idle limit back.
void AnalyticsWatchdog::Touched()
{
    lastUpdateTime = Now();
    if (!m_checking)
    {
        sessionStartTime = lastUpdateTime;
        m_checking = true;
    }
}

void AnalyticsWatchdog::Update()
{
    if (isDuplicate()) return;
    // Comes before the m_checking test so the outbox is delivered even while no session is
    // running.
    DeliverOutbox(Now());
    if (!m_checking) return;
    const double now = Now();
    if (now - lastUpdateTime > IdleThresholdSec)
    {
        // Counts from the session's start to now, idle stretch included, in whole seconds: start
        // 100, last event 400, ended just after 1300 gives 1200.
        const long long length = static_cast<long long>(now - sessionStartTime);
        Analytics::AddEvent(Analytics::EVENT::SESSION_COMPLETE, std::to_string(length));
        // Must follow AddEvent, which calls Touched: with the flag already cleared, Touched would
        // take the closing event for the start of a new session, and one would be reported after
        // every idle stretch.
        m_checking = false;
    }
}

} // namespace lexiclaw::QV
