#include "engine/ui/UiFactory.h"

#include "engine/core/GameObject.h"
#include "engine/ui/LayoutGroup.h"

namespace engine::ui {

const UiStyle& UiStyle::Default() { return Mutable(); }

UiStyle& UiStyle::Mutable()
{
    static UiStyle style;
    return style;
}

namespace {
Color Darker(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

Image* Shape(GameObject& go, Color fill, float radius, float outline, Color outlineColor)
{
    Image* img = go.AddComponent<Image>();
    img->color = fill;
    img->cornerRadius = radius;
    img->outlineWidth = outline;
    img->outlineColor = outlineColor;
    return img;
}
} // namespace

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

GameObject* CreatePanel(Transform& parent, const std::string& name, Vec2 size)
{
    const UiStyle& s = UiStyle::Default();
    GameObject* go = CreateElement(parent, name);
    RectOf(*go).sizeDelta = size;
    // A soft drop shadow under the card, then the card itself.
    GameObject* shadow = CreateElement(go->transform(), "Shadow");
    RectOf(*shadow).Stretch(-6.f, -18.f, -6.f, 6.f);
    Shape(*shadow, Color{0.f, 0.f, 0.f, 0.28f}, s.radius + 6.f, 0.f, Color::Clear())->raycastTarget = false;
    GameObject* face = CreateElement(go->transform(), "Face");
    RectOf(*face).Stretch();
    if (!s.panelSprite.empty())
    {
        Image* img = face->AddComponent<Image>();
        img->sprite = s.panelSprite;
        img->type = ImageType::Sliced;
    }
    else
        Shape(*face, s.paper, s.radius, s.outline, s.ink);
    face->transform().SetAsFirstSibling();
    shadow->transform().SetAsFirstSibling();
    // The card itself takes presses so nothing beneath it reacts.
    Image* hit = go->AddComponent<Image>();
    hit->color = Color::Clear();
    return go;
}

Image* CreateImage(Transform& parent, const std::string& name, const std::string& sprite, Vec2 size, Color color)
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
    RectOf(*go).sizeDelta = {600.f, size * 1.6f};
    Text* t = go->AddComponent<Text>();
    t->color = color;
    t->SetFontSize(size);
    t->SetText(text);
    return t;
}

Button* CreateButton(Transform& parent, const std::string& name, const std::string& label, ButtonKind kind, Vec2 size)
{
    const UiStyle& s = UiStyle::Default();
    Color fill = kind == ButtonKind::Primary ? s.primary : kind == ButtonKind::Secondary ? s.secondary : s.danger;
    GameObject* go = CreateElement(parent, name);
    RectOf(*go).sizeDelta = size;
    float radius = std::min(s.radius, size.y * 0.5f);
    // The darker base shows under the face as the button's thickness.
    Shape(*go, Darker(fill, 0.62f), radius, s.outline, s.ink);
    GameObject* face = CreateElement(go->transform(), "Face");
    RectOf(*face).Stretch(0.f, 14.f, 0.f, 0.f);
    Image* faceImg = Shape(*face, fill, radius, s.outline, s.ink);
    if (!s.buttonSprite.empty())
    {
        faceImg->sprite = s.buttonSprite;
        faceImg->type = ImageType::Sliced;
    }
    GameObject* shine = CreateElement(face->transform(), "Shine");
    RectOf(*shine).Stretch(radius * 0.6f, size.y * 0.52f, radius * 0.6f, 14.f);
    Shape(*shine, Color{1.f, 1.f, 1.f, 0.28f}, radius * 0.5f, 0.f, Color::Clear())->raycastTarget = false;
    Text* text = CreateText(face->transform(), "Label", label, std::min(s.buttonTextSize, size.y * 0.42f), s.light);
    RectOf(text->gameObject()).Stretch(12.f, 0.f, 12.f, 0.f);
    text->SetBold(true);
    text->SetAlign(TextAlign::Center);
    text->wrap = false;
    Button* b = go->AddComponent<Button>();
    b->targetGraphic = Ref<Image>(faceImg);
    b->label = Ref<Text>(text);
    return b;
}

Slider* CreateSlider(Transform& parent, const std::string& name, Vec2 size)
{
    const UiStyle& s = UiStyle::Default();
    GameObject* go = CreateElement(parent, name);
    RectOf(*go).sizeDelta = size;
    Image* hit = go->AddComponent<Image>();
    hit->color = Color::Clear();
    float trackH = size.y * 0.42f;
    GameObject* track = CreateElement(go->transform(), "Track");
    RectTransform& tr = RectOf(*track);
    tr.anchorMin = {0.f, 0.5f};
    tr.anchorMax = {1.f, 0.5f};
    tr.sizeDelta = {0.f, trackH};
    Shape(*track, s.paperShade, trackH * 0.5f, s.outline * 0.75f, s.ink)->raycastTarget = false;
    GameObject* fillArea = CreateElement(track->transform(), "FillArea");
    RectOf(*fillArea).Stretch(6.f, 6.f, 6.f, 6.f);
    GameObject* fill = CreateElement(fillArea->transform(), "Fill");
    RectTransform& fr = RectOf(*fill);
    fr.anchorMin = {0, 0};
    fr.anchorMax = {0.5f, 1};
    fr.sizeDelta = {0, 0};
    Shape(*fill, s.accent, trackH * 0.5f - 6.f, 0.f, Color::Clear())->raycastTarget = false;
    GameObject* handleArea = CreateElement(go->transform(), "HandleArea");
    RectOf(*handleArea).Stretch(size.y * 0.5f, 0.f, size.y * 0.5f, 0.f);
    GameObject* handle = CreateElement(handleArea->transform(), "Handle");
    RectTransform& hr = RectOf(*handle);
    hr.anchorMin = {0.5f, 0.f};
    hr.anchorMax = {0.5f, 1.f};
    hr.sizeDelta = {size.y, 0.f};
    Image* handleImg = Shape(*handle, s.light, size.y * 0.5f, s.outline, s.ink);
    Slider* slider = go->AddComponent<Slider>();
    slider->fillRect = Ref<RectTransform>(&fr);
    slider->handleRect = Ref<RectTransform>(&hr);
    slider->targetGraphic = Ref<Image>(handleImg);
    slider->pressedScale = 1.f; // the handle's tint shows the press; the bar keeps still
    return slider;
}

Toggle* CreateToggle(Transform& parent, const std::string& name, const std::string& label, Vec2 size)
{
    const UiStyle& s = UiStyle::Default();
    GameObject* go = CreateElement(parent, name);
    RectOf(*go).sizeDelta = size;
    Image* hit = go->AddComponent<Image>();
    hit->color = Color::Clear();
    GameObject* box = CreateElement(go->transform(), "Box");
    RectOf(*box).SetFixed({0.f, 0.5f}, {size.y, size.y}, {size.y * 0.5f, 0.f});
    Image* boxImg = Shape(*box, s.light, size.y * 0.28f, s.outline, s.ink);
    GameObject* check = CreateElement(box->transform(), "Checkmark");
    RectOf(*check).Stretch(size.y * 0.2f, size.y * 0.2f, size.y * 0.2f, size.y * 0.2f);
    Shape(*check, s.secondary, size.y * 0.16f, 0.f, Color::Clear())->raycastTarget = false;
    Text* text = CreateText(go->transform(), "Label", label, s.bodySize, s.ink);
    RectTransform& lr = RectOf(text->gameObject());
    lr.Stretch(size.y + 28.f, 0.f, 0.f, 0.f);
    text->wrap = false;
    Toggle* t = go->AddComponent<Toggle>();
    t->targetGraphic = Ref<Image>(boxImg);
    t->checkmark = Ref<GameObject>(check);
    t->pressedScale = 1.f;
    check->SetActive(false);
    return t;
}

TextField* CreateTextField(Transform& parent, const std::string& name, const std::string& placeholder, Vec2 size)
{
    const UiStyle& s = UiStyle::Default();
    GameObject* go = CreateElement(parent, name);
    RectOf(*go).sizeDelta = size;
    Shape(*go, s.light, std::min(s.radius, size.y * 0.5f), s.outline, s.ink);
    float fontSize = std::min(s.bodySize, size.y * 0.45f);
    Text* text = CreateText(go->transform(), "Text", "", fontSize, s.ink);
    RectOf(text->gameObject()).Stretch(32.f, 0.f, 32.f, 0.f);
    text->wrap = false;
    Text* hint = CreateText(go->transform(), "Placeholder", placeholder, fontSize, s.ink.WithAlpha(0.42f));
    RectOf(hint->gameObject()).Stretch(32.f, 0.f, 32.f, 0.f);
    hint->wrap = false;
    GameObject* caret = CreateElement(text->gameObject().transform(), "Caret");
    RectOf(*caret).sizeDelta = {6.f, fontSize * 1.1f};
    Image* caretImg = caret->AddComponent<Image>();
    caretImg->color = s.primary;
    caretImg->raycastTarget = false;
    caret->SetActive(false);
    TextField* field = go->AddComponent<TextField>();
    field->textComponent = Ref<Text>(text);
    field->placeholder = Ref<Text>(hint);
    field->caret = Ref<Image>(caretImg);
    field->pressedScale = 1.f;
    return field;
}

ScrollList* CreateScrollList(Transform& parent, const std::string& name, Vec2 size, float spacing)
{
    const UiStyle& s = UiStyle::Default();
    GameObject* go = CreateElement(parent, name);
    RectOf(*go).sizeDelta = size;
    Shape(*go, s.paperShade, 24.f, s.outline * 0.75f, s.ink);
    ScrollList* list = go->AddComponent<ScrollList>();
    GameObject* content = CreateElement(go->transform(), "Content");
    RectTransform& cr = RectOf(*content);
    cr.anchorMin = {0.f, 1.f};
    cr.anchorMax = {1.f, 1.f};
    cr.pivot = {0.5f, 1.f};
    cr.sizeDelta = {0.f, size.y};
    auto* layout = content->AddComponent<VerticalLayoutGroup>();
    layout->padding = {20.f, 20.f, 20.f, 20.f};
    layout->spacing = spacing;
    layout->fitToContent = true;
    list->content = Ref<RectTransform>(&cr);
    return list;
}

} // namespace engine::ui
