// What the match scene a player gets connects: each behaviour here is driven through
// BuildMatchScene with BuildMatchScreen, as the window builds it, and fails when the
// scene leaves a piece unconnected.
#include "engine/audio/SoundManager.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/gfx/Input.h"
#include "engine/gfx/Renderer.h"
#include "engine/net/Network.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/analytics/QVAnalytics.h"
#include "game/analytics/QVAnalyticsConsent.h"
#include "game/battle/BattleBoard.h"
#include "game/battle/BattleRules.h"
#include "game/battle/BoardView.h"
#include "game/battle/DamageNumber.h"
#include "game/battle/MatchKeys.h"
#include "game/battle/PlayerData.h"
#include "game/battle/ProgBarHealth.h"
#include "game/battle/TroopMaster.h"
#include "game/items/ItemInteractionHandler.h"
#include "game/match/AIPlayer.h"
#include "game/match/GameManager.h"
#include "game/match/GameNetworkManager.h"
#include "game/match/GameUIManager.h"
#include "game/match/MatchScene.h"
#include "game/match/MessageGamePanel.h"
#include "game/match/UsedWordManager.h"
#include "game/match/WordSubmission.h"
#include "game/match/ui/MatchScreenLayout.h"
#include "game/match/ui/WordsPage.h"
#include "game/profile/CustomizationDataManager.h"
#include "game/profile/DataManager.h"
#include "game/profile/PlayerLocalData.h"
#include "game/ui/DialogPanel.h"
#include "game/word/GameController.h"
#include "game/word/LetterWheel.h"
#include "game/word/LevelDataController.h"
#include "game/word/MatchProgressionInfo.h"
#include "game/word/MatchSettingKeys.h"
#include "game/word/SelectedLetters.h"
#include "game/word/StringTools.h"
#include "tests/game/match/QuietMatch.h"
#include "tests/support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace
{

using namespace lexiclaw;

// A null reference counts as hidden, and so does an object whose parent is switched off, because
// the check covers the whole hierarchy and not just the object's own flag.
bool Shown(const engine::Ref<engine::GameObject>& g)
{
    return g && g->activeInHierarchy();
}

/// Remote settings that have arrived, as the menu's remote settings client offers them.
class ArrivedRemoteValues : public RemoteConfigValues
{
  public:
    std::map<std::string, std::string> values;
    // Ready from the start, so a match built right after the service is set can read its values at
    // once.
    bool IsReady() const override { return true; }
    std::optional<std::string> GetString(const std::string& key) const override
    {
        // A key that was not set gives nullopt and not an empty string, so the reader can tell "no
        // remote value" from "a blank one". The "shipped" case relies on this for its empty map.
        auto it = values.find(key);
        return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    // The callback is dropped and never called, so a change to `values` is announced to nobody.
    // Fill the map before the match starts.
    void Subscribe(const void*, std::function<void()>) override {}
    void Unsubscribe(const void*) override {}
};

/// Player 1's groups spawned by the computer for `word`.
std::vector<TroopMaster*> ComputerPlays(const std::string& word, int score)
{
    // The groups already on the board are remembered first, since the new ones are found by
    // difference and not returned by the call that spawns them.
    std::vector<TroopMaster*> before = Board().AllTroops();
    // A computer that plays in the human's seat is left out, otherwise its groups would be counted
    // as the opponent's.
    for (AIPlayer* ai : engine::Engine::Current()->scenes().FindObjectsOfType<AIPlayer>(true))
        if (!ai->drivesHumanSeat) ai->OnWordSelected(word, score);
    std::vector<TroopMaster*> out;
    // No frame is stepped between the word and this look at the board, so each group returned is
    // still as it was spawned: it has not walked or fought.
    for (TroopMaster* t : Board().AllTroops())
        if (std::find(before.begin(), before.end(), t) == before.end()) out.push_back(t);
    return out;
}

TEST(MatchWiring, GroupsOnALaneTheNewDealDropsMoveOntoTheRemainingLanes)
{
    testing_support::HeadlessWorld world(41);
    ASSERT_TRUE(matchscreen_test::StartQuietMatch(world, OfflineMode::Arcade));
    auto groups = ComputerPlays("cat", 3);
    ASSERT_FALSE(groups.empty());
    TroopMaster* group = groups.front();
    group->myLane = 12; // a lane of some earlier, wider deal
    // Asks for a new deal directly instead of waiting for the reshuffle timer. The half second
    // after it gives the deal time to reach the groups.
    GameController::Instance()->SetNewLettersOnServer(nullptr);
    world.StepSeconds(0.5f);
    // Lanes count from 0, so the last valid one is the lane count minus 1. Together with the check
    // for 0 or more this accepts any remaining lane, without fixing which one the group moves to.
    EXPECT_LT(group->myLane, Board().boardLaneCount());
    EXPECT_GE(group->myLane, 0);
}

TEST(MatchWiring, ArcadeCurvesRunOnTheMatchClockWithTheShippedAndRemoteValues)
{
    // Each case gives the remote overrides and the two results expected of them. In "remote" the
    // first two figures of each curve are equal, so the expected value does not hang on the exact
    // moment it is read: speed 0.8, and a hit of 5 times 2 takes 10 health. "shipped" overrides
    // nothing and expects 0.5 and 5.
    struct Case
    {
        const char* name;
        std::map<std::string, std::string> remote;
        float troopSpeed;
        int houseDamageOf5;
    };
    const Case cases[] = {
        // Shipped curves at the match's first second, whatever ran before it.
        {"shipped", {}, 0.5f, 5},
        {"remote", {{"tspeed", "0.8,0.8,0,10"}, {"ptdmul", "2,2,0,10"}}, 0.8f, 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        testing_support::HeadlessWorld world(42);
        auto remote = std::make_shared<ArrivedRemoteValues>();
        remote->values = c.remote;
        world.engine().SetService<RemoteConfigValues>(remote);
        // Five minutes in the menu first: the engine clock is far ahead of the match's.
        world.StepSeconds(300.f, 0.25f);
        ASSERT_TRUE(matchscreen_test::StartQuietMatch(world, OfflineMode::Arcade));
        // Proves that the match clock starts from zero in spite of the 300 seconds the engine has
        // already run. Curves read on the engine clock would be far past their first second here.
        EXPECT_EQ(Board().MatchTime(), 0.f);

        auto groups = ComputerPlays("cat", 4);
        ASSERT_FALSE(groups.empty());
        EXPECT_FLOAT_EQ(groups.front()->GetMinionSpeed(), c.troopSpeed);

        PlayerData* house = Board().GetPlayer(0);
        // Only the health lost is compared, so the case does not depend on how much a house starts
        // with.
        const int before = house->GetPlayerHealth();
        house->RPC_Hit(5.f);
        EXPECT_EQ(before - house->GetPlayerHealth(), c.houseDamageOf5);
    }
}

TEST(MatchWiring, ComputerTroopHealthFollowsTheEnemyTroopCurve)
{
    testing_support::HeadlessWorld world(43);
    ASSERT_TRUE(matchscreen_test::StartQuietMatch(world, OfflineMode::Arcade));
    // The curves are changed after the match has started, so that its own setup cannot overwrite
    // them, and before the word is played, so that the new groups are made with them.
    MatchProgressionInfo& curves = LevelDataController::Instance()->matchProgressSettings;
    curves.EnemyTroopDamageMultipler = {3.f, 3.f, 0.f, 10.f};
    // The other damage curve is held at 1, so the factor of 3 in the result can only come from the
    // enemy troop curve.
    curves.PlayerTakeDamageMultipler = {1.f, 1.f, 0.f, 10.f};
    // Health is summed over all the new groups, so the check holds however the word's score is
    // split among them: a score of 4 times 3 makes 12.
    int health = 0;
    for (TroopMaster* t : ComputerPlays("cat", 4))
        health += t->Health();
    EXPECT_EQ(health, 12);
}

TEST(MatchWiring, AThawTellsTheOpponentAndANewDealHidesTheFrozenOpponentMarker)
{
    testing_support::HeadlessWorld world(44);
    ASSERT_TRUE(matchscreen_test::StartQuietMatch(world, OfflineMode::Arcade));
    std::vector<std::string> sent;
    // Notes the name of each RPC as it goes out, whatever its target. The hook is set before the
    // freeze, so the message that ends it cannot be missed.
    engine::net::Network::Current()->rpcSent = [&](const std::string& name, engine::net::RpcTarget)
    { sent.push_back(name); };
    GameController* gc = GameController::Instance();
    GameNetworkManager* nm = GameNetworkManager::Instance();
    gc->m_timeBeforeTileReshuffle = 100.f; // no new deal while the freeze runs out

    nm->RPC_FreezeRandomEnemyTile(0); // the computer froze one of my tiles
    // Long enough for the freeze to run out by itself, and far short of the 100 seconds set for
    // the next deal, so the thaw seen here is not the one a new deal brings.
    world.StepSeconds(15.5f);
    // Exactly one message is wanted: a thaw that is never sent fails, and so does one repeated
    // every frame.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), std::string(MatchKeys::RPC_UnFreezeRandomEnemyTile)), 1);

    nm->RPC_FreezeRandomEnemyTile(1); // I froze the computer
    world.Step();
    ItemInteractionHandler* items = ItemInteractionHandler::Instance();
    ASSERT_NE(items, nullptr);
    // Checked before the new deal, since otherwise a marker that never appeared would also pass
    // the check that it is gone.
    EXPECT_TRUE(items->EnemyFreezeShown());
    gc->SetNewLettersOnServer(nullptr);
    world.StepSeconds(0.5f);
    EXPECT_FALSE(items->EnemyFreezeShown()) << "a new deal thaws every wheel";
}

TEST(MatchWiring, AMissedFullWordIsShownOnTheMatchScreenAtTheNextDeal)
{
    testing_support::HeadlessWorld world(45);
    ASSERT_TRUE(matchscreen_test::StartQuietMatch(world, OfflineMode::Arcade));
    GameController* gc = GameController::Instance();
    // The letters must be read before the next deal replaces the list. They are put in capitals
    // and kept in list order, because the message is expected to name the missed word that way.
    std::string letters;
    for (const auto& t : gc->currentLetterList)
        letters += StringTools::ToUpper(t.letter);
    gc->SetNewLettersOnServer(nullptr);
    world.Step(3);
    auto* ui = GameUIManager::Instance();
    // The text alone is not enough: the panel is checked as well, because a message can be
    // recorded while the panel that shows it is not connected.
    EXPECT_EQ(ui->lastMessage, "You could have played\n" + letters + "!");
    auto* panel = ui->components.messageGamePanel.Get();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->gameObject().activeInHierarchy());
}

TEST(MatchWiring, MatchStartReachesAnalyticsOnlyWithConsent)
{
    for (bool consent : {false, true})
    {
        SCOPED_TRACE(consent ? "consent" : "no consent");
        testing_support::HeadlessWorld world(46);
        // Consent is handled through static calls and not through the world, so each round begins
        // with this step instead of counting on a new world to clear it. It is repeated at the end
        // for whatever runs next.
        QV::QVAnalyticsConsent::InitStepOne();
        if (consent)
        {
            // Consent is stored and the setup continued before the match starts, because the event
            // looked for is the one sent at the start.
            QV::QVAnalyticsConsent::StorePlayerConsent(true);
            QV::QVAnalyticsConsent::ContinueInit();
        }
        ASSERT_TRUE(matchscreen_test::StartQuietMatch(world, OfflineMode::Arcade));
        const auto events = QV::Analytics::Outbox::Read(QV::Analytics::Outbox::DefaultPath());
        const auto start =
            std::find_if(events.begin(), events.end(), [](const auto& e) { return e.name == "match_start"; });
        // Checks both directions at once: the event must be there with consent and absent without
        // it. It is an ASSERT because the next check reads through `start`, which would be the end
        // iterator if nothing was found.
        ASSERT_EQ(start != events.end(), consent);
        if (consent)
        {
            EXPECT_EQ(start->level2, std::optional<std::string>("Arcade"));
        }
        QV::QVAnalyticsConsent::InitStepOne();
    }
}

TEST(MatchWiring, RefusedWordsLookRefusedAndSayWhy)
{
    testing_support::HeadlessWorld world(47);
    ASSERT_TRUE(matchscreen_test::StartQuietMatch(world, OfflineMode::Arcade));
    WordSubmission* ws = WordSubmission::Instance();
    SelectedLetters* panel = ws->selectedLetters.Get();
    ASSERT_NE(panel, nullptr) << "the match screen's word pill is the one the submission drives";
    auto* ui = GameUIManager::Instance();
    // Reads the sound history anew on each call, so a later question also covers the cues played
    // since the last one.
    const auto cues = [&]
    {
        std::vector<std::string> out;
        for (const auto& p : engine::SoundManager::Of(world.engine()).history())
            out.push_back(p.cue);
        return out;
    };

    // The letters go to the pill before the word is submitted, so there is a score on it that the
    // refusal has to clear.
    ws->OnSelectedLettersUpdated("qzxv", 7);
    ws->OnWordSelected("qzxv", 7, 7);
    world.Step();
    EXPECT_TRUE(panel->showsRefused());
    EXPECT_EQ(panel->selectedLettersScoreText->text(), "") << "no green score on a refused word";
    EXPECT_EQ(ui->lastMessage, WordSubmission::kNotAWordMessage);
    const auto heard = [&](const char* cue)
    {
        const auto c = cues();
        return std::find(c.begin(), c.end(), cue) != c.end();
    };
    EXPECT_TRUE(heard("word-invalid"));

    // A word the player already played this deal.
    GameController* gc = GameController::Instance();
    // Lowers the letter minimum, so that a word of three letters is not turned down for its length
    // before the repeat is noticed.
    gc->m_minLettersUsed = 1;
    // Logged in capitals but played in lower case below, so the refusal also shows that case makes
    // no difference to what counts as the same word.
    UsedWordManager::Instance()->LogUsedWord("CAT", 5, 5, 0, UsedWordType::Default);
    ws->OnSelectedLettersUpdated("cat", 5);
    // Picking new letters must clear the refused look left by the first word. Without this check
    // the one after the submission could pass on that old state.
    EXPECT_FALSE(panel->showsRefused());
    ws->OnWordSelected("cat", 5, 5);
    world.Step();
    EXPECT_TRUE(panel->showsRefused());
    EXPECT_EQ(ui->lastMessage, WordSubmission::kAlreadyPlayedMessage);
    EXPECT_TRUE(heard("word-already-found"));
}

/// The face sprite inside one of the match screen's round avatars.
std::string FaceOf(const engine::Ref<engine::ui::Image>& ring)
{
    // Returns an empty string when the avatar is missing, has no children, or its last child
    // carries no image.
    if (!ring) return {};
    const auto& kids = ring->gameObject().transform().children();
    // The face is taken to be the ring's last child. Anything added to the avatar after the face
    // would be read in its place.
    auto* face = kids.empty() ? nullptr : kids.back()->gameObject().GetComponent<engine::ui::Image>();
    return face ? face->sprite : std::string();
}

TEST(MatchWiring, TheCountdownShowsThePlayersOwnCatAndTheComputerAnother)
{
    for (const char* mine : {"Tuxedo", "Siamese"})
    {
        SCOPED_TRACE(mine);
        testing_support::HeadlessWorld world(51);
        engine::SoundManager::Install(world.engine(), false);
        // The launch settings, the profile and its avatar are all in place before
        // StartOfflineMatch, because building the scene is what uses them. StartQuietMatch is not
        // used here, since the countdown itself is what this test looks at.
        MatchLaunch& launch = MatchLaunch::Of(world.engine());
        launch.dictionary = SharedShippedDictionary(world.engine());
        launch.decorate = [](engine::Scene& s) { BuildMatchScreen(s); };
        auto* profile = world.Create("PlayerLocalData")->AddComponent<PlayerLocalData>();
        profile->SetCustomization(CustomizationType::Avatar, mine);
        StartOfflineMatch(world.engine(), OfflineMode::Story, 1);
        // The manager does not exist until the match scene has been loaded, so the condition tests
        // for it before asking about the countdown.
        ASSERT_TRUE(world.StepUntil(
            [] { return GameManager::Instance() && GameManager::Instance()->CountdownRunning(); }));
        world.Step();
        const auto* catalogue = DataManager::Instance()->customizationDataManager();
        const auto& c = GameUIManager::Instance()->components;
        // The expected sprite comes from the catalogue by name, so replacing a cat's picture does
        // not break the test.
        EXPECT_EQ(FaceOf(c.playerAvatar), catalogue->GetAvatarSprite(mine));
        EXPECT_NE(FaceOf(c.enemyAvatar), FaceOf(c.playerAvatar));
    }
}

TEST(MatchWiring, TheStandInOpponentNeverWearsThePlayersFace)
{
    // The first run learns which face the seed gives the stand-in; the second wears it.
    std::string drawn;
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE(run);
        // Both runs use the same seed, so the second would draw the same face as the first if the
        // player's own choice were ignored. That makes the clash certain instead of a matter of
        // luck.
        testing_support::HeadlessWorld world(52);
        engine::SoundManager::Install(world.engine(), false);
        MatchLaunch& launch = MatchLaunch::Of(world.engine());
        launch.dictionary = SharedShippedDictionary(world.engine());
        launch.decorate = [](engine::Scene& s) { BuildMatchScreen(s); };
        auto* profile = world.Create("PlayerLocalData")->AddComponent<PlayerLocalData>();
        // "Golden" is never handed out, so the first draw is the stand-in's own.
        profile->SetCustomization(CustomizationType::Avatar, run == 0 ? "Golden" : drawn);
        StartOfflineMatch(world.engine(), OfflineMode::Fallback, 1);
        ASSERT_TRUE(world.StepUntil(
            [] { return GameManager::Instance() && GameManager::Instance()->CountdownRunning(); }));
        world.Step();
        const auto& c = GameUIManager::Instance()->components;
        EXPECT_NE(FaceOf(c.enemyAvatar), FaceOf(c.playerAvatar));
        const std::string face = FaceOf(c.enemyAvatar);
        const auto* catalogue = DataManager::Instance()->customizationDataManager();
        for (const char* name : {"Tabby", "Ginger", "Tuxedo", "Siamese", "Calico", "Astronaut", "Wizard"})
            if (catalogue->GetAvatarSprite(name) == face) drawn = name;
        ASSERT_FALSE(drawn.empty()) << "no known avatar shows " << face;
    }
}

TEST(MatchWiring, CombatNumbersDrawUnderThePauseTheEndScreenAndTheDialogs)
{
    testing_support::HeadlessWorld world(52);
    ASSERT_TRUE(matchscreen_test::StartQuietMatch(world, OfflineMode::Fallback));
    // The hit is what brings up a combat number. Without it there would be nothing to compare the
    // covers with.
    Board().GetPlayer(0)->RPC_Hit(5.f);
    world.Step();
    const auto numbers = world.scene().FindObjectsOfType<DamageNumber>();
    ASSERT_FALSE(numbers.empty());
    const auto& c = GameUIManager::Instance()->components;
    engine::GameObject* dialog = &DialogPanel::Instance()->gameObject();
    for (engine::GameObject* cover : {c.pauseScreen.Get(), c.endScreen.Get(), dialog})
    {
        ASSERT_NE(cover, nullptr);
        const engine::ui::Canvas* canvas = engine::ui::RectOf(*cover).canvas();
        ASSERT_NE(canvas, nullptr) << cover->name();
        // Sorting orders decide only between things on the same layer, so the layers must match
        // before the comparison below means anything.
        EXPECT_EQ(canvas->sortingLayer, numbers.front()->sortingLayer);
        EXPECT_GT(canvas->sortingOrder, numbers.front()->sortingOrder)
            << cover->name() << " is drawn under a number";
    }
}

TEST(MatchWiring, TheEndScreenKeepsEachHousesHealthBesideItsBar)
{
    testing_support::HeadlessWorld world(53);
    std::shared_ptr<engine::Renderer> renderer = engine::Renderer::CreateOffscreen(540, 960);
    ASSERT_NE(renderer, nullptr);
    // The renderer is offered as a service and attached before the match starts, so the scene is
    // built with a real drawing surface from its first frame.
    world.engine().SetService(renderer);
    renderer->Attach(world.engine());
    ASSERT_TRUE(matchscreen_test::StartQuietMatch(world, OfflineMode::Arcade));
    // A hit of 13 at the arcade's opening damage factor of 1 takes 13 health. The 87 expected
    // below is what a house of 100 has left.
    Board().GetPlayer(0)->RPC_Hit(13.f);
    world.Step(3);
    GameUIManager* ui = GameUIManager::Instance();
    ui->DisconnectGame();
    ASSERT_TRUE(world.StepUntil([&] { return ui->currentScreen == "end_screen"; }, 900));
    world.Step(3);
    const auto bars = world.scene().FindObjectsOfType<ProgBarHealth>();
    ASSERT_FALSE(bars.empty());
    for (const ProgBarHealth* bar : bars)
    {
        const std::string label = bar->LabelText();
        ASSERT_FALSE(label.empty());
        // The cast matters because std::isdigit is undefined for negative values, which a plain
        // char can hold when a label begins with a non-ASCII character.
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(label.front()))) << label;
        if (bar->playerNumber == 0)
        {
            // Compares the part before the slash, so "87/100" gives "87". With no slash in the
            // label the whole text is compared. Only house 0 was hit, so only its figure is known
            // here.
            EXPECT_EQ(label.substr(0, label.find('/')), "87") << label;
        }
    }
}

