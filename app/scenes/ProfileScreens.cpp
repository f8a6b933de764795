// The profile's screens for the gallery and screenshots: a customization tab with
// locked, unlocked and selected entries, the level track mid-animation, and the
// statistics card. The profile lives in memory only here (no save store), so
// rendering a screen never touches a player's save.
#include "app/AppScenes.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/UiFactory.h"
#include "game/profile/DataManager.h"
#include "game/profile/PlayerLocalData.h"
#include "game/profile/ProfileWidgets.h"

namespace
{

using namespace lexiclaw;
using namespace engine;
using namespace engine::ui;
using Category = PlayerStats::Category;

// A profile part-way through the game: one matchmaking win (unlocks Calico), an
// arcade score short of the next unlock, story level 5 done.
PlayerLocalData& DemoProfile(Scene& s)
{
    // DataManager is added before the profile, the same order PreparePlay keeps. Objects already
    // in place are reused, and their values are overwritten below.
    if (!DataManager::Instance()) s.CreateObject("DataManager")->AddComponent<DataManager>();
    PlayerLocalData* p = PlayerLocalData::Instance();
    if (!p) p = s.CreateObject("PlayerLocalData")->AddComponent<PlayerLocalData>();
    PlayerStats& st = p->Stats();
    // Keep these three in step: 7 wins and 3 losses make the 10 matches.
    st.Set(Category::MP_MM_Wins, 7);
    st.Set(Category::MP_MM_Losts, 3);
    st.Set(Category::MP_MatchmakingMatches, 10);
    st.Set(Category::ArcadeScore, 420);
    st.Set(Category::ArcadeMatches, 12);
    st.Set(Category::StoryProgression, 5);
    st.Set(Category::UsedAllLetters, 4);
    // This category is kept with a word, so the score of 27 is stored together with the word that
    // earned it.
    st.Set(Category::WordScore, 27, "PAWPRINT");
    p->SetNickName("Sir Pounce");
    p->SetCustomization(CustomizationType::Avatar, "Ginger");
    // The chosen entries are what the customization tabs show as selected, so a scene that
    // previews another entry should name one that differs from these.
    p->SetCustomization(CustomizationType::Troops, "Knight");
    p->SetCustomization(CustomizationType::House, "Lighthouse");
    return *p;
}

// Makes a canvas with a full-size plain background as its first child and returns the canvas
// transform, so that the widgets callers add come after the background.
Transform& Screen(Scene& s, const std::string& name)
{
    GameObject* canvas = CreateCanvas(s, name);
    GameObject* bg = CreateElement(canvas->transform(), "Background");
    RectOf(*bg).Stretch();
    Image* img = bg->AddComponent<Image>();
    img->color = Color::FromHex("#4A2E23");
    return canvas->transform();
}

// The profile is filled first, because the tab's locked, unlocked and selected states depend on
// it.
void CustomizationScreen(Scene& s, CustomizationType type, const char* previewName)
{
    DemoProfile(s);
    Transform& root = Screen(s, "ProfileCustomization");
    ProfileCustomizationTab* tab = CreateProfileCustomizationTab(root, type);
    // Has to come before the search below, which goes through the tab's buttons.
    FillCustomizationTab(*tab);
    // Null means no preview and leaves the tab as it was filled. A name that matches no button has
    // the same result.
    if (previewName)
        for (AvatarButton* b : tab->Buttons())
            if (b->customizationName == previewName) b->SelectCustomization();
}

LEXICLAW_APP_SCENE("profile-avatars", "avatar tab: locked, unlocked and selected entries",
                   [](Scene& s) { CustomizationScreen(s, CustomizationType::Avatar, nullptr); });

// The profile's own house is Lighthouse, so the previewed Castle differs from the chosen one.
LEXICLAW_APP_SCENE("profile-houses", "house tab previewing a locked house",
                   [](Scene& s) { CustomizationScreen(s, CustomizationType::House, "Castle"); });

LEXICLAW_APP_SCENE("profile-progression", "level track rising into a new level",
                   [](Scene& s)
                   {
                       DemoProfile(s);
                       Transform& root = Screen(s, "ProfileProgression");
                       Text* title =
                           CreateText(root, "Title", "<b>Level up!</b>", 88.f, Color::FromHex("#FFF4DE"));
                       title->SetAlign(engine::TextAlign::Center);
                       RectOf(title->gameObject()).anchoredPosition = {0.f, 560.f};
                       ProgressionWidget* rising = CreateProgressionWidget(root);
                       RectOf(rising->gameObject()).anchoredPosition = {0.f, 260.f};
                       // The starting point must be set before the animation. The second number
                       // goes from 3 to 4 between the two calls, which is what carries the track
                       // into a new level.
                       rising->SetBaseProgress(QV::Progress{380, 3}.Packed());
                       rising->AnimateProgress(QV::Progress{560, 4}.Packed(), 0.2f, false);
                       ProgressionWidget* top = CreateProgressionWidget(root);
                       RectOf(top->gameObject()).anchoredPosition = {0.f, -140.f};
                       // This widget gets a base value and no animation, so it stands still beside
                       // the moving one.
                       top->SetBaseProgress(QV::Progress{3100, 10}.Packed());
                   });

LEXICLAW_APP_SCENE("profile-stats", "statistics card and stat lines",
                   [](Scene& s)
                   {
                       PlayerLocalData& p = DemoProfile(s);
                       Transform& root = Screen(s, "ProfileStats");
                       ProfileStatPanel* panel = CreateProfileStatPanel(root);
                       RectOf(panel->gameObject()).anchoredPosition = {0.f, 440.f};
                       GameObject* more = CreatePanel(root, "MoreStats", {960.f, 640.f});
                       RectOf(*more).anchoredPosition = {0.f, -380.f};
                       GameObject* column = CreateElement(more->transform(), "Lines");
                       // With 60 taken off each side, the 960 by 640 panel leaves 840 by 520 for
                       // the lines.
                       RectOf(*column).Stretch(60.f, 60.f, 60.f, 60.f);
                       auto* layout = column->AddComponent<VerticalLayoutGroup>();
                       // Five lines have four gaps, 56 in all, which leaves 464 of the 520 for the
                       // lines themselves.
                       layout->spacing = 14.f;
                       layout->childAlignment = Alignment::UpperCenter;
                       const PlayerStats& st = p.Stats();
                       // Most values come from the stats DemoProfile has set, here 10, 12, 5 and
                       // 4; the rating is asked of the profile itself. A new row needs only an
                       // entry here, but it must still fit the panel's height.
                       const std::pair<const char*, int> lines[] = {
                           {"Matchmaking matches", st.GetStat(Category::MP_MatchmakingMatches)},
                           {"Arcade matches", st.GetStat(Category::ArcadeMatches)},
                           {"Story levels done", st.GetStat(Category::StoryProgression)},
                           {"Every tile in one word", st.GetStat(Category::UsedAllLetters)},
                           {"Rating", p.MMR()},
                       };
                       // Lines are created in array order under the column, and the layout group
                       // places them, so no positions are set here.
                       for (const auto& [name, value] : lines)
                           CreateStatLine(column->transform())->SetStatAndValue(name, std::to_string(value));
                   });

} // namespace
