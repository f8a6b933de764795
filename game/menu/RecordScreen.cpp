// "My Record": the profile card and the play counters.
#include "game/menu/MenuScreens.h"

#include "engine/ui/LayoutGroup.h"
#include "game/menu/MainMenuManager.h"
#include "game/menu/MainMenuNetwork.h"
#include "game/menu/MenuScreenKit.h"
#include "game/menu/UIController.h"
#include "game/profile/PlayerLocalData.h"
#include "game/profile/ProfileStatPanel.h"
#include "game/profile/ProfileWidgets.h"
#include "game/profile/StatLineScript.h"

namespace lexiclaw
{

using namespace engine;
using namespace engine::ui;
using namespace menukit;

namespace
{

/// The record screen's counters, read from the profile whenever the screen shows.
class RecordLines : public Component
{
  public:
    // Shared by the value table and the builder's loop, so a new counter needs both this number
    // and a table row.
    static constexpr int kLines = 5;
    explicit RecordLines(std::vector<Ref<StatLineScript>> made) : lines(std::move(made)) {}
    // Weakly checked on each use: a line that is gone is skipped and the others are still filled.
    std::vector<Ref<StatLineScript>> lines;
    void OnEnable() override
    {
        // Without a profile the lines keep whatever text they had.
        const PlayerLocalData* p = PlayerLocalData::Instance();
        if (!p) return;
        using Category = PlayerStats::Category;
        const PlayerStats& st = p->Stats();
        const std::pair<const char*, int> values[kLines] = {
            {"Story levels done", st.GetStat(Category::StoryProgression)},
            {"Arcade matches", st.GetStat(Category::ArcadeMatches)},
            {"Matchmaking matches", st.GetStat(Category::MP_MatchmakingMatches)},
            {"Friend matches", st.GetStat(Category::MP_FriendMatches)},
            {"Rating", p->MMR()},
        };
        // Stops at the shorter of the two lists, so fewer lines than values is fine.
        for (size_t i = 0; i < lines.size() && i < size_t(kLines); ++i)
            if (StatLineScript* line = lines[i].Get())
                line->SetStatAndValue(values[i].first, std::to_string(values[i].second));
    }
};

} // namespace

// Stacks the profile card above a second card with the counter lines. The lines are made empty
// here; RecordLines writes their names and numbers when the screen is enabled.
void BuildRecordScreen(const MenuScreenContext& ctx)
{
    Transform& sroot = ctx.screens;
    Transform& s = NewScreen(sroot, "stats");
    Title(s, "My Record", 850.f);
    ProfileStatPanel* panel = CreateProfileStatPanel(s);
    At(panel, {0.f, 330.f});
    // Five lines of 90 with their spacing, inside the card's margins.
    GameObject* more = Card(s, "MoreStats", {960.f, 620.f}, {0.f, -410.f});
    GameObject* column = CreateElement(more->transform(), "Lines");
    RectOf(*column).Stretch(60.f, 50.f, 60.f, 50.f);
    auto* layout = column->AddComponent<VerticalLayoutGroup>();
    // Five lines have four gaps: 5 x 90 + 4 x 12 = 498, which fits the card's height of 620 with
    // its margins taken off.
    layout->spacing = 12.f;
    layout->childAlignment = Alignment::UpperCenter;
    // The lines exist before their filler: a screen that opens first is enabled at once.
    std::vector<Ref<StatLineScript>> made;
    for (int i = 0; i < RecordLines::kLines; ++i)
        made.emplace_back(CreateStatLine(column->transform()));
    // Placed on the screen's own object, so that showing the screen enables it and refreshes the
    // numbers.
    s.gameObject().AddComponent<RecordLines>(std::move(made));
    Btn(s, "Back", "Back", ButtonKind::Secondary, {0.f, -850.f}, BackScreen, {400.f, 130.f});
}

} // namespace lexiclaw
