/*
 * Builds ready-made UI elements in code: the functions create an object, add its graphics and
 * children, and wire them into the widget's references. CreateElement is the common base, and
 * default art, colours and text sizes come from one shared UiStyle, read at the time of the call.
 * Sliders, toggles and text fields keep the widget on the root and take their decorative children
 * out of raycasts, so the root's image receives the pointer.
 */
#include "engine/ui/UiFactory.h"

#include "engine/core/GameObject.h"
#include "engine/ui/LayoutGroup.h"

namespace engine::ui
{

const UiStyle& UiStyle::Default()
{
    return Mutable();
}

UiStyle& UiStyle::Mutable()
{
    // Made on the first call and shared from then on. A change made through Mutable reaches
    // elements built later, not those already built.
    static UiStyle style;
    return style;
}

GameObject* CreateCanvas(Scene& scene, const std::string& name, int sortingOrder, int sortingLayer)
{
    GameObject* go = scene.CreateObject(name);
    Canvas* c = go->AddComponent<Canvas>();
    c->sortingOrder = sortingOrder;
    c->sortingLayer = sortingLayer;
    return go;
}

GameObject* CreateElement(Transform& parent, const std::string& name)
{
    GameObject* go = parent.gameObject().scene().CreateObject(name, &parent);
    go->AddComponent<RectTransform>();
    return go;
}

GameObject* CreatePanel(Transform& parent, const std::string& name, Vec2 size, const std::string& sprite)
{
    const UiStyle& s = UiStyle::Default();
    GameObject* go = CreateElement(parent, name);
    RectOf(*go).sizeDelta = size;
    Image* img = go->AddComponent<Image>();
    img->sprite = sprite.empty() ? s.panelSprite : sprite;
    img->type = ImageType::Sliced;
    img->sliceBorder = 50.f;
    return go;
}

Image* CreateImage(Transform& parent, const std::string& name, const std::string& sprite, Vec2 size,
                   Color color)
{
    GameObject* go = CreateElement(parent, name);
    RectOf(*go).sizeDelta = size;
    Image* img = go->AddComponent<Image>();
    img->sprite = sprite;
    img->color = color;
    return img;
}

Text* CreateText(Transform& parent, const std::string& name, const std::string& text, float size, Color color)
{
    GameObject* go = CreateElement(parent, name);
    // The height leaves room around the line, 64 for size 40; the width of 600 is a start that
    // callers such as CreateButton replace with Stretch.
    RectOf(*go).sizeDelta = {600.f, size * 1.6f};
    Text* t = go->AddComponent<Text>();
    t->color = color;
    t->SetFontSize(size);
    t->SetText(text);
    return t;
}

Button* CreateButton(Transform& parent, const std::string& name, const std::string& label, ButtonKind kind,
                     Vec2 size)
{
    const UiStyle& s = UiStyle::Default();
    GameObject* go = CreateElement(parent, name);
    RectOf(*go).sizeDelta = size;
    Image* img = go->AddComponent<Image>();
    img->type = ImageType::Sliced;
    // The border shrinks with the button, so two of them take at most 60% of its height: 100 high
    // gives 30, and from about 134 on it stays at 40.
    img->sliceBorder = std::min(40.f, size.y * 0.3f);
    // The art is 160 high with its face on the top 134: the label sits on the face.
    Text* text = CreateText(go->transform(), "Label", label, std::min(s.buttonTextSize, size.y * 0.42f),
                            kind == ButtonKind::Secondary ? s.ink : s.cream);
    RectOf(text->gameObject()).Stretch(16.f, size.y * 0.1f, 16.f, 0.f);
    text->SetBold(true);
    text->SetAlign(TextAlign::Center);
    text->wrap = false;
    Button* b = go->AddComponent<Button>();
    b->targetGraphic = Ref<Image>(img);
    b->label = Ref<Text>(text);
    b->disabledLabelColor = s.ink.WithAlpha(0.8f);
    if (kind == ButtonKind::Primary)
    {
        img->sprite = s.buttonNormal;
        // Each state has its own art here, so the tints are white; the default tints would darken
        // that art further.
        b->normal = {s.buttonNormal, Color::White()};
        b->hovered = {s.buttonHover, Color::White()};
        b->pressed = {s.buttonPressed, Color::White()};
        b->disabled = {s.buttonDisabled, Color::White()};
    }
    else
    {
        const std::string& art = kind == ButtonKind::Secondary ? s.buttonSecondary : s.buttonDanger;
        img->sprite = art;
        b->normal = {art, Color::White()};
        // Hovered and pressed keep their defaults: with no sprite they fall back to the normal
        // art, and only the tint changes, to 0.94 or 0.80.
        b->disabled = {s.buttonDisabled, Color::White()};
    }
    return b;
}

Slider* CreateSlider(Transform& parent, const std::string& name, Vec2 size)
{
    const UiStyle& s = UiStyle::Default();
    GameObject* go = CreateElement(parent, name);
    RectOf(*go).sizeDelta = size;
    Image* hit = go->AddComponent<Image>();
    // Invisible, but it covers the whole rectangle, so a press beside the thinner track still
    // reaches the slider.
    hit->color = Color::Clear();
    float trackH = std::min(64.f, size.y * 0.6f);
    Image* track = CreateImage(go->transform(), "Track", s.sliderTrack, {0, trackH});
    RectTransform& tr = RectOf(track->gameObject());
    tr.anchorMin = {0.f, 0.5f};
    tr.anchorMax = {1.f, 0.5f};
    track->raycastTarget = false;
    Image* fill = CreateImage(track->gameObject().transform(), "Fill", s.sliderFill, {0, 0});
    RectOf(fill->gameObject()).Stretch();
    fill->type = ImageType::Filled;
    fill->fillMethod = FillMode::Horizontal;
    fill->raycastTarget = false;
    GameObject* handleArea = CreateElement(go->transform(), "HandleArea");
    // Inset by half the track's height at both ends: with a track 48 high, the knob's centre
    // travels between points 24 inside each end.
    RectOf(*handleArea).Stretch(trackH * 0.5f, 0.f, trackH * 0.5f, 0.f);
    float handle = std::max(size.y, trackH * 1.6f);
    Image* knob = CreateImage(handleArea->transform(), "Handle", s.sliderHandle, {handle, handle});
    RectTransform& hr = RectOf(knob->gameObject());
    // UpdateVisuals replaces the x anchors with the value; y stays at 0.5 and keeps the knob on
    // the middle line.
    hr.anchorMin = hr.anchorMax = {0.5f, 0.5f};
    knob->raycastTarget = false;
    Slider* slider = go->AddComponent<Slider>();
    slider->fillImage = Ref<Image>(fill);
    slider->handleRect = Ref<RectTransform>(&hr);
    // State tints go to the knob; on the root's image they would multiply a clear colour and show
    // nothing.
    slider->targetGraphic = Ref<Image>(knob);
    // The press squash scales the widget's own object, which here would shrink the whole slider,
    // so 1 turns it off.
    slider->pressedScale = 1.f;
    slider->UpdateVisuals();
    return slider;
}

Toggle* CreateToggle(Transform& parent, const std::string& name, const std::string& label, Vec2 size)
{
    const UiStyle& s = UiStyle::Default();
    GameObject* go = CreateElement(parent, name);
    RectOf(*go).sizeDelta = size;
    Image* hit = go->AddComponent<Image>();
    hit->color = Color::Clear();
    // The switch art is 200 x 110.
    Vec2 sw{size.y * 200.f / 110.f, size.y};
    Image* box = CreateImage(go->transform(), "Switch", s.toggleOff, sw);
    // A height of 55 gives a switch 100 wide, placed half its width, 50, in from the left edge.
    RectOf(box->gameObject()).SetFixed({0.f, 0.5f}, sw, {sw.x * 0.5f, 0.f});
    box->raycastTarget = false;
    Text* text = CreateText(go->transform(), "Label", label, std::min(s.bodySize, size.y * 0.6f), s.ink);
    RectOf(text->gameObject()).Stretch(sw.x + 28.f, 0.f, 0.f, 0.f);
    text->wrap = false;
    text->SetBold(true);
    Toggle* t = go->AddComponent<Toggle>();
    t->targetGraphic = Ref<Image>(box);
    t->onSprite = s.toggleOn;
    t->offSprite = s.toggleOff;
    // SetIsOn later swaps this sprite; the other states have none of their own, so they follow the
    // switch.
    t->normal.sprite = s.toggleOff;
    t->pressedScale = 1.f;
    return t;
}

TextField* CreateTextField(Transform& parent, const std::string& name, const std::string& placeholder,
                           Vec2 size)
{
    const UiStyle& s = UiStyle::Default();
    GameObject* go = CreateElement(parent, name);
    RectOf(*go).sizeDelta = size;
    Image* frame = go->AddComponent<Image>();
    frame->sprite = s.textField;
    frame->type = ImageType::Sliced;
    frame->sliceBorder = std::min(30.f, size.y * 0.25f);
    float fontSize = std::min(s.bodySize, size.y * 0.45f);
    Text* text = CreateText(go->transform(), "Text", "", fontSize, s.ink);
    // The hint below uses the same insets and font size, so it lies where the typed text will
    // appear.
    RectOf(text->gameObject()).Stretch(36.f, 0.f, 36.f, 0.f);
    text->wrap = false;
    Text* hint = CreateText(go->transform(), "Placeholder", placeholder, fontSize, s.ink.WithAlpha(0.45f));
    RectOf(hint->gameObject()).Stretch(36.f, 0.f, 36.f, 0.f);
    hint->wrap = false;
    GameObject* caret = CreateElement(text->gameObject().transform(), "Caret");
    RectOf(*caret).sizeDelta = {6.f, fontSize * 1.1f};
    Image* caretImg = caret->AddComponent<Image>();
    caretImg->color = s.primary;
    caretImg->cornerRadius = 3.f;
    caretImg->raycastTarget = false;
    // Hidden until the field has focus, when TextField::LateUpdate starts to blink it.
    caret->SetActive(false);
    TextField* field = go->AddComponent<TextField>();
    field->textComponent = Ref<Text>(text);
    field->placeholder = Ref<Text>(hint);
    field->caret = Ref<Image>(caretImg);
    field->pressedScale = 1.f;
    // White tints keep the frame unchanged under the pointer; the disabled tint still applies.
    field->hovered.tint = Color::White();
    field->pressed.tint = Color::White();
    return field;
}

ScrollList* CreateScrollList(Transform& parent, const std::string& name, Vec2 size, float spacing)
{
    const UiStyle& s = UiStyle::Default();
    GameObject* go = CreateElement(parent, name);
    RectOf(*go).sizeDelta = size;
    Image* bg = go->AddComponent<Image>();
    bg->color = s.paperShade;
    bg->cornerRadius = 28.f;
    bg->outlineWidth = s.outline;
    bg->outlineColor = s.ink;
    // The items scroll inside the frame's outline, not over it.
    GameObject* view = CreateElement(go->transform(), "Viewport");
    RectOf(*view).Stretch(s.outline + 4.f, s.outline + 4.f, s.outline + 4.f, s.outline + 4.f);
    view->AddComponent<RectMask>();
    ScrollList* list = go->AddComponent<ScrollList>();
    list->viewport = Ref<RectTransform>(&RectOf(*view));
    GameObject* content = CreateElement(view->transform(), "Content");
    RectTransform& cr = RectOf(*content);
    // The content spans the viewport's width and hangs from its top edge; with the pivot at the
    // top too, added items extend it downwards.
    cr.anchorMin = {0.f, 1.f};
    cr.anchorMax = {1.f, 1.f};
    cr.pivot = {0.5f, 1.f};
    // A width delta of 0 adds nothing to the anchored width; the height is a starting value until
    // the layout group fits it to the items.
    cr.sizeDelta = {0.f, size.y};
    auto* layout = content->AddComponent<VerticalLayoutGroup>();
    layout->padding = {20.f, 20.f, 20.f, 20.f};
    layout->spacing = spacing;
    layout->fitToContent = true;
    list->content = Ref<RectTransform>(&cr);
    return list;
}

} // namespace engine::ui
