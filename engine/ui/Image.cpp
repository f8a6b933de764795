#include "engine/ui/Graphic.h"

namespace engine::ui {

void Image::DrawGraphic(Renderer& r, const Rect& world, float alpha)
{
    Color tint = color.WithAlpha(color.a * alpha);
    if (tint.a <= 0.f || world.w <= 0.f || world.h <= 0.f) return;
    if (sprite.empty())
    {
        r.DrawRect(world, RectStyle{tint, cornerRadius, outlineWidth, outlineColor.WithAlpha(outlineColor.a * alpha)});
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
    if (preserveAspect)
    {
        Vec2 natural = r.SpriteNaturalSize(sprite);
        if (natural.x > 0 && natural.y > 0)
        {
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