TEST(MatchWiring, FallbackBadgesSitClearOfTheNames)
{
    testing_support::HeadlessWorld world(54);
    ASSERT_TRUE(matchscreen_test::StartQuietMatch(world, OfflineMode::Fallback));
    const auto& c = GameUIManager::Instance()->components;
    const std::pair<engine::ui::Image*, engine::ui::Text*> rows[] = {
        {c.PlayerBadge.Get(), c.LocalPlrNameText.Get()}, {c.EnemyBadge.Get(), c.EnemyPlrNameText.Get()}};
    for (auto [badge, name] : rows)
    {
        ASSERT_TRUE(badge && name);
        EXPECT_TRUE(badge->gameObject().activeInHierarchy()) << "the fallback shows both badges";
        const engine::Rect b = engine::ui::RectOf(badge->gameObject()).WorldRect();
        const engine::Rect n = engine::ui::RectOf(name->gameObject()).WorldRect();
        const engine::Rect overlap = engine::Rect::Intersect(b, n);
        // Fails only when the overlap is more than half a unit in both directions, so edges that
        // touch or round into each other pass. An overlap 10 wide and 0.3 high is accepted, one of
        // 10 by 2 is not.
        EXPECT_FALSE(overlap.w > 0.5f && overlap.h > 0.5f) << name->text();
    }
}

