/*
 * Turns a start time written to the room into a running clock. While enabled, a timer listens for
 * room changes; a change of its own key loads startTime and sets it running, and Update ticks it
 * until it stops itself and raises its expiry event. The time left is worked out afresh from the
 * clock on each tick rather than summed up, so slow frames cause no drift.
 */
#include "game/match/CountdownTimer.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "game/match/GameUIManagerBase.h"
#include "game/word/GameController.h"
#include "game/word/MatchSettingKeys.h"

#include <algorithm>
#include <cmath>

namespace lexiclaw
{

engine::Event<CountdownTimer&>& CountdownTimer::OnCountdownTimerHasExpired()
{
    static engine::Event<CountdownTimer&> e;
    return e;
}

engine::Event<GameRoundTimer&>& GameRoundTimer::OnGameRoundTimerExpired()
{
    static engine::Event<GameRoundTimer&> e;
    return e;
}

MatchRoom* CountdownTimer::Room() const
{
    GameController* gc = GameController::Instance();
    return gc ? &gc->room() : nullptr;
}

void CountdownTimer::OnEnable()
{
    m_room = Room();
    if (!m_room) return;
    engine::Ref<CountdownTimer> self(this);
    m_listener = m_room->propertiesChanged.Add(
        [self](const std::vector<std::string>& keys)
        {
            if (CountdownTimer* t = self.Get()) t->OnRoomChanged(keys);
        });
}

void CountdownTimer::OnDisable()
{
    if (m_room) m_room->propertiesChanged.Remove(m_listener);
    m_room = nullptr;
    m_listener = 0;
}

void CountdownTimer::OnRoomChanged(const std::vector<std::string>& keys)
{
    if (std::find(keys.begin(), keys.end(), Key()) == keys.end() || !m_room) return;
    // If the key is gone from the room, or this timer refuses the start, a clock already running
    // simply carries on.
    if (!m_room->Has(Key()) || !AcceptsStart()) return;
    startTime = m_room->GetFloat(Key());
    isTimerRunning = true;
}

double CountdownTimer::Now() const
{
    MatchRoom* r = m_room ? m_room : Room();
    return r ? r->ServerTime() : engine::Time::timeAsDouble();
}

double QVCountdownTimer::Now() const
{
    MatchRoom* r = Room();
    if (!r || r->IsOffline()) return engine::Time::timeAsDouble();
    return r->ServerTime();
}

float CountdownTimer::Remaining() const
{
    // With Countdown 5, startTime 100 and the clock at 103.5, 1.5 seconds are left; at 106 the
    // result is -1.
    return float(double(Countdown) - (Now() - double(startTime)));
}

void CountdownTimer::Update()
{
    if (isTimerRunning) Tick();
}

void CountdownTimer::Tick()
{
    const float remaining = Remaining();
    if (auto* ui = gameObject().GetComponent<GameUIManagerBase>()) ui->DrawTimer(std::ceil(remaining));
    if (remaining <= 0.f)
    {
        // Cleared before the event, so a listener that starts the clock again is not undone
        // afterwards.
        isTimerRunning = false;
        OnCountdownTimerHasExpired().Invoke(*this);
    }
}

bool GameRoundTimer::AcceptsStart() const
{
    MatchRoom* r = Room();
    // The length is cut to a whole number first, so 0.9 becomes 0 and a round without a full
    // second gets no clock.
    return r && int(r->GetFloat(RoomKeys::GameTimer)) >= 1;
}

void GameRoundTimer::Tick()
{
    // Rounding up keeps the last fraction visible: 0.2 seconds left still shows as 1, and the
    // clock expires only at zero or below.
    const int r = int(std::ceil(Remaining()));
    myText = GameUIManagerBase::FormatRoundClock(std::max(0, r));
    if (auto* ui = gameObject().GetComponent<GameUIManagerBase>()) ui->SetRoundTimerText(myText);
    if (r < 1)
    {
        isTimerRunning = false;
        OnGameRoundTimerExpired().Invoke(*this);
    }
}

} // namespace lexiclaw
