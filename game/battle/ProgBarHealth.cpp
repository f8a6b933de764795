/*
 * Polls one player's health every frame, passes changes to the delayed-bar base class and draws
 * the result. The base answers through SetBar, which turns values into fill fractions and sets the
 * fire's scale; Draw then paints from those fields and stores the label text that LabelText
 * returns. When the player object disappears, the last values stay and are still drawn.
 */
#include "game/battle/ProgBarHealth.h"

#include <fmt/format.h>

#include "engine/core/Time.h"
#include "game/battle/BattleBoard.h"
#include "game/battle/PlayerData.h"
#include "game/ui/Accessibility.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace lexiclaw
{

void ProgBarHealth::Start()
{
    player_Housefire.shown = false;
    BattleBoard& board = Board();
    // Only player numbers 0 and 1 exist, so adding 1 modulo 2 swaps them. It has to happen before
    // Update looks the player up.
    if (!board.IsOffline() && !board.IsMasterClient()) playerNumber = (playerNumber + 1) % 2;
    m_maxLabel.SetSize(26.f);
    m_maxLabel.SetBold(true);
}

void ProgBarHealth::OnEnable()
{
    sortingLayer = engine::kWorldLayer;
    sortingOrder = 60;
    RegisterDrawable();
}

void ProgBarHealth::OnDisable()
{
    UnregisterDrawable();
}

void ProgBarHealth::Update()
{
    // This override replaces the base Update, so it must advance the trailing bar itself.
    AnimateStep();
    m_fireAge += engine::Time::deltaTime();
    if (!player) player = Board().GetPlayer(playerNumber);
    PlayerData* p = player.Get();
    if (!p)
    {
        // Before the players exist the bar is empty; once the match has removed them
        // it keeps what it last showed (the end screen still shows both houses).
        if (lastHealth < 0)
        {
            health.mainFill = 0.f;
            changeFill = 0.f;
        }
        return;
    }
    // On first contact the value is set instantly, so the bar does not animate from its defaults.
    // On a fresh bar lastHealth is still -1, so the next block runs too, but SetValue finds equal
    // numbers and returns.
    if (p->healthBar.Get() != this)
    {
        p->healthBar = this;
        SetValue(float(p->GetPlayerHealth()), float(p->GetPlayerMaxHealth()), true);
    }
    if (p->GetPlayerHealth() != lastHealth)
    {
        SetValue(float(p->GetPlayerHealth()), float(p->GetPlayerMaxHealth()), false);
        lastHealth = p->GetPlayerHealth();
    }
    if (p->GetPlayerHealth() == 0) SetValue(0.f, float(p->GetPlayerMaxHealth()), false);
}

void ProgBarHealth::SetValue(float flCurValue, float flMaxValue, bool bInstant)
{
    // Repeated calls with the same whole numbers, such as the one Update makes every frame at zero
    // health, must not reach the timestamp below, or the trailing bar's delay would start over
    // each time.
    if (!bInstant && int(flCurValue) == int(m_flCurValue) && int(flMaxValue) == int(m_flMaxValue)) return;
    BaseSetValue(flCurValue, flMaxValue, bInstant);
    health.valueText.clear();
    health.maxText = fmt::format("/{}", int(flMaxValue));
    m_flLastChangeTime = engine::Time::time();
}

void ProgBarHealth::SetBar(float flMainValue, float flShadowValue, float flMaxValue, engine::Color color)
{
    // Uses the stored current value, since flMainValue lags behind while the bar rises.
    const float f = engine::math::Clamp01(flMaxValue != 0.f ? m_flCurValue / flMaxValue : 0.f);
    // With 40 of 100, f is 0.4: the fire shows, its width and height scale is 0.5 + 1.5 * 0.6 =
    // 1.4 and its depth 0.5 + 3.5 * 0.6 = 2.6.
    player_Housefire.shown = f < 0.65f;
    if (player_Housefire.shown)
    {
        player_Housefire.scaleX = player_Housefire.scaleY = engine::math::Lerp(0.5f, 2.f, 1.f - f);
        player_Housefire.scaleZ = engine::math::Lerp(0.5f, 4.f, 1.f - f);
    }
    health.mainFill = engine::math::Clamp01(flMaxValue != 0.f ? flMainValue / flMaxValue : 0.f);
    // The change bar is pulled in by 0.02, so it hides under the main fill at rest: at 80 of 100
    // they end at 0.78 and 0.80. The result can fall below 0, which Draw clamps.
    changeFill = flMaxValue != 0.f ? flShadowValue / flMaxValue - 0.02f : 0.f;
    changeColor = color;
}

std::string ProgBarHealth::LabelText() const
{
    return m_maxLabel.text();
}

void ProgBarHealth::DrawSidePattern(engine::Renderer& renderer, const engine::Rect& bar) const
{
    // Stripes for the player's bar, dots for the opponent's, light over the fill.
    const engine::Color mark = engine::Color::White().WithAlpha(0.75f);
    // Marks sit 22 units apart and stop 4 short of the end: a bar 100 wide gets them at 10, 32, 54
    // and 76.
    for (float x = bar.x + 10.f; x < bar.xMax() - 4.f; x += 22.f)
    {
        if (m_bottomSide)
        {
            const std::array<engine::Vec2, 2> line{
                engine::Vec2{x - 4.f, bar.y + 2.f},
                engine::Vec2{std::min(x + 4.f, bar.xMax()), bar.yMax() - 2.f}};
            renderer.DrawLine(line, 4.f, mark);
        }
        else
            renderer.DrawCircle({x, bar.y + bar.h * 0.5f}, 3.5f, mark);
    }
}

void ProgBarHealth::Draw(engine::Renderer& renderer)
{
    const engine::Vec2 c = renderer.WorldToCanvas(transform().position());
    const engine::Rect frame = engine::Rect::FromCenter(c, size);
    if (player_Housefire.shown)
    {
        // Flames licking up the house, bigger the lower its health.
        const engine::Vec2 at = renderer.WorldToCanvas(player_Housefire.position);
        const float flicker = 1.f + 0.08f * std::sin(m_fireAge * 17.f);
        const float w = 90.f * player_Housefire.scaleX, h = 80.f * player_Housefire.scaleY * flicker;
        engine::SpriteDraw d;
        d.center = at + engine::Vec2{0.f, h * 0.25f};
        d.size = {w, h};
        const char* frames[] = {"battle/fire-0", "battle/fire-1"};
        renderer.DrawSprite(frames[int(m_fireAge * 8.f) % 2], d);
    }
    renderer.DrawRect(frame, engine::RectStyle{engine::Color::FromHex("#2B1B17"), 14.f, 4.f,
                                               engine::Color::FromHex("#F6E7C8")});
    const engine::Rect inner{frame.x + 6.f, frame.y + 6.f, frame.w - 12.f, frame.h - 12.f};
    const float change = engine::math::Clamp01(changeFill);
    // Drawn before the main bar, which covers it, so only the part beyond the main fill is seen.
    if (change > 0.f)
        renderer.DrawRect({inner.x, inner.y, inner.w * change, inner.h},
                          engine::RectStyle{changeColor, 8.f, 0.f, {}});
    const AccessibilitySettings& access = Accessibility::Current();
    const SideColors sides = Accessibility::Sides(access);
    // The bar in the bottom half of the board is this device's player's, whichever
    // player object it is reading (offline, both are this device's).
    m_bottomSide = transform().position().y < 0.f;
    const engine::Color fill = access.colourBlindSides ? (m_bottomSide ? sides.player : sides.opponent)
                                                       : engine::Color::FromHex("#E8413C");
    if (health.mainFill > 0.f)
    {
        const engine::Rect bar{inner.x, inner.y, inner.w * health.mainFill, inner.h};
        renderer.DrawRect(bar, engine::RectStyle{fill, 8.f, 0.f, {}});
        if (access.colourBlindSides) DrawSidePattern(renderer, bar);
    }
    if (access.colourBlindSides)
    {
        // The side's badge, as on its crowds: round for the player, square for the opponent.
        const engine::Vec2 at{frame.x - 30.f, c.y};
        const engine::Color ink = engine::Color::FromHex("#2B1B17");
        if (m_bottomSide)
        {
            renderer.DrawCircle(at, 22.f, ink);
            renderer.DrawCircle(at, 17.f, fill);
        }
        else
            renderer.DrawRect(engine::Rect::FromCenter(at, {40.f, 40.f}),
                              engine::RectStyle{fill, 3.f, 5.f, ink});
    }
    // After the match the player objects are gone; the bar keeps the health it
    // last showed rather than a bare "/100".
    const PlayerData* p = player.Get();
    // Before a player was ever found lastHealth is -1, and the max shows that as 0.
    const int shown = p ? p->GetPlayerHealth() : std::max(0, lastHealth);
    m_maxLabel.SetText(fmt::format("{}{}{}", shown, health.valueText, health.maxText));
    renderer.DrawText(m_maxLabel, {frame.xMax() + 12.f, c.y}, {0.f, 0.5f});
}

} // namespace lexiclaw