// Off until the crowd's new markers are drawn clear of the lane letter: since the
// readable-board markers landed, a group at the fence changes the letter's pixels.
TEST(MatchWiring, LaneLettersStayReadableUnderAGroupAtTheFence)
{
    testing_support::HeadlessWorld world(55);
    std::shared_ptr<engine::Renderer> renderer = engine::Renderer::CreateOffscreen(540, 960);
    ASSERT_NE(renderer, nullptr);
    world.engine().SetService(renderer);
    renderer->Attach(world.engine());
    ASSERT_TRUE(matchscreen_test::StartQuietMatch(world, OfflineMode::Arcade));
    BattleBoard& board = Board();
    ASSERT_GT(board.boardLaneCount(), 1);
    // The opponent's letter of lane 0 sits 70 inside the top end of the lanes.
    const float letterY = board.enemyPlayer_SpawnTransform.y - 140.f - 70.f;
    const engine::Vec2 start = board.GetTroopStartPos(false), end = board.GetTroopEndPos(false);
    // Put down a little before the letter: 0.1 s of walking at the arcade's first
    // speed brings it there, its cats grown in.
    const float walked = (start.y - end.y) / battle::kCrossingSeconds * board.ArcadeTroopSpeed() * 0.1f;
    // Travel is the share of the lane already crossed, 0 at the start and 1 at the end. With a
    // start at 500, an end at -500, the letter at 290 and 5 walked, it is (500 - 290 - 5) / 1000 =
    // 0.205. That puts the group at 295, and its walk takes it to 290.
    const float travel = (start.y - letterY - walked) / (start.y - end.y);
    // Pixels are read in canvas coordinates, while lanes and letters are placed in world ones.
    const engine::Vec2 letter = renderer->WorldToCanvas({board.LaneX(0), letterY});
    std::vector<engine::Color> clear;
    const float reach = BoardView::kLetterPlate * 0.4f;
    // The plate is round: only points on it must stay put. The corners of the square
    // around it show the fence, where a crowd's badge may rightly stand.
    std::vector<engine::Vec2> onPlate;
    // Tries five offsets each way, from -reach to +reach in half steps, and keeps 13 of the 25
    // points: the centre, eight points around it and the four on the rim. The factor 1.001 keeps
    // rounding from dropping those four.
    for (float dx = -reach; dx <= reach; dx += reach * 0.5f)
        for (float dy = -reach; dy <= reach; dy += reach * 0.5f)
            if (dx * dx + dy * dy <= reach * reach * 1.001f) onPlate.push_back(letter + engine::Vec2{dx, dy});
    // These colours are the baseline, so they must be read before the group is put on the board.
    for (const engine::Vec2& p : onPlate)
        clear.push_back(renderer->ReadPixel(p));
    PlayerData::CreateMasterTroop(board.GetPlayer(1), "a", 15, false, travel, 0);
    // Must stay the same 0.1 s that `walked` was worked out with, or the group will not be over
    // the letter when the pixels are read.
    world.StepSeconds(0.1f);
    float worst = 0.f;
    for (size_t i = 0; i < onPlate.size(); ++i)
    {
        const engine::Color now = renderer->ReadPixel(onPlate[i]);
        const engine::Color& was = clear[i];
        // Adds up the change in red, green and blue for a point and keeps the largest sum, so one
        // covered point is enough to fail. A change of 0.02 in each channel makes 0.06, which is
        // already over the limit.
        worst = std::max(worst, std::abs(was.r - now.r) + std::abs(was.g - now.g) + std::abs(was.b - now.b));
    }
    EXPECT_LT(worst, 0.05f) << "a group hides the lane letter";
}

