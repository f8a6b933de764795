/*
 * Keeps two separate records of played words: the rows shown for the current deal, and the
 * per-player and per-deal lists for the whole match. LogUsedWord fills the first and
 * RegisterUsedWord the second. Neither calls the other, so a word that belongs in both needs both
 * calls.
 */
#include "game/match/UsedWordManager.h"

#include "engine/core/GameObject.h"
#include "game/word/GameController.h"
#include "game/word/StringTools.h"

#include <algorithm>

namespace lexiclaw
{

int UsedWordManager::LocalPlayerNumber()
{
    GameController* gc = GameController::Instance();
    if (!gc) return 0;
    return gc->room().LocalSeat();
}

void UsedWordManager::LogUsedWord(const std::string& text, int score, int /*baseScore*/, int playerID,
                                  UsedWordType type)
{
    UsedWordMessage row;
    row.text = text;
    row.score = score;
    row.type = type;
    row.mine = playerID == LocalPlayerNumber();
    row.color = row.mine ? localPlayerColor : enemyPlayerColor;
    // The factory runs last so that it sees the finished row, colour included; the object it
    // returns is kept so that ClearUsedWordList can destroy it.
    if (engine::GameObject* panel = chatPanel.Get(); panel && rowFactory)
        row.panelGo = rowFactory(*panel, row);
    usedWordList.push_back(std::move(row));
}

void UsedWordManager::ClearUsedWordList()
{
    for (auto it = usedWordList.rbegin(); it != usedWordList.rend(); ++it)
        if (engine::GameObject* go = it->panelGo.Get()) engine::Destroy(go);
    usedWordList.clear();
}

int UsedWordManager::FindUsedWord(const std::string& word) const
{
    const std::string upper = StringTools::ToUpper(word);
    for (size_t i = 0; i < usedWordList.size(); ++i)
        if (StringTools::ToUpper(usedWordList[i].text) == upper) return int(i);
    return -1;
}

void UsedWordManager::RegisterUsedWord(int ownerId, const std::string& word, int score, int baseScore)
{
    (ownerId == 0 ? player1PlayedWords : player2PlayedWords).push_back({word, score, baseScore});
    // A word heard before this device saw its first deal still belongs to the match.
    if (deals.empty()) deals.emplace_back();
    deals.back().words.push_back({ownerId == 0 ? 0 : 1, word, baseScore});
}

void UsedWordManager::BeginDeal(std::string letters)
{
    // The same tiles again keep the record only while it has no words; after a word, they open a
    // second record.
    if (!deals.empty() && deals.back().letters == letters && deals.back().words.empty()) return;
    // A record without letters was opened by RegisterUsedWord before the first deal, so it takes
    // these tiles and keeps its words.
    if (!deals.empty() && deals.back().letters.empty())
    {
        deals.back().letters = std::move(letters);
        return;
    }
    deals.push_back({std::move(letters), {}});
}

int UsedWordManager::CompareScore(const WordScore& w1, const WordScore& w2)
{
    // Base scores 5 and 8 give 1 - 0 = 1, so the 5 ranks after the 8; equal scores give 0, which
    // byBase turns into false as std::sort requires.
    return (w2.baseScore > w1.baseScore) - (w2.baseScore < w1.baseScore);
}

void UsedWordManager::SortUsedWords()
{
    const auto byBase = [](const WordScore& a, const WordScore& b) { return CompareScore(a, b) < 0; };
    std::sort(player1PlayedWords.begin(), player1PlayedWords.end(), byBase);
    std::sort(player2PlayedWords.begin(), player2PlayedWords.end(), byBase);
}

void UsedWordManager::ClearUsedWords()
{
    player1PlayedWords.clear();
    player2PlayedWords.clear();
    deals.clear();
}

} // namespace lexiclaw
