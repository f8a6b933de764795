/*
 * Turns an image's settings into at most one renderer call: a rounded rectangle without a sprite,
 * nine pieces for a sliced sprite, or a single sprite that may be partly filled. The faded tint is
 * worked out first and shared by the three paths. At zero alpha nothing is drawn, not even an
 * outline.
 */
#include "engine/ui/Graphic.h"

namespace engine::ui
{

void Image::DrawGraphic(Renderer& r, const Rect& world, float alpha)
{
    Color tint = color.WithAlpha(color.a * alpha);
    if (tint.a <= 0.f || world.w <= 0.f || world.h <= 0.f) return;
    if (sprite.empty())
    {
        Rect shown = world;
        if (type == ImageType::Filled && fillMethod != FillMode::Radial360)
        {
            // A plain shape fills as a strip from its origin edge.
            float k = math::Clamp01(fillAmount);
            if (k <= 0.f) return;
            if (fillMethod == FillMode::Horizontal)
            {
                shown.w = world.w * k;
                if (fillOrigin == 1) shown.x = world.xMax() - shown.w;
            }
            else if (fillMethod == FillMode::Vertical)
            {
                shown.h = world.h * k;
                if (fillOrigin == 1) shown.y = world.yMax() - shown.h;
            }
        }
        // Capped at half the shorter side of the filled strip: radius 20 on a strip 10 wide
        // becomes 5.
        float radius = std::min(cornerRadius, std::min(shown.w, shown.h) * 0.5f);
        r.DrawRect(shown,
                   RectStyle{tint, radius, outlineWidth, outlineColor.WithAlpha(outlineColor.a * alpha)});
        return;
    }
    if (type == ImageType::Sliced)
    {
        r.DrawSpriteSliced(sprite, SlicedDraw{world, sliceBorder, tint});
        return;
    }
    SpriteDraw d;
    d.center = world.Center();
    d.size = world.Size();
    d.tint = tint;
    d.flipX = flipX;
    d.rotationDeg = rotation;
    if (preserveAspect)
    {
        Vec2 natural = r.SpriteNaturalSize(sprite);
        if (natural.x > 0 && natural.y > 0)
        {
            // The smaller ratio fits the whole sprite: 50 by 50 in 200 by 100 gives min(4, 2) = 2,
            // so 100 by 100 about the same centre.
            float k = std::min(world.w / natural.x, world.h / natural.y);
            d.size = natural * k;
        }
    }
    if (type == ImageType::Filled)
    {
        if (fillAmount <= 0.f) return;
        d.fill = FillSpec{fillMethod, math::Clamp01(fillAmount), fillOrigin, fillClockwise};
    }
    r.DrawSprite(sprite, d);
}

} // namespace engine::ui
