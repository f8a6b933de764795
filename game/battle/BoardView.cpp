/*
 * Paints the battlefield's ground, lanes, fences and houses, plus optional marks that tell the
 * sides apart without relying on colour. Draw hands the renderer a version number and a callback;
 * the number comes from PictureVersion, the painting from DrawBoard, and the two must agree on
 * what the picture depends on. Lane letters are kept out of that cached picture and belong to a
 * second drawable with its own sorting order. Positions come from the current BattleBoard, so
 * without one nothing is painted.
 */
#include "game/battle/BoardView.h"

#include "game/battle/BattleBoard.h"
#include "game/battle/TroopDataLibrary.h"
#include "game/ui/Accessibility.h"

#include <algorithm>
#include <array>

namespace lexiclaw
{

void BoardView::OnEnable()
{
    sortingLayer = engine::kWorldLayer;
    sortingOrder = -10;
    RegisterDrawable();
    // The owner is set before the layer is registered, so the layer has its view by the time the
    // renderer can reach it.
    m_letterLayer.owner = this;
    m_letterLayer.sortingLayer = engine::kWorldLayer;
    m_letterLayer.sortingOrder = kLaneLetterOrder;
    m_letterLayer.RegisterDrawable();
}

// Styles a label once, when the list first grows to that lane, and later only replaces its text.
// The caller draws the returned label before asking for the next lane, which may grow the list.
engine::TextLayout& BoardView::LaneLabel(size_t lane, const std::string& letter)
{
    while (m_labels.size() <= lane)
    {
        engine::TextLayout& l = m_labels.emplace_back();
        l.SetSize(34.f);
        l.SetBold(true);
        l.SetColor(engine::Color::FromHex("#5A3B22"));
    }
    engine::TextLayout& label = m_labels[lane];
    label.SetText(letter);
    return label;
}

void BoardView::OnDisable()
{
    UnregisterDrawable();
    // Both drawables registered in OnEnable must go, or the renderer would keep a pointer to a
    // layer of a disabled view.
    m_letterLayer.UnregisterDrawable();
}

void BoardView::DrawLaneLetters(engine::Renderer& renderer)
{
    const BattleBoard* board = BattleBoard::Instance();
    // A single lane takes every word, so there is no letter to show.
    if (!board || board->IsSingleLane()) return;
    const int count = std::max(1, board->boardLaneCount());
    const float bottom = board->localPlayer_SpawnTransform.y + kLaneEndInset;
    const float top = board->enemyPlayer_SpawnTransform.y - kLaneEndInset;
    const std::vector<std::string> letters = board->LaneLetters();
    const engine::RectStyle plate{engine::Color::FromHex("#F6E7C8"), kLetterPlate * 0.5f, 3.f,
                                  engine::Color::FromHex("#5A3B22")};
    // Bounded by both counts, because the lane count is raised to at least 1 while the letter list
    // may be empty.
    for (int i = 0; i < count && size_t(i) < letters.size(); ++i)
    {
        const float x = board->LaneX(i);
        const engine::TextLayout& label = LaneLabel(size_t(i), letters[size_t(i)]);
        // Each letter appears twice, 70 units inside either end of its lane, so it can be read
        // near both fences.
        for (const float y : {bottom + 70.f, top - 70.f})
        {
            const engine::Vec2 at = renderer.WorldToCanvas({x, y});
            renderer.DrawRect(engine::Rect::FromCenter(at, {kLetterPlate, kLetterPlate}), plate);
            renderer.DrawText(label, at, {0.5f, 0.5f});
        }
    }
}

engine::Vec2 BoardView::SideBadgeWorld(bool player) const
{
    const BattleBoard* board = BattleBoard::Instance();
    if (!board) return {};
    // Beside the house on the side away from the side columns' lists, low on its wall.
    return player ? board->localPlayer_SpawnTransform + engine::Vec2{170.f, -(houseGap + 40.f)}
                  : board->enemyPlayer_SpawnTransform + engine::Vec2{170.f, houseGap + 40.f};
}

namespace
{

// Everything the board's picture depends on, folded into one number (FNV-1a), so
// the renderer can copy last frame's board while it is the same.
struct BoardVersion
{
    uint64_t h = 14695981039346656037ull;
    void Bytes(const void* p, size_t n)
    {
        // Each byte is mixed in and then multiplied, so the order of the Add calls is part of the
        // result. Equal input in equal order gives an equal number.
        for (size_t i = 0; i < n; ++i)
            h = (h ^ static_cast<const unsigned char*>(p)[i]) * 1099511628211ull;
    }
    // Hashes the raw bytes of the value, which suits plain numbers only. A type with padding or
    // pointers needs its own overload, as strings, colours and vectors have below.
    template <typename T> void Add(const T& v) { Bytes(&v, sizeof v); }
    void Add(const std::string& s)
    {
        // The length goes in first so that neighbouring strings cannot run together: "ab", "c"
        // differs from "a", "bc".
        Add(s.size());
        Bytes(s.data(), s.size());
    }
    void Add(engine::Color c) { Add(std::array<float, 4>{c.r, c.g, c.b, c.a}); }
    void Add(engine::Vec2 v) { Add(std::array<float, 2>{v.x, v.y}); }
};

} // namespace

// Must cover every changeable input DrawBoard reads; one left out would leave an old picture on
// screen after it changes. It uses the board without a null check, so the caller has to make sure
// there is one, as Draw does.
uint64_t BoardView::PictureVersion(const engine::Renderer& renderer) const
{
    const BattleBoard* board = BattleBoard::Instance();
    const GameboardDatabase& art = TroopDataLibrary::Get().gameboardAssets;
    BoardVersion v;
    // Hashes the sprite names the ids resolve to, not the ids, so a change in the art database
    // also counts as a new picture.
    for (const std::string* id :
         {&boardId, &laneId, &playerHouseId, &enemyHouseId, &playerFenceId, &enemyFenceId})
        v.Add(art.GetSprite(*id));
    for (const std::string* s :
         {&playerHouseSprite, &enemyHouseSprite, &playerFenceSprite, &enemyFenceSprite})
        v.Add(*s);
    v.Add(houseGap);
    // Whether a tint is set is hashed separately from its value, so having none differs from
    // having any colour.
    v.Add(enemyFenceBackground.has_value());
    if (enemyFenceBackground) v.Add(*enemyFenceBackground);
    v.Add(renderer.cameraOffset);
    v.Add(renderer.cameraZoom);
    v.Add(board->localPlayer_SpawnTransform);
    v.Add(board->enemyPlayer_SpawnTransform);
    v.Add(board->laneSpan);
    const int count = board->boardLaneCount();
    v.Add(count);
    for (int i = 0; i < count; ++i)
        v.Add(board->LaneX(i));
    const AccessibilitySettings& access = Accessibility::Current();
    v.Add(access.colourBlindSides);
    // Side colours appear in the picture only while this setting is on, so changing them while it
    // is off causes no repaint.
    if (access.colourBlindSides)
    {
        const SideColors sides = Accessibility::Sides(access);
        v.Add(sides.player);
        v.Add(sides.opponent);
    }
    return v.h;
}

void BoardView::Draw(engine::Renderer& renderer)
{
    if (!BattleBoard::Instance()) return;
    // The board under the troops only changes between deals (lanes, houses, a
    // side's colour) or when the camera moves; a software frame copies it then.
    renderer.DrawCachedLayer(uint64_t(reinterpret_cast<uintptr_t>(this)), PictureVersion(renderer),
                             [this](engine::Renderer& r) { DrawBoard(r); });
}

// Paints back to front: ground, tinted ground, lanes, fences, houses, then the side marks. Later
// pieces cover earlier ones, so moving a step changes what is visible.
void BoardView::DrawBoard(engine::Renderer& renderer)
{
    const BattleBoard* board = BattleBoard::Instance();
    const GameboardDatabase& art = TroopDataLibrary::Get().gameboardAssets;
    auto sprite = [&](const std::string& id, engine::Vec2 world, engine::Vec2 size, bool flipY = false,
                      const std::string& chosen = {})
    {
        // A directly chosen sprite name wins over the one the art database has for the id.
        const std::string name = chosen.empty() ? art.GetSprite(id) : chosen;
        if (name.empty()) return; // no art for that id: nothing drawn
        engine::SpriteDraw d;
        d.center = renderer.WorldToCanvas(world);
        d.size = size * renderer.cameraZoom;
        d.flipY = flipY;
        renderer.DrawSprite(name, d);
    };

    sprite(boardId, {0.f, 0.f}, {engine::kCanvasWidth, engine::kCanvasHeight});

    // At least one lane, so the width below never divides by zero.
    const int count = std::max(1, board->boardLaneCount());
    // A lane takes 86% of its share of the span, with the share capped at 110. With a span of 800,
    // 4 lanes share 200 each and get 94.6, while 10 lanes share 80 and get 68.8.
    const float laneW = std::min(110.f, board->laneSpan / float(count)) * 0.86f;
    const float bottom = board->localPlayer_SpawnTransform.y + kLaneEndInset;
    const float top = board->enemyPlayer_SpawnTransform.y - kLaneEndInset;
    constexpr float kFenceHeight = 70.f;

    // A white tint would only repaint the same ground, so it is skipped.
    if (enemyFenceBackground && *enemyFenceBackground != engine::Color::White())
    {
        // The ground again, tinted, over the opponent's side from the foot of its fence.
        const engine::Vec2 low =
            renderer.WorldToCanvas({-engine::kCanvasWidth * 0.5f, top - kFenceHeight * 0.5f});
        const engine::Vec2 high =
            renderer.WorldToCanvas({engine::kCanvasWidth * 0.5f, engine::kCanvasHeight * 0.5f});
        const std::string ground = art.GetSprite(boardId);
        if (!ground.empty() && high.x > low.x && high.y > low.y)
        {
            // The ground is redrawn at full size and position so that its pattern lines up with
            // the first pass; the clip limits the tint to the opponent's side. PopClip must
            // follow, or the lanes and houses would be cut as well.
            renderer.PushClip({low.x, low.y, high.x - low.x, high.y - low.y});
            engine::SpriteDraw d;
            d.center = renderer.WorldToCanvas({0.f, 0.f});
            d.size = engine::Vec2{engine::kCanvasWidth, engine::kCanvasHeight} * renderer.cameraZoom;
            d.tint = *enemyFenceBackground;
            renderer.DrawSprite(ground, d);
            renderer.PopClip();
        }
    }
    for (int i = 0; i < count; ++i)
    {
        const float x = board->LaneX(i);
        sprite(laneId, {x, (bottom + top) * 0.5f}, {laneW, top - bottom});
    }

    sprite(playerFenceId, {0.f, bottom}, {1040.f, kFenceHeight}, false, playerFenceSprite);
    sprite(enemyFenceId, {0.f, top}, {1040.f, kFenceHeight}, false, enemyFenceSprite);
    sprite(playerHouseId, board->localPlayer_SpawnTransform - engine::Vec2{0.f, houseGap}, {300.f, 230.f},
           false, playerHouseSprite);
    sprite(enemyHouseId, board->enemyPlayer_SpawnTransform + engine::Vec2{0.f, houseGap}, {300.f, 230.f},
           false, enemyHouseSprite);

    const AccessibilitySettings& access = Accessibility::Current();
    if (!access.colourBlindSides) return;
    // Colour-blind safe sides: the player's fence is striped and its house wears a
    // round badge; the opponent's fence is dotted and its house a square one.
    const SideColors sides = Accessibility::Sides(access);
    const engine::Color ink = engine::Color::FromHex("#2B1B17");
    const float z = renderer.cameraZoom;
    for (int i = 0; i < 20; ++i)
    {
        // Places 20 marks at the centres of equal 50-unit steps, from -475 to 475, so the row is
        // symmetric about the middle.
        const float x = -500.f + 1000.f * (float(i) + 0.5f) / 20.f;
        const engine::Vec2 a = renderer.WorldToCanvas({x - 14.f, bottom - 22.f});
        const engine::Vec2 b = renderer.WorldToCanvas({x + 14.f, bottom + 22.f});
        const std::array<engine::Vec2, 2> bar{a, b};
        // The wide ink line goes first; the narrower coloured one on top leaves a 3.5-unit dark
        // edge on either side.
        renderer.DrawLine(bar, 16.f * z, ink);
        renderer.DrawLine(bar, 9.f * z, sides.player);
        const engine::Vec2 dot = renderer.WorldToCanvas({x, top});
        renderer.DrawCircle(dot, 13.f * z, ink);
        renderer.DrawCircle(dot, 9.f * z, sides.opponent);
    }
    const engine::Vec2 mine = renderer.WorldToCanvas(SideBadgeWorld(true));
    // Sizes are multiplied by the zoom because these calls take canvas units; the badge then keeps
    // its proportion to the house. The larger ink disc under the coloured one forms an 8-unit
    // ring.
    renderer.DrawCircle(mine, 46.f * z, ink);
    renderer.DrawCircle(mine, 38.f * z, sides.player);
    const std::array<engine::Vec2, 2> stripe{mine - engine::Vec2{24.f * z, 0.f},
                                             mine + engine::Vec2{24.f * z, 0.f}};
    renderer.DrawLine(stripe, 10.f * z, engine::Color::White());
    const engine::Vec2 theirs = renderer.WorldToCanvas(SideBadgeWorld(false));
    // Shape and inner mark differ from the player's badge, square with a dot against round with a
    // bar, so the sides can be told apart even if both colours look alike.
    renderer.DrawRect(engine::Rect::FromCenter(theirs, engine::Vec2{88.f, 88.f} * z),
                      engine::RectStyle{sides.opponent, 4.f, 8.f * z, ink});
    renderer.DrawCircle(theirs, 11.f * z, ink);
}

} // namespace lexiclaw
