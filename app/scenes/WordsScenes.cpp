// The end screen's Words page for screenshots and a look in a window:
//   "match-words"   a short match of four deals, words played by both sides, then
//                   the Words page open over the end screen
#include "app/AppScenes.h"
#include "app/scenes/ScriptedMatch.h"

#include "game/match/GameManager.h"
#include "game/match/GameNetworkManager.h"
#include "game/match/GameUIManager.h"
#include "game/match/WordSubmission.h"
#include "game/match/WordsReview.h"
#include "game/match/ui/WordsPage.h"
#include "game/word/GameController.h"

namespace
{

using namespace lexiclaw;

/// The player plays the deal's second-best word through the word judge, and the
/// opponent a shorter one, so the page shows both sides and what neither found.
void PlayTwoWords()
{
    const std::vector<ReviewDeal> review = BuildCurrentWordsReview();
    WordSubmission* judge = WordSubmission::Instance();
    GameNetworkManager* nm = GameNetworkManager::Instance();
    if (review.empty() || !judge || !nm) return;
    const std::vector<ReviewWord>& missed = review.back().missed;
    if (missed.size() > 1) judge->OnWordSelected(missed[1].word, missed[1].baseScore, missed[1].baseScore);
    if (missed.size() > 3)
        nm->RPC_LogPlayerPlayedWord(1, missed[3].word, missed[3].baseScore, missed[3].baseScore);
}

} // namespace

LEXICLAW_APP_SCENE("match-words", "the end screen's Words page after a four-deal match",
                   [](engine::Scene& s)
                   {
                       app::BuildScriptedMatch(s, OfflineMode::Fallback,
                                               [](uint64_t f)
                                               {
                                                   if (f == 10 || f == 30 || f == 50 || f == 70)
                                                       PlayTwoWords();
                                                   GameController* gc = GameController::Instance();
                                                   if ((f == 20 || f == 40 || f == 60) && gc)
                                                       gc->SetNewLettersOnServer(nullptr);
                                                   GameManager* gm = GameManager::Instance();
                                                   GameUIManager* ui = GameUIManager::Instance();
                                                   if (f == 80 && gm && ui)
                                                   {
                                                       ui->endDelay = 0.1f;
                                                       ui->bestWordsDelay = 0.2f;
                                                       gm->EndGame(Winner::FirstPlayer);
                                                   }
                                                   if (f == 140)
                                                       if (WordsPage* page = WordsPage::Instance())
                                                           page->Open();
                                               });
                   });
