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

namespace engine::ui
{

struct UiStyle
{
    // Colours of data/art/palette.json.
    Color ink = Color::FromHex("#3B2314");   ///< text and outlines
    Color cream = Color::FromHex("#FFF4DE"); ///< panels, text on dark
    Color paper = Color::FromHex("#F7E3C0");
    Color paperShade = Color::FromHex("#E8C999");
    Color primary = Color::FromHex("#FF8A3D"); ///< tangerine: main buttons
    Color accent = Color::FromHex("#FFC93C");  ///< sunflower: fills, highlights
    Color danger = Color::FromHex("#E5484D");
    Color link = Color::FromHex("#2E7BB0");
    Color secondary = Color::FromHex("#5BB6E8"); ///< sky
    Color light = Color::FromHex("#FFFFFF");
    Color cocoa = Color::FromHex("#2B1B17"); ///< the background
    Color backdrop = Color{0.09f, 0.05f, 0.03f, 0.66f};
    float outline = 8.f;
    float radius = 36.f;
    float titleSize = 72.f;
    float bodySize = 48.f;
    float buttonTextSize = 52.f;

    // Art under data/art/ (see its README); nine-sliced where it says so.
    std::string panelSprite = "ui/panel";
    std::string dialogSprite = "ui/dialog";
    std::string dialogHeaderSprite = "ui/dialog-header";
    std::string buttonNormal = "ui/button-normal";
    std::string buttonHover = "ui/button-hover";
    std::string buttonPressed = "ui/button-pressed";
    std::string buttonDisabled = "ui/button-disabled";
    std::string buttonSecondary = "ui/button-secondary";
    std::string buttonDanger = "ui/button-danger";
    std::string sliderTrack = "ui/slider-track";
    std::string sliderFill = "ui/slider-fill";
    std::string sliderHandle = "ui/slider-handle";
    std::string toggleOn = "ui/toggle-on";
    std::string toggleOff = "ui/toggle-off";
    std::string textField = "ui/text-field";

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
GameObject* CreateCanvas(Scene& scene, const std::string& name, int sortingOrder = 0,
                         int sortingLayer = kUiLayer);
/// An empty UI element (RectTransform only).
GameObject* CreateElement(Transform& parent, const std::string& name);
/// A card: the panel art (or `sprite`), nine-sliced.
GameObject* CreatePanel(Transform& parent, const std::string& name, Vec2 size,
                        const std::string& sprite = "");
Image* CreateImage(Transform& parent, const std::string& name, const std::string& sprite, Vec2 size,
                   Color color = Color::White());
Text* CreateText(Transform& parent, const std::string& name, const std::string& text, float size,
                 Color color);
Button* CreateButton(Transform& parent, const std::string& name, const std::string& label, ButtonKind kind,
                     Vec2 size);
Slider* CreateSlider(Transform& parent, const std::string& name, Vec2 size);
Toggle* CreateToggle(Transform& parent, const std::string& name, const std::string& label, Vec2 size);
TextField* CreateTextField(Transform& parent, const std::string& name, const std::string& placeholder,
                           Vec2 size);
/// A clipped list whose content is a column that grows with its items; add items
/// under `list->content`.
ScrollList* CreateScrollList(Transform& parent, const std::string& name, Vec2 size, float spacing = 16.f);

} // namespace engine::ui
