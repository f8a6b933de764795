// The word lists are ready before a match deals: the real match scene with its
// match screen, started as the window starts it, deals its first tiles from the
// dealing lists (never the numbered fallback lists), and the lists were read and
// built off the main thread while the scene's load waited for them.
#include "engine/audio/SoundManager.h"
#include "game/match/GameManager.h"
#include "game/match/MatchScene.h"
#include "game/match/ui/MatchScreenLayout.h"
#include "game/word/GameController.h"
#include "game/word/JumbleSolver.h"
#include "game/word/StringTools.h"
#include "game/word/WordListLoader.h"
#include "tests/support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{

using namespace lexiclaw;

std::string SortedLetters(const std::vector<AlphabetScore>& tiles)
{
    std::string s;
    for (const auto& t : tiles)
        s += StringTools::ToLower(t.letter);
    return StringTools::Alphabetize(s);
}

// Whether some dealing-list word of that length has exactly these letters.
bool IsDealingWord(const WordDictionary& dict, const std::string& sortedLetters)
{
    const size_t n = sortedLetters.size();
    if (n >= size_t(lengthOfNumberedWords)) return false;
    for (const WordsByLength* lists : {&dict.normalAnagrams, &dict.easyAnagrams})
        for (const auto& w : (*lists)[n])
            if (StringTools::Alphabetize(std::string(w)) == sortedLetters) return true;
    return false;
}

TEST(WordListsReady, FirstDealOfEveryOfflineModeComesFromTheDealingLists)
{
    for (OfflineMode mode : {OfflineMode::Arcade, OfflineMode::Fallback, OfflineMode::Story})
    {
        SCOPED_TRACE(int(mode));
        testing_support::HeadlessWorld world(7);
        engine::SoundManager::Install(world.engine(), false);
        // As the window's match scene is made: the match screen, no word lists handed in.
        MatchLaunch& launch = MatchLaunch::Of(world.engine());
        launch.decorate = [](engine::Scene& s) { BuildMatchScreen(s); };
        PreloadWordLists(world.engine(), /*holdMatchScene=*/true); // as the window does at launch
        StartOfflineMatch(world.engine(), mode, 1);
        // The scene's load waits for the lists' thread, which takes real time, not frames.
        ASSERT_TRUE(world.StepUntil(
            []
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return GameController::Instance() != nullptr;
            },
            20000));
        std::vector<AlphabetScore> firstDeal;
        ASSERT_TRUE(world.StepUntil(
            [&]
            {
                const GameController* gc = GameController::Instance();
                if (gc && firstDeal.empty()) firstDeal = gc->currentLetterList;
                const GameManager* gm = GameManager::Instance();
                return gm && gm->isGameActive;
            }));
        const JumbleSolver* solver = JumbleSolver::Instance();
        ASSERT_TRUE(solver && solver->IsDictionaryReady());
        ASSERT_FALSE(firstDeal.empty());
        EXPECT_TRUE(IsDealingWord(*solver->dictionary(), SortedLetters(firstDeal)))
            << SortedLetters(firstDeal);
        EXPECT_FALSE(world.log().Contains("Not happening"));
        // The scene was not built before the lists were there, so nothing waited on the main thread.
        EXPECT_FALSE(world.log().Contains("the word lists are not ready yet"));
        const auto load = WordListLoader::StartShipped(world.engine());
        ASSERT_TRUE(load->Ready());
        EXPECT_NE(load->builtOn(), std::this_thread::get_id());
    }
}

} // namespace
