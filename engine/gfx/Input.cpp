#include "engine/gfx/Input.h"

#include "engine/core/Engine.h"

#include <algorithm>
#include <memory>

namespace engine
{

Input& Input::Of(Engine& engine)
{
    if (auto* in = engine.GetService<Input>()) return *in;
    Input& in = engine.SetService(std::make_shared<Input>());
    // The service lives as long as the engine, so the handler never outlives it.
    engine.frameEnded.Add([&in] { in.EndFrame(); });
    return in;
}

void Input::EndFrame()
{
    m_prevPos = m_pos;
    m_downThisFrame = false;
    m_upThisFrame = false;
    m_escapeConsumed = false;
    m_text.clear();
    m_keys.clear();
    m_scroll = {};
    m_focusGained = false;
}

void Input::FocusGained()
{
    m_focusGained = true;
}

void Input::PointerMove(Vec2 p)
{
    if (!m_present) m_prevPos = p; // no jump from the origin on first sight
    m_present = true;
    m_pos = p;
}

void Input::PointerDown(Vec2 p)
{
    PointerMove(p);
    m_held = true;
    m_downThisFrame = true;
    m_pressPos = p;
}

void Input::PointerUp(Vec2 p)
{
    PointerMove(p);
    if (!m_held) return; // a release without a press (e.g. pressed outside the window)
    m_held = false;
    m_releasePos = p;
    m_upThisFrame = true;
}

void Input::TextInput(const std::string& utf8)
{
    m_text += utf8;
}

void Input::KeyDown(Key key)
{
    m_keys.push_back(key);
    if (std::find(m_heldKeys.begin(), m_heldKeys.end(), key) == m_heldKeys.end()) m_heldKeys.push_back(key);
}

void Input::KeyUp(Key key)
{
    std::erase(m_heldKeys, key);
}

void Input::Scroll(Vec2 delta)
{
    m_scroll += delta;
}

bool Input::KeyPressed(Key key) const
{
    return std::find(m_keys.begin(), m_keys.end(), key) != m_keys.end();
}

bool Input::KeyHeld(Key key) const
{
    return std::find(m_heldKeys.begin(), m_heldKeys.end(), key) != m_heldKeys.end();
}

} // namespace engine
