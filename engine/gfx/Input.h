#pragma once
// What the player did this frame: one pointer (the mouse, or the first finger of a
// touch), typed text and key presses. The window fills it from SDL events before
// each frame; tests fill it by hand. Readers (the UI's pointer system, the game)
// look at it during the frame.
//
// Pointer positions are canvas coordinates (origin at the canvas centre, y up).
// A frame: the feeders call Pointer*/Key*/Text* before Engine::Step, everyone reads
// during the step, and the per-frame edges (down, up, text, keys, scroll) clear
// themselves when the frame ends (Engine::frameEnded). Events fed between two steps
// therefore belong to the next frame.
//
// Threading: main thread only. No SDL here, so game code and tests may use it.
#include "engine/core/Math.h"

#include <string>
#include <vector>

namespace engine
{

class Engine;

enum class Key
{
    Unknown,
    Escape,
    Backspace,
    Enter,
    Tab,
    Delete,
    Left,
    Right,
    Up,
    Down,
    Home,
    End,
    Space,
};

class Input
{
  public:
    /// The engine's Input service, created on first use (and cleared each frame end).
    static Input& Of(Engine& engine);

    /// Clears the per-frame edges; called at each frame end.
    void EndFrame();

    // --- feeding (window loop or tests) -----------------------------------
    void PointerMove(Vec2 canvasPos);
    void PointerDown(Vec2 canvasPos);
    void PointerUp(Vec2 canvasPos);
    /// Text typed this frame, UTF-8 (one or more characters).
    void TextInput(const std::string& utf8);
    void KeyDown(Key key);
    void KeyUp(Key key);
    /// Mouse wheel or two-finger scroll, canvas units (positive: content moves up).
    void Scroll(Vec2 delta);
    /// The window came back to the front (the player switched back to the game).
    void FocusGained();

    // --- reading ------------------------------------------------------------
    Vec2 pointerPosition() const { return m_pos; }
    /// Movement of the pointer since the previous frame.
    Vec2 pointerDelta() const { return m_pos - m_prevPos; }
    bool pointerDown() const { return m_downThisFrame; } ///< pressed this frame
    bool pointerHeld() const { return m_held; }          ///< currently pressed
    bool pointerUp() const { return m_upThisFrame; }     ///< released this frame
    /// True once the pointer has been seen (moved or pressed) at least once.
    bool pointerPresent() const { return m_present; }
    /// Where the current (or last) press began.
    Vec2 pressPosition() const { return m_pressPos; }
    /// Where the last press was let go (the pointer may have moved on since, even
    /// in the same frame).
    Vec2 releasePosition() const { return m_releasePos; }

    /// Text typed this frame, UTF-8, in order.
    const std::string& text() const { return m_text; }
    /// Keys pressed this frame, in order (auto-repeat gives repeats).
    const std::vector<Key>& keysPressed() const { return m_keys; }
    bool KeyPressed(Key key) const;
    bool KeyHeld(Key key) const;
    Vec2 scrollDelta() const { return m_scroll; }
    /// True in the frame after the window regained the keyboard focus.
    bool focusGained() const { return m_focusGained; }

    /// Set by a reader that used the Escape press (e.g. a dialog closed), so
    /// later readers in the same frame do not act on it again.
    void ConsumeEscape() { m_escapeConsumed = true; }
    bool escapePressedUnconsumed() const { return KeyPressed(Key::Escape) && !m_escapeConsumed; }

  private:
    Vec2 m_pos;
    Vec2 m_prevPos;
    Vec2 m_pressPos;
    Vec2 m_releasePos;
    bool m_held = false;
    bool m_downThisFrame = false;
    bool m_upThisFrame = false;
    bool m_present = false;
    bool m_escapeConsumed = false;
    bool m_focusGained = false;
    std::string m_text;
    std::vector<Key> m_keys;
    std::vector<Key> m_heldKeys;
    Vec2 m_scroll;
};

} // namespace engine
