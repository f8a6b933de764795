#pragma once
// The one road for analytics: QV::Analytics::AddEvent maps a game event to a
// progression, design or error event of the analytics client, and keeps the
// watchdog told so a play session's end and length can be reported.
//
// Until the analytics service exists, the client appends each event to a durable
// outbox in the data directory ("analytics_outbox.jsonl", one JSON object per line
// with "time", "type" and the event's fields); the service will drain it later.
// Nothing is written before the player consented (QVAnalyticsConsent).
//
// Main thread only.
#include "engine/core/Singleton.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lexiclaw::QV
{

namespace Analytics
{

enum class EVENT
{
    SESSION_START,
    SESSION_COMPLETE,
    MATCH_START,
    MATCH_COMPLETE,
    MATCH_DISCONNECT,
    TUTORIAL_START,
    TUTORIAL_STEP,
    TUTORIAL_COMPLETE,
    SKIP_STORY,
    ERROR,
    MATCHMAKING_CANCELLED,
    MATCHMAKING_ERROR,
    MATCHMAKING_FAILURE,
    MATCHMAKING_JOIN,
    MATCHMAKING_SUCCESS,
    NAVIGATION,
    NAME_CHANGE,
    PLAYER_LEVELUP,
};

/// One event as the analytics client receives it.
struct SentEvent
{
    enum class Kind
    {
        Progression,
        Design,
        Error,
    };
    enum class Status
    {
        None,
        Start,
        Complete,
        Fail,
    };
    Kind kind = Kind::Progression;
    Status status = Status::None;
    std::string name;                  ///< progression name, design id, or error message
    std::optional<std::string> level2; ///< second progression level
    std::optional<int> score;
    double time = 0; ///< seconds of real time since app start
    std::string id;  ///< made on the device; the service stores each id once

    /// Equal events (the id, which every event has its own, aside).
    bool operator==(const SentEvent& o) const
    {
        return kind == o.kind && status == o.status && name == o.name && level2 == o.level2 &&
               score == o.score && time == o.time;
    }
};

/// Sends `type` as its table row says; does nothing before consent.
void AddEvent(EVENT type, const std::string& info = {});

/// The client side of the analytics service: the outbox file.
class Outbox
{
  public:
    static constexpr const char* kFileName = "analytics_outbox.jsonl";

    /// The outbox of the current engine's data directory.
    static std::filesystem::path DefaultPath();
    /// Appends one line and flushes it; false (logged) when the file cannot be written.
    static bool Append(const std::filesystem::path& file, const SentEvent& event);
    /// Every readable line; a broken line is skipped (and logged), never fatal.
    static std::vector<SentEvent> Read(const std::filesystem::path& file);
    /// The first `count` lines as they stand (each one event's JSON text).
    static std::vector<std::string> Peek(const std::filesystem::path& file, size_t count);
    /// Removes the first `count` lines (they were delivered); false, logged, on failure.
    static bool DropFirst(const std::filesystem::path& file, size_t count);
    static void Delete(const std::filesystem::path& file);
    /// Largest outbox kept; past it the oldest half is dropped (an offline player
    /// must not fill the disk).
    static constexpr uintmax_t kMaxBytes = 2 << 20;
    static std::string ToJsonLine(const SentEvent& event);
    static std::optional<SentEvent> FromJsonLine(const std::string& line);
};

} // namespace Analytics

/// Delivers the outbox to the backend in batches once the player consented and the
/// backend is signed in; a failed batch is sent again later (the service keeps each
/// event id once, so a retry never doubles an event). Called every frame.
void DeliverOutbox(double now);
/// Events per delivery request.
inline constexpr size_t kEventBatch = 50;

/// Reports the end of a play session after a stretch without events. Lives for the
/// whole run; idle (no per-frame work) until the first event after consent.
class AnalyticsWatchdog : public engine::PersistentSingleton<AnalyticsWatchdog>
{
  public:
    double IdleThresholdSec = 900;
    double lastUpdateTime = 0;
    double sessionStartTime = 0;

    void BeginSession();
    void Touched();
    bool isChecking() const { return m_checking; }

    void Update() override;

  private:
    static double Now();
    bool m_checking = false;
};

} // namespace lexiclaw::QV
