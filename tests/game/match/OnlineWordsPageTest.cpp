// The end screen's Words page after an online match, on both phones: each lists
// the deals it saw, its own player's words as "You" and the other's as "Them", and
// leaves out of "Nobody found" what either of them played.
#include "tests/support/OnlineMatch.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Selectable.h"
#include "game/battle/BattleBoard.h"
#include "game/battle/PlayerData.h"
#include "game/match/GameUIManager.h"
#include "game/match/UsedWordManager.h"
#include "game/match/WordSubmission.h"
#include "game/match/ui/WordsPage.h"
#include "game/word/GameController.h"
#include "game/word/JumbleSolver.h"
#include "game/word/MatchSettingKeys.h"
#include "game/word/StringTools.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using namespace lexiclaw;
using testing_support::MatchDevice;
using testing_support::OnlinePair;

// Searches below `root`, each child before its own children, and returns the first button of that
// name or null. `root` itself is not tested. A child with the right name but no Button does not
// end the search; its children are still looked through.
engine::ui::Button* FindButton(engine::Transform& root, std::string_view name)
{
    for (engine::Transform* child : root.children())
    {
        if (child->gameObject().name() == name)
            if (auto* b = child->gameObject().GetComponent<engine::ui::Button>()) return b;
        if (auto* b = FindButton(*child, name)) return b;
    }
    return nullptr;
}

/// A word this device's tiles spell that the match accepts and nobody played yet.
std::string PlayableWord(const std::vector<std::string>& taken)
{
    // Reads the managers of the device whose frame it runs in, so call it from inside one. An
    // empty string means that a manager is missing or that no word fits.
    GameController* gc = GameController::Instance();
    JumbleSolver* js = JumbleSolver::Instance();
    if (!gc || !js) return {};
    std::string tiles;
    for (const auto& t : gc->currentLetterList)
        tiles += t.letter;
    for (const std::string& w : js->CreateAIWordList(StringTools::ToLower(tiles), 6))
    {
        // `taken` holds words in upper case, so the comparison and the result are in upper case
        // too, while the solver is given lower case.
        const std::string upper = StringTools::ToUpper(w);
        // Two letters at the least, even when the match allows fewer: a minimum of 1 gives 2, a
        // minimum of 3 stays 3.
        if (int(w.size()) >= std::max(2, gc->m_minLettersUsed) && js->IsAWord(w) &&
            std::find(taken.begin(), taken.end(), upper) == taken.end())
            return upper;
    }
    return {};
}

// Finds a word and plays it within one frame on `d`, so the tiles cannot be dealt anew in between.
// Returns the word in upper case, or an empty string with nothing played, which the caller has to
// check.
std::string PlayOn(MatchDevice& d, const std::vector<std::string>& taken)
{
    return OnlinePair::Read<std::string>(d,
                                         [&]
                                         {
                                             const std::string w = PlayableWord(taken);
                                             if (!w.empty())
                                                 WordSubmission::Instance()->OnWordSelected(
                                                     StringTools::ToLower(w), int(w.size()), int(w.size()));
                                             return w;
                                         });
}

// The page's contents copied out of the device's frame. With no page at all it keeps its defaults,
// so `opened` stays false.
struct PageSeen
{
    bool opened = false;
    std::vector<std::string> rows;
    std::vector<ReviewDeal> review;
};

/// Presses the end screen's Words button on `d` and reads the page it opens.
PageSeen OpenWords(MatchDevice& d)
{
    d.Run(
        []
        {
            // Each phone's own screen: the match manager's, as there is one per device.
            GameManager* gm = GameManager::Instance();
            auto* ui = gm ? dynamic_cast<GameUIManager*>(gm->components.uIManager.Get()) : nullptr;
            // Nothing is pressed without an end screen, and the test then fails on `opened`.
            if (!ui || !ui->components.endScreen) return;
            if (engine::ui::Button* b = FindButton(ui->components.endScreen->transform(), "Words"))
                b->Press();
        });
    // Gives the page two frames to open and fill before it is read. Only this device is stepped,
    // not the pair.
    d.world.Step(2);
    return OnlinePair::Read<PageSeen>(d,
                                      []
                                      {
                                          PageSeen s;
                                          if (WordsPage* p = WordsPage::Instance())
                                          {
                                              s.opened = p->IsOpen();
                                              s.rows = p->RowTexts();
                                              s.review = p->review();
                                          }
                                          return s;
                                      });
}

