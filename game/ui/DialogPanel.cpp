/*
 * Runs a modal dialog whose visible part is the first child of the component's object, so hiding
 * it leaves the component's own object alone. CreateDialogPanel builds the element tree and fills
 * in the main references. The first Start, Show or ClosePanel then looks up the panel and the
 * button labels once and hides the panel. Each Show wipes the buttons' listeners, refills the
 * texts and arms just the buttons it was given.
 */
#include "game/ui/DialogPanel.h"

#include "engine/core/GameObject.h"
#include "engine/ui/UiFactory.h"
#include "game/ui/Accessibility.h"

namespace lexiclaw
{

using namespace engine;
using namespace engine::ui;

namespace
{
// The label inside a button: searched among its children, inactive ones included.
Text* LabelOf(Button* button)
{
    if (!button) return nullptr;
    // Children are tried in order and the first Text found in one of their subtrees wins.
    for (Transform* ch : button->gameObject().transform().children())
        if (Text* t = ch->gameObject().GetComponentInChildren<Text>(true)) return t;
    return nullptr;
}
} // namespace

void DialogPanel::EnsureSetUp()
{
    if (m_setUp) return;
    // Set before the work below, because ClosePanel calls back into EnsureSetUp and the two would
    // otherwise recurse without end.
    m_setUp = true;
    Transform& t = gameObject().transform();
    // This runs once, so the panel child must exist by now. Without it the reference stays empty
    // and Show and ClosePanel toggle nothing.
    dialogPanelObject =
        t.childCount() > 0 ? Ref<GameObject>(&t.GetChild(0)->gameObject()) : Ref<GameObject>();
    // Labels assigned beforehand are kept; the search fills in just the empty ones.
    if (!primaryButtonText) primaryButtonText = Ref<Text>(LabelOf(primaryButton.Get()));
    if (!closeButtonText) closeButtonText = Ref<Text>(LabelOf(closeButton.Get()));
    ClosePanel();
}

void DialogPanel::Start()
{
    EnsureSetUp();
}

void DialogPanel::SetUpButton(Button* button, Text* label, const std::optional<DialogButton>& record)
{
    // Without a record the button stays as Show left it: inactive and without listeners.
    if (!button || !record) return;
    if (label) label->SetText(record->title);
    button->onClick.Add([this] { ClosePanel(); });
    if (record->handler) button->onClick.Add(record->handler);
    button->gameObject().SetActive(true);
}

void DialogPanel::Show(const std::string& title, const std::string& content,
                       std::optional<DialogButton> primary, std::optional<DialogButton> close)
{
    // Set-up ends by hiding the panel, so it has to come before the panel is activated below. A
    // later Start finds the flag set and leaves the shown dialog open.
    EnsureSetUp();
    for (Button* b : {primaryButton.Get(), closeButton.Get()})
        if (b)
        {
            b->gameObject().SetActive(false);
            // Without this a press would also run the handlers of earlier dialogs.
            b->onClick.Clear();
        }
    if (Text* t = titleText.Get())
    {
        t->SetText(title);
        // An empty ribbon looks like a fault: a dialog without a title has none.
        if (engine::Transform* ribbon = t->transform().parent();
            ribbon && ribbon->gameObject().name() == "Header")
            ribbon->gameObject().SetActive(!title.empty());
    }
    if (Text* t = contentText.Get()) t->SetText(content);
    SetUpButton(primaryButton.Get(), primaryButtonText.Get(), primary);
    SetUpButton(closeButton.Get(), closeButtonText.Get(), close);
    if (GameObject* panel = dialogPanelObject.Get()) panel->SetActive(true);
}

void DialogPanel::ClosePanel()
{
    EnsureSetUp();
    if (GameObject* panel = dialogPanelObject.Get()) panel->SetActive(false);
}

bool DialogPanel::isShown() const
{
    // Before set-up the reference is still empty, so the answer is false.
    GameObject* panel = dialogPanelObject.Get();
    return panel && panel->activeSelf();
}

DialogPanel* CreateDialogPanel(GameObject& canvas)
{
    const UiStyle& style = UiStyle::Default();
    GameObject* root = CreateElement(canvas.transform(), "DialogPanel");
    RectOf(*root).Stretch();
    auto* dialog = root->AddComponent<DialogPanel>();

    // The first child is the visible panel: a dimmed backdrop that takes every press
    // outside the card, so the dialog stays modal.
    GameObject* shown = CreateElement(root->transform(), "Panel");
    RectOf(*shown).Stretch();
    Image* backdrop = shown->AddComponent<Image>();
    backdrop->color = style.backdrop;

    GameObject* card = CreatePanel(shown->transform(), "Card", {920.f, 820.f}, style.dialogSprite);
    card->GetComponent<Image>()->sliceBorder = 110.f;
    RectOf(*card).anchoredPosition = {0.f, 40.f};

    // The title rides on a ribbon across the card's top edge.
    Image* ribbon = CreateImage(card->transform(), "Header", style.dialogHeaderSprite, {760.f, 228.f});
    RectOf(ribbon->gameObject()).SetFixed({0.5f, 1.f}, {760.f, 228.f}, {0.f, -20.f});
    ribbon->raycastTarget = false;
    Text* title =
        CreateText(ribbon->gameObject().transform(), "Title", "", style.titleSize * 0.85f, style.cream);
    RectOf(title->gameObject()).Stretch(90.f, 40.f, 90.f, 40.f);
    title->SetBold(true);
    title->SetAlign(TextAlign::Center);
    title->wrap = false;

    Text* content = CreateText(card->transform(), "Content", "", style.bodySize, style.ink);
    RectOf(content->gameObject()).SetFixed({0.5f, 0.5f}, {740.f, 330.f}, {0.f, 30.f});
    content->SetAlign(TextAlign::Center);
    MakeGrowable(*content);

    Button* primary =
        CreateButton(card->transform(), "PrimaryButton", "OK", ButtonKind::Primary, {350.f, 140.f});
    // The two buttons sit 190 to either side of the middle, 380 apart, which leaves a gap of 30
    // between widths of 350.
    RectOf(primary->gameObject()).SetFixed({0.5f, 0.f}, {350.f, 140.f}, {190.f, 150.f});
    Button* close =
        CreateButton(card->transform(), "CloseButton", "Cancel", ButtonKind::Secondary, {350.f, 140.f});
    RectOf(close->gameObject()).SetFixed({0.5f, 0.f}, {350.f, 140.f}, {-190.f, 150.f});

    // The label references are not filled in here; EnsureSetUp finds them under the buttons.
    dialog->titleText = Ref<Text>(title);
    dialog->contentText = Ref<Text>(content);
    dialog->primaryButton = Ref<Button>(primary);
    dialog->closeButton = Ref<Button>(close);
    return dialog;
}

} // namespace lexiclaw
