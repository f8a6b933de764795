/*
 * Builds a text panel over the match and rewrites it on a timer from state that other objects own.
 * Awake creates the background and text when they are absent and hooks the network's sent-RPC
 * callback. NoteRpc fills a short queue from that callback, and Update has Describe turn the
 * board, the room and the queue into one string. Only the overlay that took the callback clears it
 * again in OnDestroy.
 */
#include "game/match/ConsoleOverlay.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/net/Network.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "game/battle/BattleBoard.h"
#include "game/battle/PlayerData.h"
#include "game/battle/TroopMaster.h"

#include <algorithm>
#include <fmt/format.h>

namespace lexiclaw
{

void ConsoleOverlay::Awake()
{
    engine::GameObject& go = gameObject();
    if (!go.GetComponent<engine::ui::Image>())
    {
        auto* bg = go.AddComponent<engine::ui::Image>();
        bg->color = engine::Color{0.f, 0.f, 0.f, 0.78f};
        bg->cornerRadius = 16.f;
    }
    if (!text)
    {
        engine::ui::Text* t = engine::ui::CreateText(go.transform(), "ConsoleText", "", 26.f,
                                                     engine::Color{0.55f, 1.f, 0.6f, 1.f});
        engine::ui::RectOf(t->gameObject()).Stretch(16.f, 16.f, 16.f, 16.f);
        t->SetAlign(engine::TextAlign::Left);
        t->verticalAlign = engine::ui::VerticalAlign::Top;
        text = t;
    }
    // The callback is taken only while it is free, so one that somebody else installed stays in
    // place; m_tapped then remains false and OnDestroy leaves it alone.
    if (engine::net::Network* net = engine::net::Network::Current(); net && !net->rpcSent)
    {
        // One tap per network; the console keeps listening while hidden so it shows
        // what led up to the moment it was opened.
        const engine::Ref<ConsoleOverlay> self(this);
        net->rpcSent = [self](const std::string& name, engine::net::RpcTarget)
        {
            // The network can outlive this component, so the callback goes through a Ref and does
            // nothing once that no longer resolves.
            if (ConsoleOverlay* c = self.Get()) c->NoteRpc(name);
        };
        m_tapped = true;
    }
}

void ConsoleOverlay::OnEnable()
{
    // Zero is already in the past, so a reopened console refreshes at its next Update instead of
    // waiting out the old interval with stale text.
    m_nextRefresh = 0.f;
}

void ConsoleOverlay::OnDestroy()
{
    if (!m_tapped) return;
    if (engine::net::Network* net = engine::net::Network::Current()) net->rpcSent = nullptr;
}

void ConsoleOverlay::NoteRpc(const std::string& name)
{
    // The time is padded to seven characters so the names line up: an RPC "Foo" sent at 12.5
    // seconds becomes "  12.50 Foo".
    recentRpcs.push_back(fmt::format("{:7.2f} {}", engine::Time::unscaledTime(), name));
    while (recentRpcs.size() > kRecentRpcs)
        recentRpcs.pop_front();
}

void ConsoleOverlay::Update()
{
    // Unscaled time goes on while a pause holds the time scale at zero, so the console keeps
    // refreshing in a paused match.
    const float now = engine::Time::unscaledTime();
    if (now < m_nextRefresh) return;
    m_nextRefresh = now + refreshSeconds;
    if (engine::ui::Text* t = text.Get()) t->SetText(Describe());
}

std::string ConsoleOverlay::Describe() const
{
    std::string out = "CONSOLE\n";
    const BattleBoard* board = BattleBoard::Instance();
    if (!board)
        out += "no battlefield\n";
    else
    {
        out += "lanes:";
        for (const std::string& l : board->LaneLetters())
            out += " " + l;
        out += fmt::format("   time {:.1f}  active {}\n", board->MatchTime(),
                           board->IsGameActive() ? "yes" : "no");
        for (int seat = 0; seat < 2; ++seat)
            if (const PlayerData* p = board->GetPlayer(seat))
                out += fmt::format("house {}: {}/{}\n", seat, p->GetPlayerHealth(), board->PlayerMaxHealth());
        std::vector<TroopMaster*> troops = board->AllTroops();
        std::sort(troops.begin(), troops.end(),
                  [](const TroopMaster* a, const TroopMaster* b)
                  { return a->myLane != b->myLane ? a->myLane < b->myLane : a->ownerID < b->ownerID; });
        out += fmt::format("groups: {}\n", troops.size());
        size_t shown = 0;
        for (const TroopMaster* tm : troops)
        {
            // With 20 groups, 16 are listed; the next one raises shown to 17, prints "... 4 more"
            // and ends the loop.
            if (++shown > 16)
            {
                out += fmt::format("  ... {} more\n", troops.size() - 16);
                break;
            }
            out +=
                fmt::format("  lane {} {} p{} hp {} travel {:.2f}{}\n", tm->myLane, tm->letter, tm->ownerID,
                            tm->local_health, tm->travelPercentage, tm->betrayedTroop ? " betrayed" : "");
        }
    }
    if (const engine::net::Network* net = engine::net::Network::Current(); net && net->room())
    {
        out += fmt::format("room '{}' players {}{}\n", net->room()->name, net->playerCount(),
                           net->offlineMode() ? " (offline)" : "");
        for (const auto& [key, value] : net->room()->properties)
        {
            std::string v = value.ToString();
            // A long value is cut to 37 characters plus three dots, so none takes more than 40.
            if (v.size() > 40) v = v.substr(0, 37) + "...";
            out += fmt::format("  {} = {}\n", key, v);
        }
    }
    out += "recent RPCs:\n";
    for (const std::string& r : recentRpcs)
        out += "  " + r + "\n";
    return out;
}

} // namespace lexiclaw