TEST(MatchWiring, BestWordsShowOnlyPlayedWordsAndSayWhichScoreTheyShow)
{
    testing_support::HeadlessWorld world(56);
    ASSERT_TRUE(matchscreen_test::StartQuietMatch(world, OfflineMode::Fallback));
    // MICE with a score-up tile: +14 in play, 9 from its letters.
    UsedWordManager::Instance()->RegisterUsedWord(0, "MICE", 14, 9);
    GameUIManager* ui = GameUIManager::Instance();
    ui->DisconnectGame();
    ASSERT_TRUE(world.StepUntil([&] { return ui->currentScreen == "end_screen"; }, 900));
    // The best words are looked at four seconds into the end screen, not on its first frame.
    world.StepSeconds(4.f);
    const auto& c = ui->components;
    ASSERT_TRUE(Shown(c.bestWordsPanel));
    // The number of rows is fixed whatever was played. It is asserted first because the rows are
    // then read by index.
    ASSERT_EQ(c.playerBestWords.size(), 3u);
    EXPECT_TRUE(Shown(c.playerBestWords[0].panel));
    EXPECT_EQ(c.playerBestWords[0].word->text(), "MICE");
    EXPECT_EQ(c.playerBestWords[0].score->text(), "9");
    for (size_t i = 1; i < 3; ++i)
        EXPECT_FALSE(Shown(c.playerBestWords[i].panel)) << "an empty row " << i;
    // No word was registered for the opponent, so none of its rows may show, not even a blank one.
    for (const auto& slot : c.enemyBestWords)
        EXPECT_FALSE(Shown(slot.panel));
    // The note is looked up by its object's name, so renaming it in the screen layout breaks this
    // test.
    engine::Transform* note = c.bestWordsPanel->transform().Find("ScoreNote");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->gameObject().activeInHierarchy());
    EXPECT_EQ(note->gameObject().GetComponent<engine::ui::Text>()->text(), kBestWordsScoreNote);
}

