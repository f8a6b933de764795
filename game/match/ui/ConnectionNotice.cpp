/*
 * Shows a small panel over the board while either side's connection is being restored. TextFor
 * turns the network's state into a sentence, and LateUpdate shows, hides or rewrites the panel to
 * match, with an empty sentence meaning hidden. BuildConnectionNotice creates the elements and
 * hands the panel and text to the component.
 */
#include "game/match/ui/ConnectionNotice.h"

#include "engine/core/GameObject.h"
#include "engine/net/Network.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "game/match/ui/MatchScreenLayout.h"

#include <cmath>

namespace lexiclaw
{

std::string ConnectionNotice::TextFor(const engine::net::Network& network)
{
    // Must come first: the loop below reads the room's players, so there has to be a room.
    if (network.offlineMode() || !network.inRoom()) return {};
    // This device's own trouble outranks the opponent's, so only one message shows at a time.
    if (network.reconnecting()) return "Connection lost. Reconnecting…";
    for (const engine::net::PlayerInfo& p : network.room()->players)
    {
        if (p.actorNumber == network.localActorNumber()) continue;
        // Rounded up, so 4.2 seconds left reads "5 s" and the count does not show 0 while time
        // remains.
        if (auto left = network.awaySecondsLeft(p.actorNumber))
            return "Opponent reconnecting… " + std::to_string(int(std::ceil(*left))) + " s";
    }
    return {};
}

void ConnectionNotice::LateUpdate()
{
    const engine::net::Network* net = engine::net::Network::Current();
    const std::string now = net ? TextFor(*net) : std::string();
    engine::GameObject* p = panel.Get();
    if (!p) return;
    // The panel and its text are touched only on a change, though the state is read every frame.
    if (p->activeSelf() != !now.empty()) p->SetActive(!now.empty());
    if (engine::ui::Text* t = text.Get(); t && !now.empty() && t->text() != now) t->SetText(now);
}

ConnectionNotice* BuildConnectionNotice(engine::Transform& root)
{
    using namespace engine::ui;
    const UiStyle& style = UiStyle::Default();
    // The watcher stays active while the panel it shows comes and goes.
    engine::GameObject* holder = CreateElement(root, "ConnectionNotice");
    RectOf(*holder).Stretch();
    auto* notice = holder->AddComponent<ConnectionNotice>();
    // Within the board and over the middle of the lanes: the houses and their health
    // bars stay in sight while the player waits.
    constexpr engine::Vec2 kSize{640.f, 110.f};
    engine::GameObject* panel = CreatePanel(holder->transform(), "Panel", kSize);
    RectOf(*panel).SetFixed({0.5f, 0.5f}, kSize, {0.f, MatchScreenGeometry::kBoardCentreY});
    Text* text = CreateText(panel->transform(), "Text", "", 40.f, style.ink);
    // Leaves a margin of 20 at each side and 10 above and below: 600 by 90 inside the 640 by 110
    // panel.
    RectOf(text->gameObject()).SetFixed({0.5f, 0.5f}, {kSize.x - 40.f, kSize.y - 20.f}, {});
    text->SetAlign(engine::TextAlign::Center);
    text->SetBold(true);
    panel->SetActive(false);
    notice->panel = panel;
    notice->text = text;
    return notice;
}

} // namespace lexiclaw
