// The prompts of a new player's first story match, on the real match screen: they
// come in order as the match gets there, each once, and a restart of the game
// does not bring them back.
#include "game/match/ui/FirstMatchHints.h"
#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/battle/BattleBoard.h"
#include "game/battle/PlayerData.h"
#include "game/battle/Troop.h"
#include "game/battle/TroopMaster.h"
#include "game/match/WordSubmission.h"
#include "game/profile/SaveStore.h"
#include "game/word/GameController.h"
#include "game/word/JumbleSolver.h"
#include "tests/game/match/QuietMatch.h"
#include "tests/support/HeadlessWorld.h"

#include <gtest/gtest.h>

using namespace lexiclaw;
using Hint = FirstMatchHints::Hint;

namespace
{

/// A run of the game on `dir`: the save store the game starts with, then a match.
struct GameRun
{
    GameRun(const std::filesystem::path& dir, OfflineMode mode) : world(5, dir)
    {
        world.Create("SaveStore")->AddComponent<SaveStore>();
        world.Step();
        started = matchscreen_test::StartQuietMatch(world, mode);
        world.Step(2);
        hints = world.scene().FindObjectOfType<FirstMatchHints>(true);
    }

    /// Plays a word of the current deal through the word judge, as the wheel does.
    bool PlayAWord()
    {
        GameController* gc = GameController::Instance();
        JumbleSolver* solver = JumbleSolver::Instance();
        WordSubmission* judge = WordSubmission::Instance();
        if (!gc || !solver || !judge) return false;
        std::string letters;
        for (const AlphabetScore& tile : gc->currentLetterList)
            letters += tile.letter;
        for (const std::string& w : solver->CreateAIWordList(letters, gc->m_maxLettersUsed))
            if (int(w.size()) >= std::max(2, gc->m_minLettersUsed))
            {
                judge->OnWordSelected(w, 5, 5);
                world.Step(3);
                return true;
            }
        return false;
    }

    std::string Text() const
    {
        return hints && hints->text.Get() ? hints->text.Get()->text() : std::string();
    }

    testing_support::HeadlessWorld world;
    bool started = false;
    FirstMatchHints* hints = nullptr;
};

/// Where the match screen draws a board point, in the canvas units of its prompts.
engine::Vec2 OnCanvas(engine::Vec2 board)
{
    using G = MatchScreenGeometry;
    return {board.x * G::kBoardZoom, board.y * G::kBoardZoom + G::kBoardCentreY};
}

} // namespace

TEST(FirstMatchHints, TheThreePromptsComeInTurnAndEachOnlyOnceEver)
{
    testing_support::TempDir dir;
    {
        GameRun run(dir.path(), OfflineMode::Story);
        ASSERT_TRUE(run.started);
        ASSERT_NE(run.hints, nullptr);
        EXPECT_TRUE(run.hints->Showing(Hint::Spell)) << "the first prompt is up as play begins";
        EXPECT_NE(run.Text().find("Drag across the tiles"), std::string::npos);
        EXPECT_TRUE(run.hints->card.Get()->activeInHierarchy());

        ASSERT_TRUE(run.PlayAWord());
        EXPECT_TRUE(run.hints->Showing(Hint::Lane)) << "after a word: its first letter picks the lane";
        EXPECT_NE(run.Text().find("first letter"), std::string::npos);
        // Its ring is on the crowd the word made, and walks with it.
        const Troop* crowd = nullptr;
        for (TroopMaster* t : Board().AllTroops())
            if (t->ownerID == 0) crowd = t->myTroop.Get();
        ASSERT_NE(crowd, nullptr);
        const engine::Vec2 start = crowd->transform().position();
        const float step = 0.3f;
        for (int i = 0; i < 2; ++i)
        {
            SCOPED_TRACE(i == 0 ? "as the prompt comes up" : "a moment later");
            const engine::Vec2 ring = engine::ui::RectOf(*run.hints->pointer.Get()).anchoredPosition;
            EXPECT_LT((ring - OnCanvas(crowd->transform().position())).Length(), 2.f);
            run.world.StepSeconds(step);
        }
        EXPECT_GT((crowd->transform().position() - start).Length(), 20.f) << "the crowd walked meanwhile";

        // The rest of the prompt's time (the crowd reaches the house soon after).
        run.world.StepSeconds(run.hints->showSeconds + 0.5f - 2.f * step);
        EXPECT_FALSE(run.hints->Showing(Hint::Lane));
        EXPECT_FALSE(run.hints->Seen(Hint::HouseHit)) << "not before a house is hurt";
        Board().GetPlayer(1)->RPC_Hit(4.f);
        run.world.Step(2);
        EXPECT_TRUE(run.hints->Showing(Hint::HouseHit));
        EXPECT_NE(run.Text().find("reach a house hurt it"), std::string::npos);
    }
    // The game starts again on the same save: none of them comes back.
    GameRun again(dir.path(), OfflineMode::Story);
    ASSERT_TRUE(again.started);
    ASSERT_NE(again.hints, nullptr);
    for (Hint h : {Hint::Spell, Hint::Lane, Hint::HouseHit})
        EXPECT_TRUE(again.hints->Seen(h));
    ASSERT_TRUE(again.PlayAWord());
    Board().GetPlayer(1)->RPC_Hit(4.f);
    again.world.Step(5);
    EXPECT_FALSE(again.hints->card.Get()->activeInHierarchy());
}

TEST(FirstMatchHints, OtherMatchesShowNoPrompt)
{
    for (OfflineMode mode : {OfflineMode::Arcade, OfflineMode::Fallback})
    {
        testing_support::TempDir dir;
        GameRun run(dir.path(), mode);
        ASSERT_TRUE(run.started);
        ASSERT_NE(run.hints, nullptr);
        run.world.Step(30);
        EXPECT_FALSE(run.hints->card.Get()->activeInHierarchy());
        EXPECT_FALSE(run.hints->Seen(Hint::Spell)) << "kept for the first story match";
    }
}
