/*
 * Lets the reader sign by dragging, and opens the way on once enough points are drawn or enough
 * time has passed. A drag creates a stroke object under the signature area, OnDrag adds points to
 * it, and the stroke draws itself as one line. Both conditions end in AllowProceed, which may run
 * many times with the same result.
 */
#include "game/story/Signature.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"

#include <cmath>

namespace lexiclaw::story
{

using engine::ui::RectOf;

using engine::Vec2;

std::vector<Vec2> SignatureStroke::DrawnPoints() const
{
    std::vector<Vec2> out;
    out.reserve(points.size() + 1);
    // The press position comes first, so the line starts where the pointer went down and not where
    // the first drag event arrived.
    if (origin) out.push_back(*origin);
    out.insert(out.end(), points.begin(), points.end());
    return out;
}

void SignatureStroke::DrawGraphic(engine::Renderer& renderer, const engine::Rect&, float alpha)
{
    const std::vector<Vec2> drawn = DrawnPoints();
    // A line needs two points; a stroke with just its origin draws nothing.
    if (drawn.size() < 2) return;
    // Points are in the signature area's space (the stroke's parent).
    engine::Transform* parent = transform().parent();
    if (!parent) return;
    const engine::ui::UiSpace space = RectOf(parent->gameObject()).Space();
    std::vector<Vec2> canvas;
    canvas.reserve(drawn.size());
    for (Vec2 p : drawn)
        canvas.push_back(space.ToCanvas(p));
    engine::Color c = color;
    c.a *= alpha;
    // The points are already in canvas space, so the width has to be scaled to match them.
    renderer.DrawLine(canvas, width * space.scale.x, c);
}

void Signature::Start()
{
    drawLines.clear();
    drawingLine = {};
    if (proceedButton) proceedButton->SetActive(false);
    currNumPoints = 0;
    waitTime = 0.f;
}

void Signature::AllowProceed()
{
    if (proceedButton) proceedButton->SetActive(true);
    if (flashBox) flashBox->gameObject().SetActive(false);
}

void Signature::Update()
{
    if (engine::ui::Image* box = flashBox.Get())
    {
        // Ping-pong 0 → 0.4 → 0 with game time.
        const float t = std::fmod(engine::Time::time(), 0.8f);
        // Rises for the first half of each 0.8 second cycle and falls in the second: at t = 0.6
        // the alpha is 0.2.
        box->color = engine::Color{0.8f, 0.8f, 0.8f, t <= 0.4f ? t : 0.8f - t};
    }
    waitTime += engine::Time::deltaTime();
    if (waitTime >= timeLimit) AllowProceed();
}

void Signature::OnBeginDrag(engine::ui::PointerEventData& e)
{
    // At the limit no stroke is made; drawingLine was emptied by the last drag's end, so OnDrag
    // ignores this one.
    if (drawLines.size() >= size_t(kMaxStrokes)) return;
    engine::GameObject* go = engine::ui::CreateElement(transform(), "Stroke");
    RectOf(*go).Stretch();
    auto* stroke = go->AddComponent<SignatureStroke>();
    stroke->origin = RectOf(gameObject()).Space().ToLocal(e.pressPosition);
    drawLines.push_back(stroke);
    drawingLine = stroke;
}

void Signature::OnDrag(engine::ui::PointerEventData& e)
{
    SignatureStroke* stroke = drawingLine.Get();
    if (!stroke) return;
    const bool leftArea = e.hit.Get() != &gameObject();
    const Vec2 local = RectOf(gameObject()).Space().ToLocal(e.position);
    // The first point is accepted at once, later ones only after enough movement, so a pointer
    // held still adds nothing to the count.
    if (stroke->points.empty() || Vec2::Distance(stroke->points.back(), local) > kMinPointSpacing)
    {
        stroke->points.push_back(local);
        ++currNumPoints;
        // The count runs over all strokes together, and the threshold has to be exceeded, not just
        // reached.
        if (currNumPoints > numPointsThreshold) AllowProceed();
    }
    // The point that left the area is still kept, but the stroke ends there; coming back in the
    // same drag does not continue it.
    if (leftArea) drawingLine = {};
}

void Signature::OnEndDrag(engine::ui::PointerEventData&)
{
    drawingLine = {};
}

void Signature::OnDestroy()
{
    for (auto& line : drawLines)
        if (line) engine::Destroy(&line->gameObject());
    drawLines.clear();
}

} // namespace lexiclaw::story
