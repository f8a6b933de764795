/*
 * Lays out and draws a UI tree, and answers the order and group questions that pointer handling
 * asks. A draw first applies the layout groups from the root down, then walks the same tree depth
 * first, handing the accumulated alpha from parent to child and clipping children at masks.
 * Drawing and pointer search rely on the same order, so what is drawn last is searched first.
 */
#include "engine/ui/Canvas.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroup.h"

#include <algorithm>

namespace engine::ui
{

void Canvas::Awake()
{
    RectTransform& rt = RectOf(gameObject());
    rt.Stretch();
    // Of() creates the event system on first use, so the first canvas to wake also brings pointer
    // input to life.
    if (Engine* e = Engine::Current()) EventSystem::Of(*e);
}

void Canvas::OnEnable()
{
    RegisterDrawable();
}

void Canvas::OnDisable()
{
    UnregisterDrawable();
}

void WalkUi(GameObject& root, const std::function<bool(GameObject&)>& visit)
{
    // An inactive or dying object hides its whole subtree, whatever the state of the children.
    if (!root.activeInHierarchy() || root.isDestroyPending()) return;
    if (!visit(root)) return;
    // Copy: a visitor may reparent (layouts do not, but widgets might).
    std::vector<Transform*> children = root.transform().children();
    for (Transform* ch : children)
        WalkUi(ch->gameObject(), visit);
}

void Canvas::RebuildLayout()
{
    WalkUi(gameObject(),
           [](GameObject& go)
           {
               // Runs before the children are visited, so a nested group is applied after the
               // group around it.
               for (LayoutGroup* g : go.GetComponents<LayoutGroup>())
                   if (g->enabled()) g->Apply();
               return true;
           });
}

namespace
{
void DrawTree(GameObject& go, Renderer& r, float parentAlpha)
{
    if (!go.activeInHierarchy() || go.isDestroyPending()) return;
    float alpha = parentAlpha;
    // Groups multiply: 0.5 inside 0.5 draws at 0.25. Clamping keeps a value such as 1.5 from
    // brightening a faded parent.
    if (auto* g = go.GetComponent<CanvasGroup>()) alpha *= std::clamp(g->alpha, 0.f, 1.f);
    // No child can raise a product of zero, so the whole subtree is skipped.
    if (alpha <= 0.f) return;
    RectTransform* rt = go.GetComponent<RectTransform>();
    Rect world = rt ? rt->WorldRect() : kCanvasRect;
    for (Graphic* gr : go.GetComponents<Graphic>())
        if (gr->enabled()) gr->DrawGraphic(r, world, alpha);
    bool clip = rt && go.GetComponent<RectMask>() != nullptr;
    // Pushed after the element's own graphics, so the mask cuts only its children. Nothing may
    // return between here and PopClip, or the clip would stay on for whatever is drawn next.
    if (clip) r.PushClip(world);
    for (Transform* ch : go.transform().children())
        DrawTree(ch->gameObject(), r, alpha);
    if (clip) r.PopClip();
}
} // namespace

void Canvas::Draw(Renderer& renderer)
{
    RebuildLayout();
    DrawTree(gameObject(), renderer, 1.f);
}

std::vector<Canvas*> Canvas::AllTopmostFirst()
{
    std::vector<Canvas*> out;
    Engine* e = Engine::Current();
    if (!e) return out;
    for (Canvas* c : e->scenes().FindObjectsOfType<Canvas>())
        if (c->enabled() && !c->isDestroyPending()) out.push_back(c);
    // A nested canvas is part of its parent's tree; only roots are searched.
    std::erase_if(out,
                  [](Canvas* c)
                  {
                      // The search starts at the parent so that a canvas does not find itself.
                      Transform* p = c->gameObject().transform().parent();
                      return p && p->gameObject().GetComponentInParent<Canvas>() != nullptr;
                  });
    // Equal order: the later one is drawn later, so it is on top.
    std::reverse(out.begin(), out.end());
    // Must be stable to keep the reversed order among equals. Canvases A, B, C found with orders
    // 0, 0, 1 are reversed to C, B, A and stay so: C for its order, B before A as the later one.
    std::stable_sort(out.begin(), out.end(),
                     [](Canvas* a, Canvas* b)
                     {
                         if (a->sortingLayer != b->sortingLayer) return a->sortingLayer > b->sortingLayer;
                         return a->sortingOrder > b->sortingOrder;
                     });
    return out;
}

float GroupAlpha(const GameObject& go)
{
    float a = 1.f;
    for (const Transform* t = &go.transform(); t; t = t->parent())
        if (auto* g = t->gameObject().GetComponent<CanvasGroup>()) a *= std::clamp(g->alpha, 0.f, 1.f);
    return a;
}

bool GroupInteractable(const GameObject& go)
{
    // One blocking group anywhere above is enough; a group further down cannot switch the subtree
    // back on.
    for (const Transform* t = &go.transform(); t; t = t->parent())
        if (auto* g = t->gameObject().GetComponent<CanvasGroup>(); g && !g->interactable) return false;
    return true;
}

bool GroupBlocksRaycasts(const GameObject& go)
{
    for (const Transform* t = &go.transform(); t; t = t->parent())
        if (auto* g = t->gameObject().GetComponent<CanvasGroup>(); g && !g->blocksRaycasts) return false;
    return true;
}

} // namespace engine::ui