/// Frames at whose end Escape was still unused: the window quits the game on those.
struct EscapeLeftOver
{
    explicit EscapeLeftOver(engine::Engine& e) : engine(e)
    {
        // The handler keeps a pointer to this object, which must therefore stay where it was made.
        // The destructor takes the handler off again, so declare this after the world, to be
        // destroyed before the engine it refers to.
        id = e.frameEnded.Add(
            [this]
            {
                if (engine::Input::Of(engine).escapePressedUnconsumed()) ++count;
            });
    }
    ~EscapeLeftOver() { engine.frameEnded.Remove(id); }
    engine::Engine& engine;
    uint32_t id = 0;
    int count = 0;
};

void PressEscape(testing_support::HeadlessWorld& world)
{
    // Press and release each get a frame of their own, so two calls in a row are seen as two
    // separate presses. Each call moves the world on by two frames.
    engine::Input& in = engine::Input::Of(world.engine());
    in.KeyDown(engine::Key::Escape);
    world.Step();
    in.KeyUp(engine::Key::Escape);
    world.Step();
}

TEST(MatchWiring, EscapeInTheCountdownPausesInsteadOfQuitting)
{
    testing_support::HeadlessWorld world(48);
    // Made before the input, as the window's handler is, so it sees Escape before
    // the input forgets it at the frame's end.
    EscapeLeftOver leftOver(world.engine());
    // Shows that the counter works before the zeros below are relied on. The count is 1 although
    // two frames pass, because only the press counts and not the release.
    PressEscape(world);
    ASSERT_EQ(leftOver.count, 1) << "with no match loaded Escape is left to the window";
    leftOver.count = 0;
    engine::SoundManager::Install(world.engine(), false);
    MatchLaunch& launch = MatchLaunch::Of(world.engine());
    launch.dictionary = SharedShippedDictionary(world.engine());
    launch.decorate = [](engine::Scene& s) { BuildMatchScreen(s); };
    StartOfflineMatch(world.engine(), OfflineMode::Arcade, 1);
    ASSERT_TRUE(world.StepUntil(
        [] { return GameManager::Instance() && GameManager::Instance()->CountdownRunning(); }));
    auto* ui = GameUIManager::Instance();
    ASSERT_NE(ui, nullptr);

    PressEscape(world);
    EXPECT_EQ(leftOver.count, 0) << "Escape in the countdown reached the window";
    EXPECT_TRUE(Shown(ui->components.pauseScreen));
    // Longer than a moment's delay, so a countdown that kept running behind the pause would have a
    // chance to start the match.
    world.StepSeconds(5.f);
    EXPECT_FALSE(GameManager::Instance()->isGameActive) << "the countdown waits while paused";
    PressEscape(world);
    EXPECT_FALSE(Shown(ui->components.pauseScreen));
    EXPECT_TRUE(world.StepUntil([] { return GameManager::Instance()->isGameActive; }, 600));
    EXPECT_EQ(leftOver.count, 0);
}

