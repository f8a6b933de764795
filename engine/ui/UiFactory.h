#pragma once
// Builders for the game's widgets in its one look (warm colours, soft shapes, thick
// outlines), so every screen is assembled the same way. Each returns the widget on
// a new object under `parent`, sized `size` and anchored at the parent's centre;
// move it with its RectTransform.
#include "engine/core/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ScrollList.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextField.h"

#include <string>

namespace engine::ui {

struct UiStyle
{
    Color ink = Color::FromHex("#3B2418");        ///< text and outlines
    Color paper = Color::FromHex("#FFF4E0");      ///< panels
    Color paperShade = Color::FromHex("#F2DDBB");
    Color primary = Color::FromHex("#FF8A3D");    ///< main buttons
    Color secondary = Color::FromHex("#4FBFB3");  ///< second buttons
    Color accent = Color::FromHex("#FFD23F");     ///< fills, highlights
    Color danger = Color::FromHex("#E8505B");
    Color light = Color::FromHex("#FFFFFF");
    Color backdrop = Color{0.09f, 0.05f, 0.03f, 0.62f};
    float outline = 8.f;
    float radius = 36.f;
    float titleSize = 72.f;
    float bodySize = 48.f;
    float buttonTextSize = 52.f;

    // Art under data/art/ used when present; empty draws the shapes above.
    std::string panelSprite;
    std::string buttonSprite;

    static const UiStyle& Default();
    static UiStyle& Mutable();
};

enum class ButtonKind
{
    Primary,
    Secondary,
    Danger,
};

/// A root canvas in `scene`.
GameObject* CreateCanvas(Scene& scene, const std::string& name, int sortingOrder = 0, int sortingLayer = kUiLayer);
/// An empty UI element (RectTransform only).
GameObject* CreateElement(Transform& parent, const std::string& name);
/// A card: paper colour, rounded, outlined.
GameObject* CreatePanel(Transform& parent, const std::string& name, Vec2 size);
Image* CreateImage(Transform& parent, const std::string& name, const std::string& sprite, Vec2 size,
                   Color color = Color::White());
Text* CreateText(Transform& parent, const std::string& name, const std::string& text, float size, Color color);
Button* CreateButton(Transform& parent, const std::string& name, const std::string& label, ButtonKind kind, Vec2 size);
Slider* CreateSlider(Transform& parent, const std::string& name, Vec2 size);
Toggle* CreateToggle(Transform& parent, const std::string& name, const std::string& label, Vec2 size);
TextField* CreateTextField(Transform& parent, const std::string& name, const std::string& placeholder, Vec2 size);
/// A clipped list whose content is a column that grows with its items; add items
/// under `list->content`.
ScrollList* CreateScrollList(Transform& parent, const std::string& name, Vec2 size, float spacing = 16.f);

} // namespace engine::ui
