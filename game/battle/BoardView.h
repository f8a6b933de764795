#pragma once
// BoardView: draws the battlefield under the troops - the ground, one lane strip
// per lane with its letter, the fences at both walls and the two houses (the own
// house at the bottom). Art comes from the board art catalogue by id. The ground
// behind the opponent's fence takes the colour of the opponent's house (or of the
// level), as the ground's picture tinted with it. With colour-blind safe sides the
// player's fence is striped and its house wears a round badge, the opponent's fence
// is dotted and its house a square badge, in the safe palette.
#include "engine/core/Component.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/TextLayout.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lexiclaw
{

class BoardView : public engine::Component, public engine::Drawable
{
  public:
    std::string boardId = "board";
    std::string laneId = "lane";
    std::string playerHouseId = "house-normal";
    std::string enemyHouseId = "house-normal-enemy";
    std::string playerFenceId = "fence-player";
    std::string enemyFenceId = "fence-enemy";
    /// Sprites of the players' chosen houses and fences; when set they replace the
    /// board art above.
    std::string playerHouseSprite, enemyHouseSprite, playerFenceSprite, enemyFenceSprite;
    float houseGap = 110.f; ///< from a spawn point to its house centre, away from the board
    /// Colour of the ground behind the opponent's fence, from its fence up to the top
    /// of the board; none (or white) leaves the ground as it is.
    std::optional<engine::Color> enemyFenceBackground;

    void OnEnable() override;
    void OnDisable() override;
    void Draw(engine::Renderer& renderer) override;

    /// World-layer draw order of the lane letters: over the crowds (which would
    /// otherwise hide them where groups gather at a fence), under item effects.
    static constexpr int kLaneLetterOrder = 25;
    /// Canvas size of the plate behind each lane letter.
    static constexpr float kLetterPlate = 52.f;
    /// How far inside each side's spawn point its fence and lane letters are drawn,
    /// board units.
    static constexpr float kLaneEndInset = 140.f;
    /// World position of the colour-blind side badge beside the player's house
    /// (round) or the opponent's (square).
    engine::Vec2 SideBadgeWorld(bool player) const;

  private:
    /// The lane letters, drawn as their own layer over the troops.
    struct LetterLayer : engine::Drawable
    {
        BoardView* owner = nullptr;
        void Draw(engine::Renderer& renderer) override { owner->DrawLaneLetters(renderer); }
    };

    /// The board's picture: ground, lanes, fences, houses and side marks.
    void DrawBoard(engine::Renderer& renderer);
    /// Changes whenever anything DrawBoard shows does.
    uint64_t PictureVersion(const engine::Renderer& renderer) const;
    engine::TextLayout& LaneLabel(size_t lane, const std::string& letter);
    void DrawLaneLetters(engine::Renderer& renderer);
    /// One laid-out letter per lane: relaid only when a lane's letter changes.
    std::vector<engine::TextLayout> m_labels;
    LetterLayer m_letterLayer;
};

} // namespace lexiclaw
