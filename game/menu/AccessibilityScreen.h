#pragma once
// The settings screen's accessibility block: a button on the settings screen opens
// the screen "accessibility" with a switch for colour-blind safe sides, the text size
// (normal, large, larger), reduced motion and the high-contrast wheel. A change
// applies at once and is saved with the profile (the save file's "accessibility").
#include "engine/core/Component.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace lexiclaw
{

class AccessibilityPanel : public engine::Component
{
  public:
    engine::Ref<engine::ui::Toggle> colourBlindToggle;
    engine::Ref<engine::ui::Button> textSizeButton;
    engine::Ref<engine::ui::Toggle> reducedMotionToggle;
    engine::Ref<engine::ui::Toggle> highContrastToggle;

    /// Shows the stored settings on the switches, without firing them.
    void OnEnable() override;
    /// Normal → large → larger → normal.
    void NextTextSize();
    /// The text size button's label for the current setting ("Text size: Large").
    static std::string TextSizeLabel();
};

/// Builds the "accessibility" screen under `screens` (the menu's screen root) and
/// the button that opens it on `settingsScreen` at `buttonPos`.
void BuildAccessibilityScreen(engine::Transform& screens, engine::Transform& settingsScreen,
                              engine::Vec2 buttonPos);

} // namespace lexiclaw
