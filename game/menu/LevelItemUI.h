#pragma once
// One entry of the story level list: the level's name and icon, a lock or a check,
// tinted in its pack's colour; the level to play next pulses.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

#include <memory>
#include <string>
#include <vector>

namespace lexiclaw
{

class LevelData;

class LevelItemUI : public engine::Component
{
  public:
    engine::Ref<engine::ui::Text> displayNameText;
    engine::Ref<engine::ui::Text> numberText;
    engine::Ref<engine::ui::Image> levelIcon;
    std::string lockedIcon = "customizations/ui-lock";
    std::string defaultIcon = "icons/star";
    engine::Ref<engine::GameObject> completedCheck;
    std::vector<engine::Ref<engine::ui::Graphic>> coloredGraphics;
    /// The looping pulse that marks the level to play next.
    std::string currentLevelAnimationId = "next-level-pulse";
    engine::Ref<engine::ui::Button> button;
    int index = 0;

    void Awake() override;
    void Update() override;

    void Setup(const std::shared_ptr<LevelData>& levelData, engine::Color packColor, int idx);
    void ClickButton();

    bool isLocked() const { return m_locked; }
    bool isCompleted() const { return m_completed; }
    bool isAnimating() const { return m_animating; }

  private:
    std::shared_ptr<LevelData> m_level;
    bool m_locked = false;
    bool m_completed = false;
    bool m_animating = false;
    float m_animTime = 0.f;
    uint32_t m_clickId = 0;
};

} // namespace lexiclaw
