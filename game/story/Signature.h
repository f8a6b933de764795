#pragma once
// Signature: a page where the player signs a pact with a finger. The proceed
// button appears once the signature is long enough, or after the page's time limit.
#include "engine/core/Object.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEvents.h"

#include <optional>
#include <vector>

namespace lexiclaw::story
{

/// One pen stroke, drawn as a thick ink line in its parent's local space.
class SignatureStroke : public engine::ui::Graphic
{
  public:
    std::vector<engine::Vec2> points;
    /// Where the finger went down. The drag reports its first point only once the
    /// finger has moved a little, so the line starts here, or its first piece
    /// would be missing. Not one of the counted `points`.
    std::optional<engine::Vec2> origin;
    float width = 10.f;

    /// The line as drawn: the origin (when set), then the points.
    std::vector<engine::Vec2> DrawnPoints() const;

    SignatureStroke()
    {
        raycastTarget = false;
        color = engine::Color::FromHex("#3B2314");
    }
    void DrawGraphic(engine::Renderer& renderer, const engine::Rect& worldRect, float alpha) override;
};

class Signature : public engine::Component,
                  public engine::ui::IBeginDragHandler,
                  public engine::ui::IDragHandler,
                  public engine::ui::IEndDragHandler
{
  public:
    static constexpr int kMaxStrokes = 11;
    static constexpr float kMinPointSpacing = 3.f;

    engine::Ref<engine::GameObject> proceedButton;
    engine::Ref<engine::ui::Image> flashBox;
    float timeLimit = 10.f;
    std::vector<engine::Ref<SignatureStroke>> drawLines;
    float waitTime = 0.f;
    engine::Ref<SignatureStroke> drawingLine;
    int numPointsThreshold = 20;
    int currNumPoints = 0;

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void OnBeginDrag(engine::ui::PointerEventData& e) override;
    void OnDrag(engine::ui::PointerEventData& e) override;
    void OnEndDrag(engine::ui::PointerEventData& e) override;

  private:
    void AllowProceed();
};

} // namespace lexiclaw::story
