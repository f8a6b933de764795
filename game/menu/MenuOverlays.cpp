// The menu's panels over every screen: consent, the message of the day, deleting the data.
#include "game/menu/MenuScreens.h"

#include "game/menu/MOTDPanel.h"
#include "game/menu/MainMenuManager.h"
#include "game/menu/MainMenuNetwork.h"
#include "game/menu/MenuScreenKit.h"
#include "game/menu/UIController.h"
#include "game/ui/UITextHyperlink.h"

namespace lexiclaw
{

using namespace engine;
using namespace engine::ui;
using namespace menukit;

// Builds the consent notice switched off and stores its root and its choice text in the menu's
// components, which is how the menu reaches them later. ctx.menu is dereferenced without a check,
// so the controllers have to exist before this runs.
void BuildConsentPanel(const MenuScreenContext& ctx, Transform& troot)
{
    MainMenuComponents& mc = ctx.menu->components;
    // The button handlers copy this handle rather than ctx, because ctx is a local of
    // BuildMenuScene and is gone by the time a button can be pressed.
    const Ref<MainMenuManager> m(ctx.menu);
    GameObject* consent = Overlay(troot, "ConsentPanel");
    GameObject* card = Card(consent->transform(), "Card", {940.f, 1100.f}, {0.f, 0.f});
    At(CreateImage(card->transform(), "Cat", "splash/cat", {260.f, 260.f}), {0.f, 380.f});
    Label(card->transform(), "Title", "<b>Can we count your paw prints?</b>", 58.f, S().ink, {0.f, 180.f},
          {860.f, 160.f});
    Label(card->transform(), "Text",
          "We'd like to collect anonymous play data (matches, screens, matchmaking) to make Lexiclaw "
          "better, "
          "and keep a cloud copy of your progress. You can change your mind in Settings.",
          40.f, S().ink, {0.f, -40.f}, {840.f, 300.f});
    // Made empty on purpose: the text depends on the player's current choice, so only the handle
    // is kept here.
    mc.consentChoiceText =
        Label(card->transform(), "CurrentChoice", "", 36.f, S().link, {0.f, -200.f}, {840.f, 60.f});
    Btn(card->transform(), "Yes", "Sure!", ButtonKind::Primary, {0.f, -300.f},
        [m]
        {
            if (m) m->OnClick_GiveConsent();
        },
        {600.f, 150.f});
    // The two buttons are spaced by hand: "Yes" is 150 high at -300 and ends at -375, "No" is 130
    // high at -460 and starts at -395, which leaves 20 between them. Changing a height means
    // moving a position too.
    Btn(card->transform(), "No", "No thanks", ButtonKind::Secondary, {0.f, -460.f},
        [m]
        {
            if (m) m->OnClick_DenyConsent();
        },
        {600.f, 130.f});
    // Switching off the root hides the shade along with the card; left on, it would darken the
    // screens from the start.
    consent->SetActive(false);
    mc.consentPanel = consent;
}

// Title and body are created blank and handed to the MOTDPanel component, so one panel can carry
// whatever message is current.
void BuildMotdPanel(const MenuScreenContext& ctx, Transform& troot)
{
    MainMenuComponents& mc = ctx.menu->components;
    const Ref<MainMenuManager> m(ctx.menu);
    GameObject* motd = Overlay(troot, "MotdPanel");
    // The dialog's card and ribbon, as every notice of the game looks.
    GameObject* card = CreatePanel(motd->transform(), "Card", {940.f, 900.f}, S().dialogSprite);
    card->GetComponent<Image>()->sliceBorder = 110.f;
    auto* panel = motd->AddComponent<MOTDPanel>();
    Image* ribbon = CreateImage(card->transform(), "Header", S().dialogHeaderSprite, {760.f, 210.f});
    // Anchored to the middle of the card's top edge, so the ribbon stays there if the card's
    // height changes.
    RectOf(ribbon->gameObject()).SetFixed({0.5f, 1.f}, {760.f, 210.f}, {0.f, -20.f});
    Text* title = CreateText(ribbon->gameObject().transform(), "Title", "", 60.f, S().cream);
    RectOf(title->gameObject()).Stretch(80.f, 40.f, 80.f, 40.f);
    title->SetAlign(TextAlign::Center);
    panel->titleText = title;
    Text* body = CreateText(card->transform(), "Text", "", 48.f, S().ink);
    RectOf(body->gameObject()).SetFixed({0.5f, 0.5f}, {800.f, 420.f}, {0.f, 10.f});
    body->SetAlign(TextAlign::Center);
    panel->contentText = body;
    body->gameObject().AddComponent<UITextHyperlink>();
    Button* ok = Btn(card->transform(), "OK", "Got it", ButtonKind::Primary, {0.f, 0.f},
                     [m]
                     {
                         if (m) m->OnClick_ShownMOTD();
                     },
                     {420.f, 140.f});
    // Replaces the placement Btn gave, measured from the centre, with one measured from the card's
    // bottom edge.
    RectOf(ok->gameObject()).SetFixed({0.5f, 0.f}, {420.f, 140.f}, {0.f, 130.f});
    motd->SetActive(false);
    // Unlike the consent and delete panels, what is stored here is the component and not the root
    // object.
    mc.motdPanel = panel;
}

// All three cards are centred in the same place under one shade. The confirm card only passes the
// answer on: both of its buttons call the menu, and nothing is deleted here.
void BuildDeletePanel(const MenuScreenContext& ctx, Transform& troot)
{
    MainMenuComponents& mc = ctx.menu->components;
    const Ref<MainMenuManager> m(ctx.menu);
    GameObject* del = Overlay(troot, "DeletePanel");
    // Three steps: confirm, on its way, and (kept for the backend) done.
    GameObject* confirm = Card(del->transform(), "Confirm", {920.f, 820.f}, {0.f, 0.f});
    Label(confirm->transform(), "Title", "<b>Delete your data?</b>", 64.f, S().ink, {0.f, 280.f});
    Label(confirm->transform(), "Text",
          "Your profile, progress and cloud copy will be removed. This cannot be undone.", 44.f, S().ink,
          {0.f, 90.f}, {820.f, 220.f});
    Btn(confirm->transform(), "DeleteYes", "Delete", ButtonKind::Danger, {0.f, -130.f},
        [m]
        {
            if (m) m->OnClick_RequestToDeleteUserProfile();
        },
        {560.f, 150.f});
    Btn(confirm->transform(), "DeleteNo", "Keep my cat", ButtonKind::Secondary, {0.f, -300.f},
        [m]
        {
            if (m) m->OnClick_CancelRequestToDeleteUserProfile();
        },
        {560.f, 130.f});
    GameObject* busy = Card(del->transform(), "Working", {800.f, 400.f}, {0.f, 0.f});
    Label(busy->transform(), "Text", "Deleting...", 56.f, S().ink, {0.f, 0.f});
    GameObject* done = Card(del->transform(), "Done", {800.f, 400.f}, {0.f, 0.f});
    Label(done->transform(), "Text", "Your data is gone.", 56.f, S().ink, {0.f, 0.f});
    del->SetActive(false);
    // Only the root is stored, so code outside this builder can reach the three cards just through
    // it; treat their names and order as part of the contract.
    mc.deletePanel = del;
}

} // namespace lexiclaw
