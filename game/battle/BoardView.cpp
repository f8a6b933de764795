#include "game/battle/BoardView.h"

#include "game/battle/BattleBoard.h"
#include "game/battle/TroopDataLibrary.h"

#include <algorithm>

namespace lexiclaw {

void BoardView::OnEnable()
{
    sortingLayer = engine::kWorldLayer;
    sortingOrder = -10;
    m_label.SetSize(34.f);
    m_label.SetBold(true);
    m_label.SetColor(engine::Color::FromHex("#5A3B22"));
    RegisterDrawable();
}

void BoardView::OnDisable() { UnregisterDrawable(); }

void BoardView::Draw(engine::Renderer& renderer)
{
    const BattleBoard* board = BattleBoard::Instance();
    if (!board) return;
    const GameboardDatabase& art = TroopDataLibrary::Get().gameboardAssets;
    auto sprite = [&](const std::string& id, engine::Vec2 world, engine::Vec2 size, bool flipY = false,
                      const std::string& chosen = {}) {
        const std::string name = chosen.empty() ? art.GetSprite(id) : chosen;
        if (name.empty()) return; // no art for that id: nothing drawn
        engine::SpriteDraw d;
        d.center = renderer.WorldToCanvas(world);
        d.size = size * renderer.cameraZoom;
        d.flipY = flipY;
        renderer.DrawSprite(name, d);
    };

    sprite(boardId, {0.f, 0.f}, {engine::kCanvasWidth, engine::kCanvasHeight});

    const int count = std::max(1, board->boardLaneCount());
    const float laneW = std::min(110.f, board->laneSpan / float(count)) * 0.86f;
    const float bottom = board->localPlayer_SpawnTransform.y + 140.f;
    const float top = board->enemyPlayer_SpawnTransform.y - 140.f;
    const std::vector<std::string> letters = board->LaneLetters();
    for (int i = 0; i < count; ++i)
    {
        const float x = board->LaneX(i);
        sprite(laneId, {x, (bottom + top) * 0.5f}, {laneW, top - bottom});
        if (size_t(i) < letters.size() && !board->IsSingleLane())
        {
            m_label.SetText(letters[size_t(i)]);
            renderer.DrawText(m_label, renderer.WorldToCanvas({x, bottom + 70.f}), {0.5f, 0.5f});
            renderer.DrawText(m_label, renderer.WorldToCanvas({x, top - 70.f}), {0.5f, 0.5f});
        }
    }

    sprite(playerFenceId, {0.f, bottom}, {1040.f, 70.f}, false, playerFenceSprite);
    sprite(enemyFenceId, {0.f, top}, {1040.f, 70.f}, false, enemyFenceSprite);
    sprite(playerHouseId, board->localPlayer_SpawnTransform - engine::Vec2{0.f, houseGap}, {300.f, 230.f}, false,
           playerHouseSprite);
    sprite(enemyHouseId, board->enemyPlayer_SpawnTransform + engine::Vec2{0.f, houseGap}, {300.f, 230.f}, false,
           enemyHouseSprite);
}

} // namespace lexiclaw
