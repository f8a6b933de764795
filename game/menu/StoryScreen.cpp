// The story's level list, one chapter at a time, with the chapter arrows.
#include "game/menu/MenuScreens.h"

#include "engine/ui/LayoutGroup.h"
#include "game/menu/LevelItemUI.h"
#include "game/menu/MainMenuManager.h"
#include "game/menu/MainMenuNetwork.h"
#include "game/menu/MenuScreenKit.h"
#include "game/menu/UIController.h"
#include "game/word/LevelData.h"
#include "game/word/LevelDataController.h"

namespace lexiclaw
{

using namespace engine;
using namespace engine::ui;
using namespace menukit;

namespace
{

// Builds one row of the level list and stores its parts in the LevelItemUI it returns. The number
// "1" and the empty name are only starting texts, and no level is attached yet.
LevelItemUI* MakeLevelItem(Transform& parent)
{
    // A cream card; the pack's colour is on the number disc, so the name stays
    // ink on cream whatever the pack's colour is.
    Button* b = CreateButton(parent, "LevelItem", "", ButtonKind::Secondary, {900.f, 180.f});
    GameObject& go = b->gameObject();
    if (auto* face = go.GetComponent<Image>())
    {
        face->sprite = S().panelSprite;
        face->sliceBorder = 45.f;
    }
    // Repeats the sprite just given to the face, so the button's normal state and its image agree.
    b->normal = {S().panelSprite, Color::White()};
    auto* le = go.AddComponent<LayoutElement>();
    // Same size as the button made above; change the two together.
    le->preferredHeight = 180.f;
    le->preferredWidth = 900.f;
    auto* item = go.AddComponent<LevelItemUI>();
    item->button = b;
    Image* disc = CreateImage(go.transform(), "NumberBadge", "", {132.f, 132.f}, S().primary);
    At(disc, {-362.f, 0.f});
    // Half of the disc's 132, which rounds the square into a full circle.
    disc->cornerRadius = 66.f;
    disc->outlineWidth = 7.f;
    disc->outlineColor = S().ink;
    // Not a pointer target, so a press on the disc goes to the button below. The icon and the
    // check mark are set the same way.
    disc->raycastTarget = false;
    item->coloredGraphics.emplace_back(disc);
    item->numberText =
        At(CreateText(disc->gameObject().transform(), "Number", "1", 64.f, S().cream), {0.f, 2.f});
    item->numberText->SetAlign(TextAlign::Center);
    item->numberText->SetBold(true);
    RectOf(item->numberText->gameObject()).sizeDelta = {132.f, 132.f};
    item->displayNameText = CreateText(go.transform(), "Name", "", 52.f, S().ink);
    // Counted from the middle of the row, the name runs from -260 to 180. The disc ends at -296
    // and the check mark starts at 198, so a wider box would soon touch one of them.
    RectOf(item->displayNameText->gameObject()).sizeDelta = {440.f, 120.f};
    RectOf(item->displayNameText->gameObject()).anchoredPosition = {-40.f, 0.f};
    item->levelIcon = At(CreateImage(go.transform(), "Icon", "icons/star", {120.f, 120.f}), {355.f, 2.f});
    item->levelIcon->raycastTarget = false;
    Image* check = CreateImage(go.transform(), "Check", "customizations/ui-check", {84.f, 84.f});
    At(check, {240.f, 0.f});
    check->raycastTarget = false;
    item->completedCheck = &check->gameObject();
    return item;
}

// Every story chapter in play order, for the chapter arrows of the story screen.
struct ChapterRef
{
    std::shared_ptr<PackInfo> pack;
    // Index into the pack's categoryInfos.
    int category = 0;
};

// Reads the packs afresh on every call, and gives an empty list without a controller. Packs A with
// two chapters and B with one give A0, A1, B0.
std::vector<ChapterRef> Chapters()
{
    std::vector<ChapterRef> out;
    if (LevelDataController* c = LevelDataController::Instance())
        for (auto& pack : c->packInfos)
            for (int i = 0; i < int(pack->categoryInfos.size()); ++i)
                out.push_back({pack, i});
    return out;
}

} // namespace

// Builds the frame of the story screen and hands its parts to the controller through its fields.
// No level rows are made here: the controller gets the container and a factory for them.
void BuildStoryScreen(const MenuScreenContext& ctx)
{
    Transform& sroot = ctx.screens;
    UIController* ui = ctx.ui;
    const Ref<MainMenuManager> m(ctx.menu);
    const Ref<UIController> u(ctx.ui);
    const bool developer = ctx.developer;
    Transform& s = NewScreen(sroot, "story");
    ui->storyTitleText = Title(s, "Story", 790.f);
    ui->storyTitleText->SetFontSize(66.f);
    // Finds the selected chapter in the full list and selects the one delta places on, across pack
    // borders. Without a selected pack, or when no chapter matches, nothing happens.
    auto step = [u](int delta)
    {
        if (!u || !u->selectedPackInfo) return;
        auto chapters = Chapters();
        for (int i = 0; i < int(chapters.size()); ++i)
            if (chapters[size_t(i)].pack == u->selectedPackInfo &&
                chapters[size_t(i)].pack->categoryInfos[size_t(chapters[size_t(i)].category)] ==
                    u->selectedCategoryInfo)
            {
                // Adding the size keeps the sum from going negative, since % keeps the sign in
                // C++. With three chapters, back from 0 gives (0 - 1 + 3) % 3 = 2 and on from 2
                // gives 0. The list cannot be empty inside this loop, so the division is sound.
                const int j = (i + delta + int(chapters.size())) % int(chapters.size());
                u->OnCategorySelected(chapters[size_t(j)].pack, chapters[size_t(j)].category);
                return;
            }
    };
    Btn(s, "PrevChapter", "<", ButtonKind::Secondary, {-400.f, 640.f}, [step] { step(-1); }, {150.f, 130.f});
    Btn(s, "NextChapter", ">", ButtonKind::Secondary, {400.f, 640.f}, [step] { step(1); }, {150.f, 130.f});
    Label(s, "Hint", "Pick a level", 40.f, S().cream, {0.f, 620.f}, {560.f, 70.f});
    ScrollList* list = CreateScrollList(s, "LevelList", {960.f, 1200.f}, 24.f);
    At(list, {0.f, -30.f});
    GameObject* content = &list->content->gameObject();
    GameObject* poolBox = CreateElement(content->transform(), "level_item_pool_container");
    // Switched off, so rows put under it do not show. It is itself a child of the list container,
    // so code that walks the container's children meets it too.
    poolBox->SetActive(false);
    ui->levelListContainer = content;
    // Captures nothing, so it can be called at any time after this function has returned.
    ui->levelItemFactory = [](Transform& parent) { return MakeLevelItem(parent); };
    ui->storyBackButton =
        Btn(s, "Back", "Back", ButtonKind::Secondary, {-270.f, -780.f}, BackScreen, {340.f, 140.f});
    // Straight on with the story: the level after the last one done.
    ui->playButton = Btn(s, "PlayLevel", "PLAY LEVEL 1", ButtonKind::Primary, {200.f, -780.f},
                         [u]
                         {
                             if (u) u->PlayNextStoryLevel();
                         },
                         {500.f, 140.f});
    // The button's own label, so the "PLAY LEVEL 1" it starts with can be replaced later.
    ui->playButtonText = ui->playButton->label;
    Text* where = Label(s, "TopBarLevel", "", 44.f, S().cream, {0.f, 700.f}, {560.f, 70.f});
    where->SetBold(true);
    ui->topBarLevelText = where;
    if (developer)
    {
        Btn(s, "CheatFinish", "Finish story", ButtonKind::Danger, {-330.f, -880.f},
            [m, u]
            {
                // The progress is changed first and the screen refreshed after, or it would still
                // show the old state. Each reference is tested on its own.
                if (m) m->Cheat_FinishStoryMode();
                if (u) u->UpdateUI();
            },
            {300.f, 90.f});
        Btn(s, "CheatReset", "Reset story", ButtonKind::Danger, {330.f, -880.f},
            [m, u]
            {
                if (m) m->Cheat_ResetStoryMode();
                if (u) u->UpdateUI();
            },
            {300.f, 90.f});
    }
}

} // namespace lexiclaw
