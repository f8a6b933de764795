#pragma once
// The root of a UI tree. A canvas draws its element tree (depth first, later
// siblings on top) as one drawable on the UI layer, and is what the pointer system
// searches for the element under the pointer. Canvases with a higher sortingOrder
// are drawn over, and receive the pointer before, those with a lower one.
#include "engine/core/Component.h"
#include "engine/gfx/Renderer.h"
#include "engine/ui/RectTransform.h"

#include <functional>

namespace engine::ui
{

class Graphic;

enum class CanvasRenderMode
{
    ScreenOverlay, ///< drawn over everything, in canvas coordinates
    Camera,        ///< drawn in canvas coordinates but seen through the world camera
};

class Canvas : public Component, public Drawable
{
  public:
    Canvas() { sortingLayer = kUiLayer; }

    CanvasRenderMode renderMode = CanvasRenderMode::ScreenOverlay;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Draw(Renderer& renderer) override;

    /// Runs the layout groups of this canvas's tree, parents before children. The
    /// pointer system and drawing call it; call it yourself to read positions that
    /// a layout group decides, right after changing the tree.
    void RebuildLayout();

    /// Every canvas of the current engine's loaded scenes, topmost first.
    static std::vector<Canvas*> AllTopmostFirst();
};

/// Fades and gates a whole subtree: `alpha` multiplies the subtree's drawing (and
/// that of groups above), `interactable` false disables its widgets, and
/// `blocksRaycasts` false lets the pointer pass through it.
class CanvasGroup : public Component
{
  public:
    float alpha = 1.f;
    bool interactable = true;
    bool blocksRaycasts = true;
};

/// Clips the drawing of this element's children, and the pointer's reach to them,
/// to this element's rectangle (a scroll list's viewport).
class RectMask : public Component
{
};

/// Effective alpha of `go`: the product of every CanvasGroup at or above it.
float GroupAlpha(const GameObject& go);
/// False when any CanvasGroup at or above `go` is not interactable.
bool GroupInteractable(const GameObject& go);
/// False when any CanvasGroup at or above `go` does not block raycasts.
bool GroupBlocksRaycasts(const GameObject& go);

/// Walks the UI tree under `root` in drawing order (depth first, later siblings
/// later), skipping inactive objects. `visit` returns false to skip the children.
void WalkUi(GameObject& root, const std::function<bool(GameObject&)>& visit);

} // namespace engine::ui
