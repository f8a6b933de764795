// The end screen's Words page as a player reaches it: a match on the real match
// screen, words played through the word submission, the end screen's "Words" button.
#include "game/match/ui/WordsPage.h"
#include "engine/core/GameObject.h"
#include "engine/ui/ScrollList.h"
#include "engine/ui/Selectable.h"
#include "game/match/GameManager.h"
#include "game/match/GameNetworkManager.h"
#include "game/match/GameUIManager.h"
#include "game/match/UsedWordManager.h"
#include "game/match/WordDefinitions.h"
#include "game/match/WordSubmission.h"
#include "game/word/GameController.h"
#include "game/word/StringTools.h"
#include "tests/game/match/QuietMatch.h"
#include "tests/support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using namespace lexiclaw;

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

bool AnyRowHas(const std::vector<std::string>& rows, const std::string& a, const std::string& b = "")
{
    return std::any_of(rows.begin(), rows.end(),
                       [&](const std::string& r)
                       { return r.find(a) != std::string::npos && r.find(b) != std::string::npos; });
}

TEST(WordsPage, ListsEveryDealsWordsWithMeaningsAndWhatNobodyFound)
{
    testing_support::HeadlessWorld world(31);
    ASSERT_TRUE(matchscreen_test::StartQuietMatch(world, OfflineMode::Arcade));
    world.Step(2);
    GameController* gc = GameController::Instance();
    UsedWordManager* used = UsedWordManager::Instance();
    ASSERT_EQ(used->deals.size(), 1u) << "the first deal is recorded as it is dealt";
    std::string tiles;
    for (const auto& t : gc->currentLetterList)
        tiles += StringTools::ToLower(t.letter);
    EXPECT_EQ(used->deals[0].letters, tiles);

    // The player plays the best word of the deal through the real submission; the
    // opponent's word arrives as its log call does.
    const std::vector<ReviewDeal> before = BuildCurrentWordsReview();
    ASSERT_FALSE(before[0].missed.empty());
    const std::string best = before[0].missed[0].word;
    WordSubmission::Instance()->OnWordSelected(best, 10, 10);
    world.Step(2);
    ASSERT_EQ(used->deals[0].words.size(), 1u);
    // Three more deals make the list longer than the page.
    for (int deal = 0; deal < 3; ++deal)
    {
        gc->SetNewLettersOnServer(nullptr);
        world.Step(3);
    }
    GameNetworkManager::Instance()->RPC_LogPlayerPlayedWord(1, "TOASTED", 7, 7);
    ASSERT_EQ(used->deals.size(), 4u);

    GameManager::Instance()->EndGame(Winner::FirstPlayer);
    world.StepSeconds(1.5f);
    GameUIManager* ui = GameUIManager::Instance();
    ASSERT_TRUE(ui->components.endScreen->activeInHierarchy());
    engine::ui::Button* open = FindButton(ui->components.endScreen->transform(), "Words");
    ASSERT_NE(open, nullptr) << "the end screen has a Words button";
    EXPECT_TRUE(open->gameObject().activeInHierarchy());
    WordsPage* page = WordsPage::Instance();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->IsOpen());
    open->Press();
    world.Step(2);
    ASSERT_TRUE(page->IsOpen());

    const std::vector<std::string> rows = page->RowTexts();
    for (int d = 1; d <= 4; ++d)
        EXPECT_TRUE(AnyRowHas(rows, "Deal " + std::to_string(d))) << d;
    const std::string gloss(WordDefinitions::Shipped()->Find(best));
    EXPECT_TRUE(
        AnyRowHas(rows, "You</b></color> <b>" + best + "</b>", gloss.empty() ? "no definition" : gloss));
    EXPECT_TRUE(AnyRowHas(rows, "Them</b></color> <b>TOASTED</b>",
                          std::string(WordDefinitions::Shipped()->Find("TOASTED"))));
    EXPECT_TRUE(AnyRowHas(rows, "Nobody found:"));
    // The played word is no longer among the first deal's missed words.
    for (const ReviewWord& w : page->review()[0].missed)
        EXPECT_NE(w.word, best);
    for (const ReviewDeal& d : page->review())
        EXPECT_LE(d.missed.size(), size_t(kMissedWordsPerDeal));

    // It scrolls, and Back returns to the end screen.
    engine::ui::ScrollList* list = page->list.Get();
    ASSERT_NE(list, nullptr);
    EXPECT_GT(list->ScrollRange().y, 0.f) << "four deals are longer than the page";
    list->ScrollBy({0.f, 400.f});
    world.Step();
    EXPECT_GT(list->normalizedPosition().y, 0.f);
    engine::ui::Button* back = FindButton(page->gameObject().transform(), "Back");
    ASSERT_NE(back, nullptr);
    back->Press();
    world.Step();
    EXPECT_FALSE(page->IsOpen());
    EXPECT_TRUE(ui->components.endScreen->activeInHierarchy());

    // Opened again, it is built anew, not doubled.
    open->Press();
    world.Step(2);
    EXPECT_EQ(page->RowTexts().size(), rows.size());
}

} // namespace
