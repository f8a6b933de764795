#pragma once
// Something a UI element shows: an image or a text. A graphic with `raycastTarget`
// is what the pointer system hits; the event then goes to the first object at or
// above it that handles it.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/gfx/Renderer.h"
#include "engine/ui/RectTransform.h"

#include <string>

namespace engine::ui
{

class Graphic : public Component
{
  public:
    /// Tint; its alpha fades the graphic.
    Color color = Color::White();
    bool raycastTarget = true;

    RectTransform& rectTransform() const { return RectOf(gameObject()); }

    /// Draws into `worldRect` (canvas units), faded by `alpha` from canvas groups.
    virtual void DrawGraphic(Renderer& renderer, const Rect& worldRect, float alpha) = 0;
    /// Whether a canvas point inside the element's rectangle hits this graphic.
    virtual bool HitTest(Vec2 /*canvasPoint*/, const Rect& /*worldRect*/) const { return true; }
};

enum class ImageType
{
    Simple, ///< the sprite stretched over the rectangle
    Sliced, ///< nine pieces: corners keep `sliceBorder`, edges and middle stretch
    Filled, ///< part of the sprite, see `fillMethod` and `fillAmount`
};

/// An image: a sprite from data/art/ (by name, without ".svg"), or with no sprite a
/// plain rounded rectangle in `color`.
class Image : public Graphic
{
  public:
    std::string sprite;
    ImageType type = ImageType::Simple;
    FillMode fillMethod = FillMode::Horizontal;
    float fillAmount = 1.f;
    int fillOrigin = 0;
    bool fillClockwise = true;
    float sliceBorder = 40.f;
    bool preserveAspect = false;
    bool flipX = false;
    /// Degrees, counter-clockwise, about the rectangle's centre (sprites only).
    float rotation = 0.f;
    /// Plain rectangles only.
    float cornerRadius = 0.f;
    float outlineWidth = 0.f;
    Color outlineColor = Color::Black();

    void SetSprite(std::string name) { sprite = std::move(name); }
    void SetFillAmount(float amount) { fillAmount = math::Clamp01(amount); }

    void DrawGraphic(Renderer& renderer, const Rect& worldRect, float alpha) override;
};

} // namespace engine::ui
