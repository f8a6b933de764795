/*
 * Turns the object's transform into one sprite draw: in world space the camera sets both position
 * and zoom, otherwise neither, and an empty sprite name draws nothing.
 */
#include "engine/gfx/SpriteRenderer.h"

#include "engine/core/GameObject.h"

namespace engine
{

void SpriteRenderer::Draw(Renderer& renderer)
{
    if (sprite.empty()) return;
    const Transform& t = transform();
    Vec2 scale = t.lossyScale();
    float zoom = worldSpace ? renderer.cameraZoom : 1.f;
    SpriteDraw d;
    d.center = worldSpace ? renderer.WorldToCanvas(t.position()) : t.position();
    d.size = Vec2::Scale(size, scale) * zoom;
    d.rotationDeg = t.rotation();
    d.tint = color;
    d.flipX = flipX;
    d.flipY = flipY;
    d.fill = fill;
    renderer.DrawSprite(sprite, d);
}

} // namespace engine
