/*
 * Assembles the profile's widgets in code. Each builder creates a root object, adds its images and
 * texts as children, then adds the controlling component and hands it references to the parts it
 * will change. Children are created back to front, because later siblings draw over earlier ones.
 * Many positions are offsets from a parent's edge worked out from the requested size, so a change
 * to one height usually means moving whatever sits below it. A customization tab comes with an
 * empty grid, which FillCustomizationTab fills afterwards.
 */
#include "game/profile/ProfileWidgets.h"

#include "engine/ui/LayoutGroup.h"
#include "engine/ui/UiFactory.h"
#include "game/profile/PlayerLocalData.h"

namespace lexiclaw
{

using namespace engine;
using namespace engine::ui;

namespace
{

// Takes no raycasts, so a decorative shape laid over a button does not swallow its presses.
Image* Shape(GameObject& go, Color fill, float radius, float outline = 0.f)
{
    Image* img = go.AddComponent<Image>();
    img->color = fill;
    img->cornerRadius = radius;
    img->outlineWidth = outline;
    img->outlineColor = UiStyle::Default().ink;
    img->raycastTarget = false;
    return img;
}

// Wrapping is off, so the text stays on one line unless the caller turns it back on, as the
// matchmaking record does.
Text* Label(Transform& parent, const std::string& name, const std::string& text, float size, Color color,
            TextAlign align = TextAlign::Center)
{
    Text* t = CreateText(parent, name, text, size, color);
    t->SetAlign(align);
    t->wrap = false;
    return t;
}

// An icon with a word beside it ("Owned", "Locked").
GameObject* Badge(Transform& parent, const std::string& name, const std::string& icon,
                  const std::string& word, Color fill)
{
    const UiStyle& s = UiStyle::Default();
    GameObject* go = CreateElement(parent, name);
    RectOf(*go).sizeDelta = {300.f, 84.f};
    // A radius of 42 is half the height of 84, which rounds the ends fully.
    Shape(*go, fill, 42.f, s.outline);
    Image* img = CreateImage(go->transform(), "Icon", icon, {64.f, 64.f});
    img->raycastTarget = false;
    RectOf(img->gameObject()).SetFixed({0.f, 0.5f}, {64.f, 64.f}, {50.f, 0.f});
    Text* t = Label(go->transform(), "Word", word, 44.f, s.ink, TextAlign::Left);
    // The icon is 64 wide and centred 50 from the left, so it ends at 82; the word starts at 96,
    // leaving a gap of 14.
    RectOf(t->gameObject()).Stretch(96.f, 0.f, 16.f, 0.f);
    t->SetBold(true);
    return go;
}

// A horizontal bar: track, shadow fill behind, main fill in front.
Image* FillBar(Transform& parent, const std::string& name, Color color)
{
    GameObject* go = CreateElement(parent, name);
    // The inset of 8 leaves the track's outline visible. In a track 60 high the fill is 44 high,
    // so its radius of 22 gives round ends like the track's own.
    RectOf(*go).Stretch(8.f, 8.f, 8.f, 8.f);
    Image* img = Shape(*go, color, 22.f);
    img->type = ImageType::Filled;
    img->fillMethod = FillMode::Horizontal;
    // Starts empty; ProgressionWidget sets the amount.
    img->fillAmount = 0.f;
    return img;
}

} // namespace

AvatarButton* CreateAvatarButton(Transform& parent, Vec2 size)
{
    const UiStyle& s = UiStyle::Default();
    GameObject* go = CreateElement(parent, "CustomizationButton");
    RectOf(*go).sizeDelta = size;
    // Set up by hand because Shape would clear raycastTarget, and this image is the one the Button
    // uses as its target.
    Image* frame = go->AddComponent<Image>();
    frame->color = s.light;
    frame->cornerRadius = 32.f;
    frame->outlineWidth = s.outline;
    frame->outlineColor = s.ink;
    Button* button = go->AddComponent<Button>();
    button->targetGraphic = Ref<Image>(frame);

    // The picture is square, with a margin of 18 on each side. At the default width of 210 it is
    // 174 wide, and its centre lies 18 + 87 = 105 below the top edge.
    const float art = size.x - 36.f;
    Image* preview = CreateImage(go->transform(), "Preview", "", {art, art});
    preview->raycastTarget = false;
    preview->preserveAspect = true;
    RectOf(preview->gameObject()).SetFixed({0.5f, 1.f}, {art, art}, {0.f, -18.f - art * 0.5f});
    auto* anim = preview->gameObject().AddComponent<UIImageAnimation>();

    Text* name = Label(go->transform(), "Name", "", 34.f, s.ink);
    // The name strip is 52 high and centred 36 above the bottom, so it reaches up to 62. At the
    // default size the picture ends 68 above the bottom, just clear of it.
    RectOf(name->gameObject()).SetFixed({0.5f, 0.f}, {size.x - 16.f, 52.f}, {0.f, 36.f});
    name->SetBold(true);

    // Created after the picture and name so that it dims both; the lock and check come later still
    // and stay at full strength.
    GameObject* overlay = CreateElement(go->transform(), "LockedOverlay");
    RectOf(*overlay).Stretch();
    Shape(*overlay, s.ink.WithAlpha(0.55f), 32.f);
    Image* lock = CreateImage(go->transform(), "LockedIcon", "customizations/ui-lock", {96.f, 96.f});
    lock->raycastTarget = false;
    RectOf(lock->gameObject()).SetFixed({0.5f, 0.5f}, {96.f, 96.f}, {0.f, 24.f});
    Image* check = CreateImage(go->transform(), "SelectedIcon", "customizations/ui-check", {78.f, 78.f});
    check->raycastTarget = false;
    RectOf(check->gameObject()).SetFixed({1.f, 1.f}, {78.f, 78.f}, {-22.f, -22.f});

    auto* b = go->AddComponent<AvatarButton>();
    b->animSeqHandler = Ref<UIImageAnimation>(anim);
    b->displayName = Ref<Text>(name);
    b->lockedOverlay = Ref<GameObject>(overlay);
    b->lockedIcon = Ref<GameObject>(&lock->gameObject());
    b->selectedIcon = Ref<GameObject>(&check->gameObject());
    // All three marks start hidden, so a button without an entry shows neither a lock nor a check.
    overlay->SetActive(false);
    lock->gameObject().SetActive(false);
    check->gameObject().SetActive(false);
    return b;
}

ProfileCustomizationTab* CreateProfileCustomizationTab(Transform& parent, CustomizationType type, Vec2 size)
{
    const UiStyle& s = UiStyle::Default();
    // Indexed by the enum's number: the titles must keep the order of CustomizationType, and a new
    // type needs a title here.
    static const char* kTitles[] = {"Avatars", "Troops", "Houses"};
    GameObject* go = CreatePanel(parent, std::string("CustomizationTab") + kTitles[int(type)], size);

    Text* title = Label(go->transform(), "Title", kTitles[int(type)], s.titleSize, s.ink);
    RectOf(title->gameObject()).SetFixed({0.5f, 1.f}, {size.x - 80.f, 100.f}, {0.f, -70.f});
    title->SetBold(true);

    // The stage: a soft backdrop under the large preview.
    GameObject* stage = CreateElement(go->transform(), "Stage");
    // The radius of 260 used below is half of 520, which makes the backdrop a circle. It covers
    // the span from 140 to 660 below the tab's top edge, and the name follows underneath.
    RectOf(*stage).SetFixed({0.5f, 1.f}, {520.f, 520.f}, {0.f, -400.f});
    Shape(*stage, s.paperShade, 260.f, s.outline);
    Image* preview = CreateImage(stage->transform(), "Preview", "", {440.f, 440.f});
    preview->raycastTarget = false;
    preview->preserveAspect = true;
    auto* anim = preview->gameObject().AddComponent<UIImageAnimation>();

    Text* name = Label(go->transform(), "Name", "", 64.f, s.ink);
    RectOf(name->gameObject()).SetFixed({0.5f, 1.f}, {size.x - 80.f, 90.f}, {0.f, -715.f});
    name->SetBold(true);
    GameObject* owned = Badge(go->transform(), "OwnedBadge", "customizations/ui-check", "Owned", s.paper);
    // Badges are anchored at the tab's centre, so a distance from the top has to be converted: at
    // height 1560, 780 - 815 puts it 35 below the centre. Both badges share this spot because at
    // most one is shown at a time.
    RectOf(*owned).anchoredPosition = {0.f, size.y * 0.5f - 815.f};
    GameObject* locked =
        Badge(go->transform(), "LockedBadge", "customizations/ui-lock", "Locked", s.paperShade);
    RectOf(*locked).anchoredPosition = {0.f, size.y * 0.5f - 815.f};
    owned->SetActive(false);
    locked->SetActive(false);
    Text* hint = Label(go->transform(), "UnlockHint", "", 34.f, s.ink);
    RectOf(hint->gameObject()).SetFixed({0.5f, 1.f}, {size.x - 120.f, 50.f}, {0.f, -880.f});

    // The top 930 belong to the preview, name, badge and hint, and 30 stay free at the bottom. At
    // height 1560 the list is 600 high and centred 450 below the middle. A tab must be taller than
    // 960 to have any list at all.
    const float listH = size.y - 960.f;
    ScrollList* list = CreateScrollList(go->transform(), "List", {size.x - 60.f, listH}, 0.f);
    RectOf(list->gameObject()).anchoredPosition = {0.f, -size.y * 0.5f + 30.f + listH * 0.5f};
    GameObject* content = &list->content->gameObject();
    // The list's column becomes a grid of buttons.
    if (auto* column = content->GetComponent<LayoutGroup>())
    {
        // Disabled first so that it stops arranging the children at once, even if the destruction
        // completes later; two layout groups would compete for the same buttons.
        column->SetEnabled(false);
        Destroy(column);
    }
    auto* grid = content->AddComponent<GridLayoutGroup>();
    // Matches the size FillCustomizationTab passes to CreateAvatarButton; change both together,
    // since the button's inner layout is computed from that size.
    grid->cellSize = {210.f, 260.f};
    grid->spacing = {14.f, 18.f};
    grid->padding = {12.f, 12.f, 12.f, 12.f};
    grid->childAlignment = Alignment::UpperCenter;
    // The content grows with its rows, which gives the list something to scroll.
    grid->fitToContent = true;

    auto* tab = go->AddComponent<ProfileCustomizationTab>();
    // Must be set before BuildList or UpdateCustomizationList runs, as both choose their catalogue
    // entries by it.
    tab->type = type;
    tab->imageAnimation = Ref<UIImageAnimation>(anim);
    tab->nameText = Ref<Text>(name);
    tab->ownedBadge = Ref<GameObject>(owned);
    tab->lockedBadge = Ref<GameObject>(locked);
    tab->unlockHint = Ref<Text>(hint);
    tab->listParent = Ref<GameObject>(content);
    return tab;
}

void FillCustomizationTab(ProfileCustomizationTab& tab)
{
    // The buttons have to exist before the update, which refreshes them and then previews the
    // current choice. Call this once per tab, because BuildList only adds.
    tab.BuildList([](Transform& parent) { return CreateAvatarButton(parent, {210.f, 260.f}); });
    tab.UpdateCustomizationList();
}

ProgressionWidget* CreateProgressionWidget(Transform& parent, Vec2 size)
{
    const UiStyle& s = UiStyle::Default();
    GameObject* go = CreatePanel(parent, "ProgressionWidget", size);
    // The badge is a square with a margin of 20 above and below: 260 at the default height of 300.
    const float badge = size.y - 40.f;

    // Created before the badge so the burst shows behind it. It is 1.35 times as large around the
    // same centre, so its rim stays visible.
    GameObject* fx = CreateElement(go->transform(), "LevelUpFX");
    RectOf(*fx).SetFixed({0.f, 0.5f}, {badge * 1.35f, badge * 1.35f}, {20.f + badge * 0.5f, 0.f});
    Image* burst = fx->AddComponent<Image>();
    burst->sprite = "customizations/ui-levelup";
    burst->raycastTarget = false;
    fx->SetActive(false);

    Image* icon = CreateImage(go->transform(), "Badge", "", {badge, badge});
    icon->raycastTarget = false;
    icon->preserveAspect = true;
    RectOf(icon->gameObject()).SetFixed({0.f, 0.5f}, {badge, badge}, {20.f + badge * 0.5f, 0.f});

    // The text column starts 40 after the badge and ends 40 before the right edge. At 960 by 300
    // that is left = 320 and width = 600.
    const float left = badge + 60.f, width = size.x - left - 40.f;
    Text* levelTitle =
        Label(go->transform(), "LevelTitle", "", 44.f, s.ink.WithAlpha(0.75f), TextAlign::Left);
    RectOf(levelTitle->gameObject()).SetFixed({0.f, 1.f}, {width, 60.f}, {left + width * 0.5f, -56.f});
    Text* badgeTitle = Label(go->transform(), "BadgeTitle", "", 64.f, s.ink, TextAlign::Left);
    RectOf(badgeTitle->gameObject()).SetFixed({0.f, 1.f}, {width, 80.f}, {left + width * 0.5f, -124.f});
    badgeTitle->SetBold(true);

    GameObject* track = CreateElement(go->transform(), "Bar");
    RectOf(*track).SetFixed({0.f, 0.f}, {width, 60.f}, {left + width * 0.5f, 66.f});
    Shape(*track, s.paperShade, 30.f, s.outline);
    // The shadow is created first so that the main fill covers it; only the part the bar has yet
    // to reach stays visible during a rise.
    Image* shadow = FillBar(track->transform(), "Shadow", s.accent.WithAlpha(0.45f));
    Image* bar = FillBar(track->transform(), "Fill", s.primary);

    auto* w = go->AddComponent<ProgressionWidget>();
    w->BadgeIcon = Ref<Image>(icon);
    w->BadgeTitle = Ref<Text>(badgeTitle);
    w->LevelTitle = Ref<Text>(levelTitle);
    w->ProgressBar = Ref<Image>(bar);
    w->ProgressBarShadow = Ref<Image>(shadow);
    w->levelupFX = Ref<GameObject>(fx);
    // At 120 points per second, a gain of 60 points takes half a second.
    w->changeRate = 120.f;
    w->fxLifeTime = 2.f;
    w->RefreshWidget();
    return w;
}

StatLineScript* CreateStatLine(Transform& parent, Vec2 size)
{
    const UiStyle& s = UiStyle::Default();
    GameObject* go = CreateElement(parent, "StatLine");
    RectOf(*go).sizeDelta = size;
    Text* stat = Label(go->transform(), "Stat", "Statistic", s.bodySize, s.ink, TextAlign::Left);
    // The caption gets the left 55 percent and the value the right 45. At width 840 they meet at
    // 462.
    RectOf(stat->gameObject()).Stretch(0.f, 0.f, size.x * 0.45f, 0.f);
    Text* value = Label(go->transform(), "Value", "0", s.bodySize, s.ink, TextAlign::Right);
    RectOf(value->gameObject()).Stretch(size.x * 0.55f, 0.f, 0.f, 0.f);
    value->SetBold(true);
    auto* line = go->AddComponent<StatLineScript>();
    line->statText = Ref<Text>(stat);
    line->valueText = Ref<Text>(value);
    return line;
}

ProfileStatPanel* CreateProfileStatPanel(Transform& parent, Vec2 size)
{
    const UiStyle& s = UiStyle::Default();
    GameObject* go = CreatePanel(parent, "ProfileStatPanel", size);
    Text* title = Label(go->transform(), "Title", "Your record", s.titleSize, s.ink);
    RectOf(title->gameObject()).SetFixed({0.5f, 1.f}, {size.x - 80.f, 100.f}, {0.f, -80.f});
    title->SetBold(true);

    // Adds a caption with its value below and returns the value's text. The value's top edge lies
    // 30 under the caption's centre whatever its height: for y = -170 and height 80 its centre is
    // at -240.
    auto row = [&](const char* caption, float y, float height)
    {
        Text* c = Label(go->transform(), std::string(caption) + "Caption", caption, 40.f,
                        s.ink.WithAlpha(0.7f), TextAlign::Left);
        RectOf(c->gameObject()).SetFixed({0.5f, 1.f}, {size.x - 120.f, 56.f}, {0.f, y});
        Text* v = Label(go->transform(), std::string(caption) + "Value", "", 58.f, s.ink, TextAlign::Left);
        RectOf(v->gameObject())
            .SetFixed({0.5f, 1.f}, {size.x - 120.f, height}, {0.f, y - 30.f - height * 0.5f});
        v->SetBold(true);
        return v;
    };
    Text* best = row("Best word", -170.f, 80.f);
    Text* arcade = row("Arcade high score", -320.f, 80.f);
    Text* record = row("Matchmaking", -470.f, 170.f);
    // The record has two lines, hence the taller row and the wrapping that Label switched off.
    record->wrap = true;

    auto* panel = go->AddComponent<ProfileStatPanel>();
    panel->bestWordText = Ref<Text>(best);
    panel->arcadeScoreText = Ref<Text>(arcade);
    panel->winsLossesText = Ref<Text>(record);
    // Has to come after the references are set, because Refresh skips a text it has no reference
    // to.
    panel->Refresh();
    return panel;
}

} // namespace lexiclaw
