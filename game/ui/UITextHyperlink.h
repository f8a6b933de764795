#pragma once
// Makes the links of a rich text ("<link=target>visible text</link>") live: the
// link under the pointer takes `hoverColor` while the pointer is over it, and a
// click on a link opens its target (a web page or a mail draft) through the
// desktop's link opener. A click elsewhere on the text does nothing.
#include "engine/core/Component.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/Text.h"

#include <array>
#include <vector>

namespace lexiclaw
{

class UITextHyperlink : public engine::Component, public engine::ui::IPointerClickHandler
{
  public:
    bool doesColorChangeOnHover = true;
    engine::Color hoverColor{0.23529412f, 0.47058824f, 1.f, 1.f};
    engine::Ref<engine::ui::Text> pText;
    engine::Ref<engine::ui::Canvas> pCanvas;
    // Every canvas is drawn as an overlay in canvas coordinates, the pointer's own
    // space, so no camera is needed to map the pointer onto the text.
    int pCurrentLink = -1;
    /// The colours of the hovered link's characters before it was recoloured: the
    /// four corners of each character, in order.
    std::vector<std::array<engine::Color, 4>> pOriginalVertexColors;

    bool isLinkHighlighted() const { return pCurrentLink != -1; }

    void Awake() override;
    void LateUpdate() override;
    void OnDisable() override;
    void OnPointerClick(engine::ui::PointerEventData& e) override;

    /// The link under a canvas point (-1 for none).
    int FindLinkUnder(engine::Vec2 canvasPoint);
    /// The hover step for a pointer at `canvasPoint` (LateUpdate uses the pointer).
    void HoverAt(engine::Vec2 canvasPoint);
    /// The click step for a click at `canvasPoint`: true when a link was opened.
    bool ClickAt(engine::Vec2 canvasPoint);

  private:
    void RestoreColors();
    std::string m_highlightedText; // the text the saved colours belong to
};

} // namespace lexiclaw