// Looks for the speaker directly followed by the word, up to the tag that closes it. Because of
// that closing tag a search for CAT does not match the row of CATS.
bool HasRow(const PageSeen& s, const std::string& who, const std::string& word)
{
    const std::string needle = who + "</b></color> <b>" + word + "</b>";
    return std::any_of(s.rows.begin(), s.rows.end(),
                       [&](const std::string& r) { return r.find(needle) != std::string::npos; });
}

} // namespace

// Plays two deals with one word from each side in both, ends the match and compares the Words
// pages of the two phones. No word is used twice, so each row can belong to only one player and
// one deal.
TEST(OnlineWordsPage, EachPhoneListsWhatItSawWithItsOwnWordsAsYours)
{
    OnlinePair pair({0.08, 0.04});
    ASSERT_TRUE(pair.StartMatch({{RoomKeys::TileRefresh, int32_t(4)}}));
    std::vector<std::string> played;
    // One word for each deal, in order, so the index is the number of the deal.
    std::vector<std::string> byA, byB;
    // Two deals, a word from each side in each; the second deal comes as the first
    // one's time runs out with nobody playing.
    for (int deal = 0; deal < 2; ++deal)
    {
        const std::string a = PlayOn(*pair.a, played);
        ASSERT_FALSE(a.empty());
        played.push_back(a);
        byA.push_back(a);
        // Long enough on this link for A's word to reach B before B plays, and the same again for
        // B's word below.
        pair.StepSeconds(0.6f);
        const std::string b = PlayOn(*pair.b, played);
        ASSERT_FALSE(b.empty());
        played.push_back(b);
        byB.push_back(b);
        pair.StepSeconds(0.6f);
        // Only the first deal is waited out. After the second the match is ended at once, so that
        // no third deal joins the two the pages are checked for.
        if (deal == 0)
        {
            const auto dealsOn = [](MatchDevice& d)
            { return OnlinePair::Read<size_t>(d, [] { return UsedWordManager::Instance()->deals.size(); }); };
            // Both phones must have the new deal before anyone plays, or a word could be made from
            // the old tiles on one of them.
            ASSERT_TRUE(
                pair.StepUntil([&] { return dealsOn(*pair.a) == 2 && dealsOn(*pair.b) == 2; }, 60 * 10));
            pair.StepSeconds(0.5f);
        }
    }
    pair.a->Run([] { Board().GetPlayer(0)->InflictDamage(Board().GetPlayer(1), 500); });
    // The Words button is on the end screen, which the far phone reaches later.
    ASSERT_TRUE(pair.StepUntil(
        [&]
        {
            const auto onEnd = [](MatchDevice& d)
            {
                return OnlinePair::Read<bool>(d,
                                              []
                                              {
                                                  GameManager* gm = GameManager::Instance();
                                                  const GameUIManagerBase* ui =
                                                      gm ? gm->components.uIManager.Get() : nullptr;
                                                  return ui && ui->currentScreen == "end_screen";
                                              });
            };
            return onEnd(*pair.a) && onEnd(*pair.b);
        },
        60 * 10));

    const PageSeen onB = OpenWords(*pair.b);
    const PageSeen onA = OpenWords(*pair.a);
    ASSERT_TRUE(onA.opened);
    ASSERT_TRUE(onB.opened);
    for (const std::string& w : byA)
    {
        EXPECT_TRUE(HasRow(onA, "You", w)) << w;
        EXPECT_TRUE(HasRow(onB, "Them", w)) << w;
    }
    for (const std::string& w : byB)
    {
        EXPECT_TRUE(HasRow(onB, "You", w)) << w;
        EXPECT_TRUE(HasRow(onA, "Them", w)) << w;
    }
    // Both saw the same two deals, each word under the deal it was played in.
    for (const PageSeen* s : {&onA, &onB})
    {
        // Checked first because the loop below indexes both deals.
        ASSERT_EQ(s->review.size(), 2u);
        for (size_t d = 0; d < 2; ++d)
        {
            std::vector<std::string> words;
            for (const ReviewWord& w : s->review[d].played)
                words.push_back(w.word);
            // Both lists are sorted, as the order within a deal is not what is tested.
            std::sort(words.begin(), words.end());
            std::vector<std::string> want = {byA[d], byB[d]};
            std::sort(want.begin(), want.end());
            EXPECT_EQ(words, want) << "deal " << d + 1;
            // Compared with all four played words, whichever deal they came from and whoever
            // played them.
            for (const ReviewWord& m : s->review[d].missed)
                EXPECT_EQ(std::count(played.begin(), played.end(), m.word), 0) << m.word;
        }
    }
    // The tiles must match as well as the words, deal by deal.
    EXPECT_EQ(onA.review[0].letters, onB.review[0].letters);
    EXPECT_EQ(onA.review[1].letters, onB.review[1].letters);
}