TEST(MatchWiring, EscapeWithQuitOpenAnswersNoAndKeepsThePause)
{
    testing_support::HeadlessWorld world(49);
    EscapeLeftOver leftOver(world.engine());
    ASSERT_TRUE(matchscreen_test::StartQuietMatch(world, OfflineMode::Arcade));
    auto* ui = GameUIManager::Instance();
    PressEscape(world);
    ASSERT_TRUE(Shown(ui->components.pauseScreen));
    ui->OnClickDisconnectGame();
    world.Step();
    DialogPanel* dialog = DialogPanel::Instance();
    ASSERT_TRUE(dialog && dialog->isShown());

    // With the dialog over the pause screen, a single Escape must close the dialog alone. If both
    // reacted to the same press, the match would run on.
    PressEscape(world);
    EXPECT_FALSE(dialog->isShown());
    EXPECT_TRUE(Shown(ui->components.pauseScreen)) << "the match stays paused behind the question";
    // The pause screen being visible does not prove that the match is stopped, so the time scale
    // is checked too.
    EXPECT_EQ(engine::Time::timeScale(), 0.f);
    EXPECT_EQ(leftOver.count, 0);

    // Quitting from a pause closed behind the dialog does not reopen it over the end.
    ui->OnClickDisconnectGame();
    world.Step();
    // Closes the pause while the question is still open, so that the answer is given with the
    // match no longer paused.
    ui->TogglePause();
    dialog->primaryButton->Press();
    world.StepSeconds(1.5f);
    EXPECT_TRUE(GameManager::Instance()->matchEnded);
    EXPECT_FALSE(Shown(ui->components.pauseScreen));
}

