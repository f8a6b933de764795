#pragma once
// The pointer system: turns the engine's Input (one pointer, typed text, keys) into
// UI events once per frame, at the start of the frame, before Update.
//
// Routing: the element under the pointer is the topmost raycast-target graphic of
// the topmost canvas (a CanvasGroup with blocksRaycasts false lets the pointer
// through; a RectMask cuts off what lies outside it). An event goes from that
// element to the first object at or above it that handles it; an element that
// handles nothing still blocks what lies beneath (a modal dialog's backdrop). Where
// no UI element is under the pointer, board objects with a PickShape are tried.
//
// A press that moves further than `dragThreshold` becomes a drag: begin-drag, drag
// and end-drag go to the drag handler found at the press, drop goes to the drop
// handler under the release point, and no click is delivered.
//
// Escape raises `escapePressed` (pause and back) unless a reader consumed it; a
// listener that acts on it sets the flag it is given, and the press is then
// consumed for later readers of the frame (the frontend quits on an unused one).
//
// One per engine, created on first use (canvases and pick shapes make sure of it).
// Main thread only.
#include "engine/core/Event.h"
#include "engine/ui/PointerEvents.h"

#include <functional>
#include <string>
#include <vector>

namespace engine
{
class Engine;
}

namespace engine::ui
{

class EventSystem
{
  public:
    explicit EventSystem(Engine& engine);
    ~EventSystem();
    EventSystem(const EventSystem&) = delete;
    EventSystem& operator=(const EventSystem&) = delete;

    static EventSystem& Of(Engine& engine);
    /// The current engine's, or null when there is no engine.
    static EventSystem* Current();

    /// Canvas units the pointer must move, while pressed, for a drag to begin.
    float dragThreshold = 12.f;
    /// Maps a canvas point into the world, for board picking. When not set, the
    /// renderer's camera does (identity without a renderer).
    std::function<Vec2(Vec2)> canvasToWorld;

    /// Raised when Escape is pressed and no one consumed it: pause or back. Set the
    /// flag to true when you acted on it.
    Event<bool&> escapePressed;

    /// The UI element under a canvas point, or null (no board objects).
    GameObject* RaycastUi(Vec2 canvasPoint) const;
    /// The board object with a PickShape under a canvas point, or null.
    GameObject* PickWorld(Vec2 canvasPoint) const;
    /// True while the pointer is over a UI element.
    bool IsPointerOverUi() const;

    /// The element with keyboard focus (a text field), or null.
    GameObject* focused() const { return m_focus.Get(); }
    void SetFocus(GameObject* go);

    // Direct feeding, for callers that do not go through Input (the frame hook uses
    // these too). Positions are canvas units.
    void ProcessMove(Vec2 p);
    void ProcessDown(Vec2 p);
    void ProcessUp(Vec2 p);
    void ProcessScroll(Vec2 p, Vec2 delta);
    void ProcessText(const std::string& utf8);
    void ProcessKey(int key);

    /// The state of the current press (for tests and the developer overlay).
    const PointerEventData& pointer() const { return m_data; }
    bool pressed() const { return m_pressed; }

  private:
    void ReadInput();
    GameObject* Hit(Vec2 p) const;
    Vec2 ToWorld(Vec2 canvasPoint) const;
    void UpdateHover(GameObject* hit);

    Engine& m_engine;
    uint32_t m_hook = 0;
    PointerEventData m_data;
    bool m_pressed = false;
    Vec2 m_lastPos;
    Ref<GameObject> m_clickTarget;
    std::vector<Ref<GameObject>> m_hovered; // hit object up to the root
    Ref<GameObject> m_focus;
};

} // namespace engine::ui
