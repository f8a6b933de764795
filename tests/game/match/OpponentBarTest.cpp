// The top strip tells the player who they are up against: in story levels the
// opponent the comic set up, in arcade the castle's keeper with the score rule,
// and the castle's bar, which could only ever read full, stays away.
#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/battle/BattleBoard.h"
#include "game/battle/PlayerData.h"
#include "game/battle/ProgBarHealth.h"
#include "game/match/GameUIManager.h"
#include "game/match/MatchScene.h"
#include "tests/game/match/QuietMatch.h"
#include "tests/support/HeadlessWorld.h"

#include <gtest/gtest.h>

using namespace lexiclaw;

namespace
{

// Gives an empty string both for a missing object and for one without a Text, so a label that
// isn't there fails the text check in the test instead of crashing it.
std::string TextOf(engine::GameObject* go)
{
    const engine::ui::Text* t = go ? go->GetComponent<engine::ui::Text>() : nullptr;
    return t ? t->text() : std::string();
}

} // namespace

TEST(OpponentBar, StoryLevelsNameTheOpponentTheComicSetUp)
{
    struct Case
    {
        int level;
        const char* name;
        const char* face;
    };
    for (const Case c :
         {Case{1, "Count Clawdius", "story/cat-count"}, Case{7, "Mirror Sipapi", "story/cat-sipapi"}})
    {
        SCOPED_TRACE(c.level);
        // Each case builds its own world, so the second level starts as a fresh match and not on
        // top of the first one.
        testing_support::HeadlessWorld world(3);
        engine::SoundManager::Install(world.engine(), false);
        MatchLaunch& launch = MatchLaunch::Of(world.engine());
        launch.dictionary = SharedShippedDictionary(world.engine());
        launch.decorate = [](engine::Scene& s) { BuildMatchScreen(s); };
        // The launch is filled in by hand because StartQuietMatch starts at level 1, and this test
        // needs level 7 as well. The dictionary and the decorate hook are set before the start, as
        // they are there.
        StartOfflineMatch(world.engine(), OfflineMode::Story, c.level);
        ASSERT_TRUE(
            world.StepUntil([] { return GameManager::Instance() && GameManager::Instance()->isGameActive; }));
        world.Step(70); // names are set once both players are in, retried each second
        GameUIManager* ui = GameUIManager::Instance();
        ASSERT_NE(ui, nullptr);
        const engine::ui::Text* name = ui->components.EnemyPlrNameText.Get();
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text(), c.name);
        EXPECT_EQ(name->text().find("Crazy Cat Man"), std::string::npos);
        const engine::ui::Image* ring = ui->components.enemyAvatar.Get();
        // The emptiness check has to come first: back() on an empty child list is undefined.
        ASSERT_TRUE(ring && !ring->gameObject().transform().children().empty());
        // The face is taken to be the ring's last child, so a child added after it would be
        // compared with the sprite name instead.
        const auto* face =
            ring->gameObject().transform().children().back()->gameObject().GetComponent<engine::ui::Image>();
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->sprite, c.face);
    }
}

TEST(OpponentBar, ArcadeShowsTheKeeperAndTheScoreRuleNotAFullCastleBar)
{
    testing_support::HeadlessWorld world(3);
    ASSERT_TRUE(matchscreen_test::StartQuietMatch(world, OfflineMode::Arcade));
    world.Step(70);
    engine::GameObject* banner = world.scene().Find("ArcadeBanner");
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->activeInHierarchy()) << "the top strip is not blank in arcade";
    // Only a fragment is looked for, so the rest of the wording can change freely.
    EXPECT_NE(TextOf(world.scene().Find("KeeperName")).find("The Castle Keeper"), std::string::npos);
    EXPECT_NE(TextOf(world.scene().Find("ScoreRule")).find("never falls"), std::string::npos);
    PlayerData* castle = Board().GetPlayer(1);
    ASSERT_NE(castle, nullptr);
    // The castle must still own a health bar. What is tested is that the bar is hidden, by itself
    // or through a parent, not that it is gone.
    ASSERT_TRUE(castle->healthBar.Get());
    EXPECT_FALSE(castle->healthBar.Get()->gameObject().activeInHierarchy());
    EXPECT_TRUE(world.scene().Find("ArcadeScorePanel")->activeInHierarchy());
}

TEST(OpponentBar, OnlyArcadeHasTheKeeper)
{
    testing_support::HeadlessWorld world(3);
    ASSERT_TRUE(matchscreen_test::StartQuietMatch(world, OfflineMode::Fallback));
    world.Step(10);
    engine::GameObject* strip = world.scene().Find("TopStrip");
    ASSERT_NE(strip, nullptr);
    // Here the banner is looked up through its parent strip: it has to exist in this mode too, but
    // inactive.
    engine::Transform* banner = strip->transform().Find("ArcadeBanner");
    ASSERT_NE(banner, nullptr);
    EXPECT_FALSE(banner->gameObject().activeInHierarchy());
}
