#pragma once
// The two match clocks, anchored to room properties that hold game time so they
// run out together on both devices.
//
// CountdownTimer: the online start countdown ("StartTime"). QVCountdownTimer: the
// same, reading engine time instead of network time while offline. GameRoundTimer:
// the round clock ("GameRoundStartTime"), which also shows the time left as M:SS.
// Every write of its key restarts a clock from the newest value.
//
// The expiry events are static (one per kind, as the match screen wires them) and
// carry the timer that ran out, so a listener can tell its own clock from another
// device's in a two-device test. Main thread only.
#include "engine/core/Component.h"
#include "engine/core/Event.h"

#include <string>
#include <vector>

namespace lexiclaw
{

class MatchRoom;

class CountdownTimer : public engine::Component
{
  public:
    bool isTimerRunning = false;
    float startTime = 0.f;
    float Countdown = 5.f;

    static engine::Event<CountdownTimer&>& OnCountdownTimerHasExpired();

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    /// The room property that starts this clock.
    virtual const char* Key() const { return "StartTime"; }
    /// Seconds left (may be negative), from the clock this timer reads.
    float Remaining() const;

  protected:
    /// The clock the countdown is measured on: network time.
    virtual double Now() const;
    /// Whether a change of the key starts the clock.
    virtual bool AcceptsStart() const { return true; }
    /// One frame of a running clock.
    virtual void Tick();
    void OnRoomChanged(const std::vector<std::string>& keys);

    MatchRoom* Room() const;

  private:
    MatchRoom* m_room = nullptr;
    uint32_t m_listener = 0;
};

class QVCountdownTimer : public CountdownTimer
{
  protected:
    double Now() const override;
};

class GameRoundTimer : public QVCountdownTimer
{
  public:
    /// The text of the round clock as last shown.
    std::string myText;

    static engine::Event<GameRoundTimer&>& OnGameRoundTimerExpired();

    const char* Key() const override { return "GameRoundStartTime"; }

  protected:
    bool AcceptsStart() const override;
    void Tick() override;
};

} // namespace lexiclaw
