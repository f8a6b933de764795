/*
 * Converts the points to canvas space and draws them as one polyline, with the width scaled by the
 * camera zoom.
 */
#include "engine/gfx/LineRenderer.h"

#include "engine/core/GameObject.h"

namespace engine
{

void LineRenderer::Draw(Renderer& renderer)
{
    if (points.size() < 2) return;
    std::vector<Vec2> canvas;
    canvas.reserve(points.size());
    for (Vec2 p : points)
        canvas.push_back(renderer.WorldToCanvas(useWorldSpace ? p : transform().TransformPoint(p)));
    renderer.DrawLine(canvas, width * renderer.cameraZoom, color, loop);
}

} // namespace engine