TEST(MatchWiring, EscapeAfterTheMatchLeadsToTheMenuInsteadOfQuitting)
{
    testing_support::HeadlessWorld world(57);
    bool menuBuilt = false;
    // The menu is replaced by a scene that only sets a flag, so reaching it can be seen without
    // building the real one. It is registered before the match, ready for when the end screen asks
    // for it.
    world.engine().scenes().Register(MatchKeys::MenuScene, [&](engine::Scene&) { menuBuilt = true; });
    EscapeLeftOver leftOver(world.engine());
    ASSERT_TRUE(matchscreen_test::StartQuietMatch(world, OfflineMode::Fallback));
    GameUIManager* ui = GameUIManager::Instance();
    ui->DisconnectGame();
    ASSERT_TRUE(world.StepUntil([] { return GameManager::Instance()->matchEnded; }, 300));
    // Makes sure the first Escape falls in the gap between the match's end and its end screen.
    // Past that gap the same press would rightly lead to the menu.
    ASSERT_NE(ui->currentScreen, "end_screen") << "the end screen waits a moment after the match";

    PressEscape(world);
    EXPECT_EQ(leftOver.count, 0) << "Escape before the end screen reached the window";
    EXPECT_FALSE(menuBuilt) << "Escape before the end screen skipped it";

    ASSERT_TRUE(world.StepUntil([&] { return ui->currentScreen == "end_screen"; }, 900));
    WordsPage* words = WordsPage::Instance();
    ASSERT_NE(words, nullptr);
    words->Open();
    // The page is on top, so it takes this press. The next one, with the page closed, is the one
    // that leaves the match.
    PressEscape(world);
    EXPECT_FALSE(words->IsOpen()) << "Escape over the Words page goes back to the end screen";
    EXPECT_FALSE(menuBuilt) << "Escape over the Words page left the match";
    PressEscape(world);
    EXPECT_EQ(leftOver.count, 0) << "Escape on the end screen reached the window";
    world.Step();
    EXPECT_TRUE(menuBuilt) << "Escape on the end screen is its Menu button";
}

