/*
 * Turns pointer, key and text input into handler calls on UI elements and world objects. A point
 * is tried on the canvases first, topmost first, and on world pick shapes only when no UI element
 * takes it. ProcessMove refreshes the shared m_data and the hover chain; ProcessDown then picks
 * the targets of a press, and ProcessUp turns the press into a click or a drop and clears them.
 * Targets are kept as Ref and resolved when needed, since objects may go away between events.
 */
#include "engine/ui/EventSystem.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneManager.h"
#include "engine/gfx/Input.h"
#include "engine/gfx/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PickShape.h"

#include <algorithm>

namespace engine::ui
{

EventSystem::EventSystem(Engine& engine) : m_engine(engine)
{
    m_hook = engine.AddHook(FramePhase::NetworkEvents, [this](float) { ReadInput(); });
}

EventSystem::~EventSystem()
{
    // The hook captured `this`, so it must not outlive the object.
    m_engine.RemoveHook(m_hook);
}

EventSystem& EventSystem::Of(Engine& engine)
{
    if (auto* es = engine.GetService<EventSystem>()) return *es;
    return engine.SetService(std::make_shared<EventSystem>(engine));
}

EventSystem* EventSystem::Current()
{
    Engine* e = Engine::Current();
    return e ? &Of(*e) : nullptr;
}

namespace
{
// The topmost raycast target in `go`'s subtree under `p`: children are drawn after
// their parent, later siblings after earlier ones, so they are searched first.
GameObject* RaycastTree(GameObject& go, Vec2 p)
{
    if (!go.activeInHierarchy() || go.isDestroyPending()) return nullptr;
    if (auto* g = go.GetComponent<CanvasGroup>(); g && !g->blocksRaycasts) return nullptr;
    RectTransform* rt = go.GetComponent<RectTransform>();
    Rect world = rt ? rt->WorldRect() : kCanvasRect;
    // Outside a mask the children are out of reach as well, just as their drawing is clipped
    // there.
    if (rt && go.GetComponent<RectMask>() && !world.Contains(p)) return nullptr;
    const auto& children = go.transform().children();
    // Children are tried before this element's own rectangle is tested, so a child that sticks out
    // of an unmasked parent can still be hit.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (GameObject* hit = RaycastTree((*it)->gameObject(), p)) return hit;
    if (!rt || !world.Contains(p)) return nullptr;
    for (Graphic* g : go.GetComponents<Graphic>())
        if (g->enabled() && g->raycastTarget && g->HitTest(p, world)) return &go;
    return nullptr;
}

bool Contains(const std::vector<Ref<GameObject>>& list, GameObject* go)
{
    return std::any_of(list.begin(), list.end(), [go](const Ref<GameObject>& r) { return r.Get() == go; });
}
} // namespace

GameObject* EventSystem::RaycastUi(Vec2 p) const
{
    for (Canvas* c : Canvas::AllTopmostFirst())
    {
        // Hit tests read rectangles that layout groups decide, so these must be up to date before
        // the search.
        c->RebuildLayout();
        if (GameObject* hit = RaycastTree(c->gameObject(), p)) return hit;
    }
    return nullptr;
}

Vec2 EventSystem::ToWorld(Vec2 p) const
{
    // An explicitly set mapping wins over the renderer's; with neither, canvas and world
    // coordinates are taken as equal.
    if (canvasToWorld) return canvasToWorld(p);
    if (auto* r = m_engine.GetService<Renderer>()) return r->CanvasToWorld(p);
    return p;
}

GameObject* EventSystem::PickWorld(Vec2 p) const
{
    Vec2 world = ToWorld(p);
    PickShape* best = nullptr;
    for (PickShape* s : m_engine.scenes().FindObjectsOfType<PickShape>())
    {
        if (!s->isActiveAndEnabled() || s->isDestroyPending() || !s->Contains(world)) continue;
        // On equal order the shape found later wins: with orders 1, 2, 2 the third is picked.
        if (!best || s->order >= best->order) best = s;
    }
    return best ? &best->gameObject() : nullptr;
}

GameObject* EventSystem::Hit(Vec2 p) const
{
    if (GameObject* ui = RaycastUi(p)) return ui;
    return PickWorld(p);
}

bool EventSystem::IsPointerOverUi() const
{
    // Searches afresh at the last processed position. World pick shapes do not count as UI.
    return Input::Of(m_engine).pointerPresent() && RaycastUi(m_data.position) != nullptr;
}

void EventSystem::SetFocus(GameObject* go)
{
    GameObject* old = m_focus.Get();
    if (old == go) return;
    // Set before the callbacks, so a handler that asks for the focus already sees the new one. A
    // null `go` just clears it.
    m_focus = Ref<GameObject>(go);
    ExecuteOn<ITextInputHandler>(old, [](ITextInputHandler& h) { h.OnBlur(); });
    ExecuteOn<ITextInputHandler>(go, [](ITextInputHandler& h) { h.OnFocus(); });
}

void EventSystem::UpdateHover(GameObject* hit)
{
    // The hit object and all its ancestors count as hovered. Moving from child A to child B of one
    // panel therefore exits A and enters B, while the panel gets no call.
    std::vector<Ref<GameObject>> chain;
    for (GameObject* go = hit; go;)
    {
        chain.emplace_back(go);
        Transform* p = go->transform().parent();
        go = p ? &p->gameObject() : nullptr;
    }
    auto old = std::move(m_hovered);
    // Copied, not moved: the loops below walk the local lists, so a handler that causes another
    // hover update cannot change them midway. Exits run from the innermost object outwards, enters
    // from the outermost inwards.
    m_hovered = chain;
    m_data.pointerEnter = Ref<GameObject>(hit);
    for (auto& r : old)
        if (GameObject* go = r.Get(); go && !Contains(chain, go))
            ExecuteOn<IPointerExitHandler>(go, [this](IPointerExitHandler& h) { h.OnPointerExit(m_data); });
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (GameObject* go = it->Get(); go && !Contains(old, go))
            ExecuteOn<IPointerEnterHandler>(go,
                                            [this](IPointerEnterHandler& h) { h.OnPointerEnter(m_data); });
}

void EventSystem::ProcessMove(Vec2 p)
{
    // m_data is filled in before any handler runs, because the handlers receive it.
    m_data.delta = p - m_lastPos;
    m_lastPos = p;
    m_data.position = p;
    m_data.worldPosition = ToWorld(p);
    GameObject* hit = Hit(p);
    m_data.hit = Ref<GameObject>(hit);
    UpdateHover(hit);
    if (!m_pressed) return;
    // Measured from the press position, not from the last move, so slow movement adds up. With a
    // threshold of 10, a press at (0, 0) moved to (6, 8) is exactly 10 away and starts the drag.
    // Once begun, it stays a drag even if the pointer returns.
    if (!m_data.dragging && Vec2::Distance(p, m_data.pressPosition) >= dragThreshold)
    {
        // From here on the press is a drag, handled or not: it ends in no click.
        m_data.dragging = true;
        m_clickTarget.Reset();
        ExecuteOn<IBeginDragHandler>(m_data.pointerDrag.Get(),
                                     [this](IBeginDragHandler& h) { h.OnBeginDrag(m_data); });
    }
    // The move that starts a drag also delivers its first OnDrag. A pointer held still sends none.
    if (m_data.dragging && m_data.delta.SqrLength() > 0.f)
        ExecuteOn<IDragHandler>(m_data.pointerDrag.Get(), [this](IDragHandler& h) { h.OnDrag(m_data); });
}

void EventSystem::ProcessDown(Vec2 p)
{
    if (m_pressed) ProcessUp(m_data.position); // a lost release: finish the old press first
    // Done while m_pressed is still false: this brings hit and hover to the press point without
    // starting a drag measured from the previous press position.
    ProcessMove(p);
    m_pressed = true;
    m_data.used = false;
    m_data.dragging = false;
    m_data.pressPosition = p;
    // The jump to the press point is not part of a drag.
    m_data.delta = {};
    GameObject* hit = m_data.hit.Get();
    GameObject* down = FindHandlerObject<IPointerDownHandler>(hit);
    GameObject* click = FindHandlerObject<IPointerClickHandler>(hit);
    // An element that handles only clicks still becomes the pressed object.
    m_data.pointerPress = Ref<GameObject>(down ? down : click);
    m_clickTarget = Ref<GameObject>(click);
    GameObject* drag = FindHandlerObject<IDragHandler>(hit);
    // Accepts an object that wants only the start of a drag, but prefers one that follows the
    // movement.
    if (!drag) drag = FindHandlerObject<IBeginDragHandler>(hit);
    m_data.pointerDrag = Ref<GameObject>(drag);
    // Pressing anything that takes no text removes the focus from the current text field.
    SetFocus(FindHandlerObject<ITextInputHandler>(hit));
    ExecuteOn<IPointerDownHandler>(down, [this](IPointerDownHandler& h) { h.OnPointerDown(m_data); });
}

void EventSystem::ProcessUp(Vec2 p)
{
    if (!m_pressed) return;
    // Runs while the press is still active, so a release beyond the threshold becomes a drag first
    // and cannot count as a click.
    ProcessMove(p);
    m_pressed = false;
    GameObject* hit = m_data.hit.Get();
    // Goes to the object that was pressed, wherever the pointer is released.
    ExecuteOn<IPointerUpHandler>(m_data.pointerPress.Get(),
                                 [this](IPointerUpHandler& h) { h.OnPointerUp(m_data); });
    if (!m_data.dragging)
    {
        GameObject* click = FindHandlerObject<IPointerClickHandler>(hit);
        // Press and release must resolve to the same click handler: pressing A and releasing over
        // B clicks neither.
        if (click && click == m_clickTarget.Get())
            ExecuteOn<IPointerClickHandler>(click,
                                            [this](IPointerClickHandler& h) { h.OnPointerClick(m_data); });
    }
    else
    {
        GameObject* drop = FindHandlerObject<IDropHandler>(hit);
        // The drop comes before the end of the drag, and pointerDrag is cleared only afterwards,
        // so the drop target can still see what was dragged.
        ExecuteOn<IDropHandler>(drop, [this](IDropHandler& h) { h.OnDrop(m_data); });
        ExecuteOn<IEndDragHandler>(m_data.pointerDrag.Get(),
                                   [this](IEndDragHandler& h) { h.OnEndDrag(m_data); });
    }
    m_data.dragging = false;
    m_data.pointerPress.Reset();
    m_data.pointerDrag.Reset();
    m_clickTarget.Reset();
}

void EventSystem::ProcessScroll(Vec2 p, Vec2 delta)
{
    m_data.scrollDelta = delta;
    // Scrolling follows the pointer, not the focus.
    GameObject* target = FindHandlerObject<IScrollHandler>(Hit(p));
    ExecuteOn<IScrollHandler>(target, [this](IScrollHandler& h) { h.OnScroll(m_data); });
}

void EventSystem::ProcessText(const std::string& utf8)
{
    ExecuteOn<ITextInputHandler>(m_focus.Get(), [&](ITextInputHandler& h) { h.OnTextInput(utf8); });
}

void EventSystem::ProcessKey(int key)
{
    ExecuteOn<ITextInputHandler>(m_focus.Get(), [&](ITextInputHandler& h) { h.OnKey(key); });
}

void EventSystem::ReadInput()
{
    Input& in = Input::Of(m_engine);
    if (in.pointerPresent())
    {
        Vec2 pos = in.pointerPosition();
        // A press and release may both fall in one frame: replay them in order.
        if (in.pointerDown())
        {
            // Uses the recorded press position, as the pointer may have travelled since within the
            // frame. The move or release that follows then measures the full distance, so a quick
            // swipe is still seen as a drag.
            ProcessDown(in.pressPosition());
            if (in.pointerUp())
                ProcessUp(pos);
            else
                ProcessMove(pos);
        }
        else if (in.pointerUp())
            ProcessUp(pos);
        else
            ProcessMove(pos); // also when still: the UI may have moved under it
        if (in.scrollDelta().SqrLength() > 0.f) ProcessScroll(pos, in.scrollDelta());
    }
    if (!in.text().empty()) ProcessText(in.text());
    // Escape is kept from the text field and offered to the escapePressed listeners below.
    for (Key k : in.keysPressed())
        if (k != Key::Escape) ProcessKey(int(k));
    if (in.escapePressedUnconsumed())
    {
        bool handled = false;
        escapePressed.Invoke(handled);
        // Consumed only when a listener took it, so that otherwise it stays available to other
        // readers of the input.
        if (handled) in.ConsumeEscape();
    }
}

} // namespace engine::ui
