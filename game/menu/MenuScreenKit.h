#pragma once
// The few shapes every menu screen is made of (a screen, a title, a card, a label,
// a button placed on the 1080 x 1920 canvas), so the screens read as layouts.
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"

#include <functional>
#include <string>

namespace lexiclaw::menukit
{

inline const engine::ui::UiStyle& S()
{
    return engine::ui::UiStyle::Default();
}

inline engine::GameObject& At(engine::GameObject& go, engine::Vec2 pos)
{
    engine::ui::RectOf(go).anchoredPosition = pos;
    return go;
}

template <typename T> T* At(T* c, engine::Vec2 pos)
{
    engine::ui::RectOf(c->gameObject()).anchoredPosition = pos;
    return c;
}

/// Centred text in a box of `box` at `pos`.
engine::ui::Text* Label(engine::Transform& parent, const std::string& name, const std::string& text,
                        float size, engine::Color color, engine::Vec2 pos, engine::Vec2 box = {960.f, 120.f});

/// A button at `pos`; `onClick` may be empty for a button wired later.
engine::ui::Button* Btn(engine::Transform& parent, const std::string& name, const std::string& label,
                        engine::ui::ButtonKind kind, engine::Vec2 pos, std::function<void()> onClick,
                        engine::Vec2 size = {760.f, 170.f});

/// A full-canvas screen registered with the screen manager under `id`.
engine::Transform& NewScreen(engine::Transform& root, const std::string& id);

engine::ui::Text* Title(engine::Transform& screen, const std::string& text, float y = 760.f);

engine::GameObject* Card(engine::Transform& parent, const std::string& name, engine::Vec2 size,
                         engine::Vec2 pos);

/// The turning "working on it" wheel.
void Spinner(engine::Transform& parent, engine::Vec2 pos);

/// A button action that opens the screen `id`.
std::function<void()> ShowScreen(const std::string& id);

/// Goes back to the screen before this one.
void BackScreen();

/// A shaded full-canvas panel over the screens, for the menu's notices.
engine::GameObject* Overlay(engine::Transform& overlayRoot, const std::string& name);

} // namespace lexiclaw::menukit