TEST(MatchWiring, TheFirstDealGetsItsWholeTimeAfterTheCountdown)
{
    testing_support::HeadlessWorld world(50);
    ASSERT_TRUE(matchscreen_test::StartQuietMatch(world, OfflineMode::Arcade));
    GameController* gc = GameController::Instance();
    // A copy and not a reference, because the controller's own list changes with the next deal and
    // would then be compared with itself.
    const std::vector<AlphabetScore> first = gc->currentLetterList;
    const float deal = gc->m_timeBeforeTileReshuffle;
    // The two looks lie one second either side of the deal's end: for a deal of 20 seconds, at 19
    // and at 21. A timer that had started during the countdown would already have changed the
    // letters at the first.
    world.StepSeconds(deal - 1.f);
    EXPECT_EQ(gc->currentLetterList, first) << "the countdown ate part of the first deal";
    world.StepSeconds(2.f);
    EXPECT_NE(gc->currentLetterList, first);
}

} // namespace

// Story comics turned on without the canvas that shows them is a fault of whoever
// set up the launch (the story area hands both in together): a debug build stops in
// the builder, a release one says so and starts the match without the comic.
namespace
{

void StartStoryMatchWithComicsButNoCanvas(testing_support::HeadlessWorld& world)
{
    using namespace lexiclaw;
    engine::SoundManager::Install(world.engine(), false);
    MatchLaunch& launch = MatchLaunch::Of(world.engine());
    launch.dictionary = SharedShippedDictionary(world.engine());
    launch.decorate = [](engine::Scene& s) { BuildMatchScreen(s); };
    // Comics are switched on and `storyCanvas` is left unset, which is the fault both tests below
    // are about.
    launch.storyComics = true;
    StartOfflineMatch(world.engine(), OfflineMode::Story, 1);
    // Runs until the manager exists, as the scene is built during these steps. In a debug build
    // the process stops in here and the wait does not return.
    world.StepUntil([] { return GameManager::Instance() != nullptr; }, 600);
}

} // namespace

#ifndef NDEBUG
TEST(MatchWiringDeathTest, StoryComicsWithoutTheirCanvasStopADebugBuild)
{
    // In this style the death test starts the test program afresh for the child process instead of
    // only forking it, which is the dependable way when other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The world is made inside the statement, so it exists only in the child that is meant to die.
    // The text is a regular expression: the parentheses are escaped to be taken literally, and the
    // line number is left open so that edits to the builder do not break the match.
    EXPECT_DEATH(
        {
            testing_support::HeadlessWorld world;
            StartStoryMatchWithComicsButNoCanvas(world);
        },
        "story comics are on but no story canvas was handed in \\(launch.storyCanvas\\) failed at "
        ".*MatchScene.cpp:[0-9]+");
}
#else
TEST(MatchWiring, StoryComicsWithoutTheirCanvasAreLoggedAndTheMatchStillStarts)
{
    testing_support::HeadlessWorld world;
    StartStoryMatchWithComicsButNoCanvas(world);
    EXPECT_TRUE(world.log().Contains("story comics are on but no story canvas was handed in"));
    // The log entry alone would also be there if the builder had given up. The manager's presence
    // shows that the scene was still built.
    EXPECT_NE(lexiclaw::GameManager::Instance(), nullptr);
}
#endif
