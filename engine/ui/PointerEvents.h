#pragma once
// What the pointer system tells UI elements and picked board objects. A component
// receives an event by implementing the matching handler interface; the event goes
// to the topmost element under the pointer (or, when no UI element is there, the
// topmost board object with a PickShape), and from there to the first object at or
// above it in the hierarchy that has a handler for it.
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine::ui
{

struct PointerEventData
{
    Vec2 position;      ///< canvas units
    Vec2 delta;         ///< movement since the last event, canvas units
    Vec2 pressPosition; ///< where the press began
    Vec2 worldPosition; ///< `position` in world space (board picking)
    Vec2 scrollDelta;
    bool dragging = false;
    /// The object that took the press, the drag, and the one under the pointer.
    Ref<GameObject> pointerPress;
    Ref<GameObject> pointerDrag;
    Ref<GameObject> pointerEnter;
    /// The object hit under the pointer now (before walking up to a handler).
    Ref<GameObject> hit;
    /// A handler may set this so the event goes no further (e.g. to later handlers
    /// on the same object).
    bool used = false;
};

class IPointerEnterHandler
{
  public:
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& e) = 0;
};
class IPointerExitHandler
{
  public:
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& e) = 0;
};
class IPointerDownHandler
{
  public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler
{
  public:
    virtual ~IPointerUpHandler() = default;
    /// Goes to the object that took the press, wherever the pointer is released.
    virtual void OnPointerUp(PointerEventData& e) = 0;
};
class IPointerClickHandler
{
  public:
    virtual ~IPointerClickHandler() = default;
    /// A press and release on the same object with no drag in between.
    virtual void OnPointerClick(PointerEventData& e) = 0;
};
class IBeginDragHandler
{
  public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& e) = 0;
};
class IDragHandler
{
  public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& e) = 0;
};
class IEndDragHandler
{
  public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& e) = 0;
};
class IDropHandler
{
  public:
    virtual ~IDropHandler() = default;
    /// Something dragged was released over this object (`e.pointerDrag` is it).
    virtual void OnDrop(PointerEventData& e) = 0;
};
class IScrollHandler
{
  public:
    virtual ~IScrollHandler() = default;
    virtual void OnScroll(PointerEventData& e) = 0;
};

/// Keyboard focus: the element clicked last that wants typed text (a text field).
class ITextInputHandler
{
  public:
    virtual ~ITextInputHandler() = default;
    virtual void OnTextInput(const std::string& utf8) = 0;
    /// Editing keys (backspace, enter, arrows...); uses engine::Key values.
    virtual void OnKey(int key) = 0;
    virtual void OnFocus() {}
    virtual void OnBlur() {}
};

/// The first object at or above `from` with an enabled component implementing H.
template <typename H> GameObject* FindHandlerObject(GameObject* from)
{
    for (GameObject* go = from; go;)
    {
        for (auto& c : go->components())
            if (c->isActiveAndEnabled() && !c->isDestroyPending() && dynamic_cast<H*>(c.get())) return go;
        Transform* p = go->transform().parent();
        go = p ? &p->gameObject() : nullptr;
    }
    return nullptr;
}

/// Calls `fn` on every enabled component of `go` implementing H; returns whether any did.
template <typename H, typename Fn> bool ExecuteOn(GameObject* go, Fn&& fn)
{
    if (!go) return false;
    std::vector<H*> targets;
    for (auto& c : go->components())
        if (c->isActiveAndEnabled() && !c->isDestroyPending())
            if (auto* h = dynamic_cast<H*>(c.get())) targets.push_back(h);
    for (H* h : targets)
        fn(*h);
    return !targets.empty();
}

} // namespace engine::ui
