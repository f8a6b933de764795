/*
 * Plays words and items for a seat run by the computer. GetNewWordList loads the difficulty,
 * collects words for the dealt letters, at once or through the Gather coroutine, and arms
 * playNextWordAt. Update compares that timer and useNextPowerupAt with the clock, where -1 means
 * not armed. SelectAndPlayWord picks from the shared wordList within the numWordsToPlay budget,
 * and OnWordSelected sets the next time and either hands the word to the word submission, for the
 * human seat, or creates a troop directly.
 */
#include "game/match/AIPlayer.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "game/battle/BattleBoard.h"
#include "game/battle/PlayerData.h"
#include "game/battle/Troop.h"
#include "game/battle/TroopMaster.h"
#include "game/match/AIDifficultyTable.h"
#include "game/match/GameManager.h"
#include "game/match/WordSubmission.h"
#include "game/word/GameController.h"
#include "game/word/JumbleSolver.h"
#include "game/word/LevelDataController.h"
#include "game/word/MatchSettingKeys.h"
#include "game/word/StringTools.h"

#include <algorithm>
#include <cmath>

namespace lexiclaw
{

namespace
{

float Now()
{
    return engine::Time::time();
}
engine::Random& Rng()
{
    return engine::Random::Default();
}

} // namespace

// Drops words and timers from an earlier run, so no word is played until GetNewWordList arms the
// timer again. A difficulty table assigned beforehand is kept.
void AIPlayer::OnEnable()
{
    wordList.clear();
    playNextWordAt = -1.f;
    useNextPowerupAt = -1.f;
    m_gatherRunning = false;
    if (!XPComponent) XPComponent = AIDifficultyTable::Instance();
}

void AIPlayer::OnDisable()
{
    m_gatherRunning = false;
}

PlayerData* AIPlayer::OwnPlayer() const
{
    return gameObject().GetComponent<PlayerData>();
}

int AIPlayer::PlayerNumber() const
{
    const PlayerData* p = OwnPlayer();
    // Without player data the seat follows from the flag: 0 when it drives the human seat,
    // otherwise 1.
    return p ? p->playerID : (drivesHumanSeat ? 0 : 1);
}

bool AIPlayer::IsOffline() const
{
    GameController* gc = GameController::Instance();
    // A missing controller counts as not offline, which keeps Update idle unless this player
    // drives the human seat.
    return gc && gc->room().IsOffline();
}

std::string AIPlayer::LevelId() const
{
    const GameController* gc = GameController::Instance();
    auto level = gc ? gc->CurrentLevel() : nullptr;
    return level && level->levelData ? level->levelData->id() : std::string();
}

// Adds up the scores of the single-letter tiles, ignoring case; a character without such a tile
// adds nothing. With C at 3 and A and T at 1, "cat" gives 5. Without a controller each character
// counts 1.
int AIPlayer::ScoreOf(const std::string& word)
{
    const GameController* gc = GameController::Instance();
    if (!gc) return int(word.size());
    int score = 0;
    for (char c : word)
    {
        const char lc = StringTools::ToLower(std::string(1, c))[0];
        for (const auto& a : gc->alphabetFull)
            if (a.letter.size() == 1 && StringTools::ToLower(a.letter)[0] == lc) score += a.score;
    }
    return score;
}

// ---------------------------------------------------------------- difficulty

void AIPlayer::UseDifficultySetting(int level)
{
    const AIDifficultyTable* t = XPComponent ? XPComponent.Get() : AIDifficultyTable::Instance();
    if (!t)
    {
        // The same -1 that Lookup returns for an unknown list. As the maximum word length it makes
        // maxLetters negative in GetNewWordList, which then gathers nothing.
        currSettings = AILevelsSettings{-1, -1, -1, -1.f, -1.f};
        return;
    }
    currSettings.minWordLettersToPlay = int(t->Lookup(AIDifficultyTable::WordLetterCount_Min, level));
    currSettings.maxWordLettersToPlay = int(t->Lookup(AIDifficultyTable::WordLetterCount_Max, level));
    currSettings.numWordsToPlay = int(t->Lookup(AIDifficultyTable::MaxWordsPerSet, level));
    currSettings.minTimeBetweenWords = t->Lookup(AIDifficultyTable::WordPlayFrequence_Min, level);
    currSettings.maxTimeBetweenWords = t->Lookup(AIDifficultyTable::WordPlayFrequence_Max, level);
}

void AIPlayer::UseCustomSetting(const AILevelsSettings& settings)
{
    currSettings = settings;
}

// ---------------------------------------------------------------- a new letter set

void AIPlayer::GetNewWordList(const std::vector<AlphabetScore>& letters)
{
    wordList.clear();
    // Online it only ever plays this device's own seat (the terminal's online match).
    if (!IsOffline() && !drivesHumanSeat) return;
    GameController* gc = GameController::Instance();
    if (!gc) return;
    // The stored difficulty starts at 0 and the table's levels at 1, so setting 0 reads the first
    // entry of each list.
    UseDifficultySetting((difficultyOverride ? *difficultyOverride : gc->m_aiDifficulty) + 1);

    std::string letterString;
    for (const auto& l : letters)
        letterString += l.letter;
    // The smaller of the room's limit and the difficulty's applies: 7 and 5 give 5. A room value
    // of 0 or less means no limit, and 20 takes its place, so a difficulty maximum of 25 gives 20.
    int maxLetters = std::min(gc->room().GetInt(RoomKeys::MaxLettersUsed), currSettings.maxWordLettersToPlay);
    if (gc->room().GetInt(RoomKeys::MaxLettersUsed) <= 0)
        maxLetters = std::min(20, currSettings.maxWordLettersToPlay);

    JumbleSolver* solver = JumbleSolver::Instance();
    if (ai_ver2)
    {
        // A gather still running writes into the same wordList, so it has to stop first or words
        // for the old letters would mix with the new ones.
        if (m_gatherRunning) StopRoutine(m_gathering);
        m_gatherRunning = false;
        // The full budget applies while the list is still growing; Gather trims it once the list
        // is complete.
        numWordsToPlay = currSettings.numWordsToPlay;
        if (solver && maxLetters >= 0)
        {
            // Raised before the start, so a routine that finished within that call would still
            // leave the flag false.
            m_gatherRunning = true;
            m_gathering = StartRoutine(Gather(this, letterString, maxLetters));
        }
    }
    else
    {
        if (solver && maxLetters >= 0) wordList = solver->CreateAIWordList(letterString, maxLetters);
        KeepPlayableWords();
        // The budget stays one below the list size: 10 wanted with 4 words found becomes 3, and a
        // single word gives 0, so nothing is played.
        numWordsToPlay = std::min(currSettings.numWordsToPlay, int(wordList.size()) - 1);
    }

    const bool zombies = LevelId() == LevelIds::Zombies;
    playNextWordAt =
        Now() + (zombies ? Rng().Range(0.8f, 3.f)
                         : Rng().Range(currSettings.minTimeBetweenWords, currSettings.maxTimeBetweenWords));
}

// The letters are taken by value because the coroutine can outlive the caller's local string.
engine::Routine AIPlayer::Gather(AIPlayer* self, std::string letters, int maxLetters)
{
    JumbleSolver* solver = JumbleSolver::Instance();
    if (solver) co_await solver->FillEntireWordList(std::move(letters), maxLetters, self->wordList);
    self->m_gatherRunning = false;
    self->KeepPlayableWords();
    // The lanes follow the opponent's list alone, as in a match with a person on seat 0.
    if (self->submitValidWordList && !self->drivesHumanSeat) self->submitValidWordList(self->wordList);
    // Words may have been played during the gathering; each has already lowered the budget and
    // left the list, so this compares what remains of both.
    self->numWordsToPlay = std::min(self->numWordsToPlay, int(self->wordList.size()) - 1);
}

void AIPlayer::KeepPlayableWords()
{
    // Only the human seat's words are judged by the word submission, so only its list is filtered
    // by those rules beforehand.
    if (!drivesHumanSeat) return;
    const GameController* gc = GameController::Instance();
    const JumbleSolver* solver = JumbleSolver::Instance();
    if (!gc || !solver) return;
    std::erase_if(wordList,
                  [&](const std::string& w)
                  {
                      const int n = int(w.size());
                      if (!solver->IsAWord(w)) return true;
                      // Palindrome mode decides alone, without the length limits. Otherwise a
                      // use-all-tiles game drops words shorter than the tile count, and any other
                      // game drops those outside the range: with 3 to 7 letters allowed, words of
                      // 2 or 8 go.
                      if (gc->m_requirePalindromes)
                          return !WordSubmission::IsPalindrome(StringTools::ToUpper(w));
                      if (gc->m_requireUseAllTiles) return n < gc->m_totalNumTiles;
                      return n < gc->m_minLettersUsed || n > gc->m_maxLettersUsed;
                  });
}

// ---------------------------------------------------------------- each frame

void AIPlayer::Update()
{
    if (!IsOffline() && !drivesHumanSeat) return;
    if (PlayerNumber() == 0 && !drivesHumanSeat) return;
    const float now = Now();
    // The test against -1 is needed because an unarmed timer would otherwise look overdue.
    if (playNextWordAt != -1.f && playNextWordAt <= now) SelectAndPlayWord();
    if (itemSlots)
    {
        if (useNextPowerupAt == -1.f)
        {
            bool holds = false;
            if (holdsItem)
                holds = holdsItem();
            else
            {
                const auto slots = itemSlots();
                holds = std::any_of(slots.begin(), slots.end(), [](const auto& s) { return s.has_value(); });
            }
            // Drawn once, when the timer is unarmed and an item is held, not anew each frame. An
            // item noticed at 30 s with a draw of 4 is used in the first frame after 34 s.
            if (holds) useNextPowerupAt = now + Rng().Range(2.f, 10.f);
        }
        if (useNextPowerupAt != -1.f && useNextPowerupAt < now) UsePowerup();
    }
}

void AIPlayer::SelectAndPlayWord()
{
    // Only words spelled from the tiles on the board may be played: a list gathered
    // for an earlier deal (or a deal that changed while it was gathered) loses the rest.
    if (const GameController* gc = GameController::Instance())
    {
        std::string tiles;
        for (const auto& t : gc->currentLetterList)
            tiles += t.letter;
        tiles = StringTools::ToLower(StringTools::Alphabetize(tiles));
        std::erase_if(wordList, [&](const std::string& w)
                      { return !StringTools::IsSubset(StringTools::ToLower(w), tiles); });
    }
    if (numWordsToPlay <= 0 || wordList.empty())
    {
        // Out of words or budget: the timer stays off until the next letter set arms it.
        playNextWordAt = -1.f;
        return;
    }
    const int pick = Rng().Range(0, int(wordList.size()));
    if (LevelId() == LevelIds::Zombies)
    {
        // Only the first letter is played, with a score of 1. The word stays in the list and the
        // budget is not lowered, so neither runs down here.
        OnWordSelected(wordList[size_t(pick)].substr(0, 1), 1);
        return;
    }
    // Copied before the erase, which would leave a reference pointing at another word or past the
    // end.
    const std::string word = wordList[size_t(pick)];
    wordList.erase(wordList.begin() + pick);
    OnWordSelected(word, ScoreOf(word));
}

bool AIPlayer::IsPalindrome(const std::string& word) const
{
    if (LevelId() == LevelIds::ChapterDeath) return false;
    return WordSubmission::IsPalindrome(StringTools::ToUpper(word));
}

void AIPlayer::OnWordSelected(const std::string& word, int score)
{
    GameController* gc = GameController::Instance();
    const std::string levelId = LevelId();
    const bool zombies = levelId == LevelIds::Zombies;
    const int me = PlayerNumber();

    if (drivesHumanSeat && (me == 0 || !IsOffline()))
    {
        // The human seat plays by the human's rules: the tiles' scores and the bonus
        // for using them all, judged by the word submission.
        int full = score;
        // On 7 tiles, a 7-letter word scoring 12 is submitted with 12 plus the bonus as its full
        // score and a plain 12 beside it.
        if (gc && int(word.size()) == gc->m_totalNumTiles) full += GameController::m_scoreAllLettersBonus;
        playNextWordAt =
            Now() + Rng().Range(currSettings.minTimeBetweenWords, currSettings.maxTimeBetweenWords);
        --numWordsToPlay;
        if (onWordPlayed) onWordPlayed(me, StringTools::ToUpper(word), full);
        if (WordSubmission* ws = WordSubmission::Instance()) ws->OnWordSelected(word, full, score);
        return;
    }

    if (!zombies)
        if (WordSubmission* ws = WordSubmission::Instance())
            ws->LogPlayerPlayedWord(1, StringTools::ToUpper(word), score, score);
    bool palindrome = IsPalindrome(word);
    float travel = 0.f;
    // Zombie levels ignore the difficulty's pace and the word budget, and their letters never
    // count as palindromes.
    if (zombies)
    {
        travel = Rng().Range(0.f, 0.65f);
        playNextWordAt = Now() + Rng().Range(0.8f, 3.f);
        palindrome = false;
    }
    else
    {
        playNextWordAt =
            Now() + Rng().Range(currSettings.minTimeBetweenWords, currSettings.maxTimeBetweenWords);
        --numWordsToPlay;
    }
    // In arcade mode with a multiplier of 1.5, score 5 gives 7.5 and so 8 health, while score 3
    // gives 4.5 and so 4.
    double health = score;
    if (gc && gc->isPlayingArcadeMode) health *= Board().ArcadeEnemyTroopMultiplier();
    const int h = int(std::nearbyint(health)); // the default rounding mode takes halves to even
    const bool flag = palindrome && levelId != LevelIds::Palindromes && levelId != LevelIds::FishFlu;
    if (onWordPlayed) onWordPlayed(me, StringTools::ToUpper(word), h);
    PlayerData::CreateMasterTroop(OwnPlayer(), word, h, flag, travel, -1);
}

// ---------------------------------------------------------------- items

void AIPlayer::UsePowerup()
{
    // Disarmed before the checks, so whichever return is taken, Update draws a new delay as long
    // as an item is held.
    useNextPowerupAt = -1.f;
    const GameManager* gm = GameManager::Instance();
    if (!gm || !gm->isGameActive || !itemSlots) return;
    const auto slots = itemSlots();
    const auto first = std::find_if(slots.begin(), slots.end(), [](const auto& s) { return s.has_value(); });
    if (first == slots.end()) return;
    // Refers into the local copy of the slots, so it stays valid even if using the item empties
    // the real slot.
    const AIItem& item = **first;
    if (!item.use) return;

    BattleBoard& board = Board();
    // An even draw among the owner's crowds that still have a troop. With none it gives null, the
    // item stays unused and a later attempt can try again.
    const auto randomCrowdOf = [&](int owner) -> TroopMaster*
    {
        std::vector<TroopMaster*> mine;
        for (TroopMaster* t : board.AllTroops())
            if (t && t->ownerID == owner && t->myTroop) mine.push_back(t);
        return mine.empty() ? nullptr : mine[size_t(Rng().Range(0, int(mine.size())))];
    };
    // Board and lane items have no existing object to act on, so they get a temporary one. It is
    // destroyed after 5 seconds, and whatever an item attaches to it goes too.
    const auto dropped = [this]() -> engine::GameObject&
    {
        engine::GameObject* go = gameObject().scene().CreateObject("droppedItem");
        engine::Destroy(go, 5.f);
        return *go;
    };

    using T = AIItem::Target;
    using Team = AIItem::Team;
    // "Player" is the side this computer plays, whichever seat that is.
    const int me = PlayerNumber();
    // Seats are numbered 0 and 1, so this gives the other one.
    const int them = 1 - me;
    switch (item.targetType)
    {
    case T::TARGET_BOARD:
        item.use(dropped(), -1);
        return;
    case T::TARGET_LANE:
        // Drawing a crowd rather than a lane favours crowded lanes: with enemy crowds in lanes 1,
        // 1 and 4, lane 1 is hit two times in three.
        if (TroopMaster* t = randomCrowdOf(them)) item.use(dropped(), t->myLane);
        return;
    case T::TARGET_TROOP:
        if (item.targetTeam == Team::TEAM_ANY) return;
        if (TroopMaster* t = randomCrowdOf(item.targetTeam == Team::TEAM_PLAYER ? me : them))
            item.use(t->myTroop->gameObject(), -1);
        return;
    case T::TARGET_HOUSE:
        if (item.targetTeam == Team::TEAM_ANY) return;
        if (PlayerData* p = board.GetPlayer(item.targetTeam == Team::TEAM_PLAYER ? me : them))
            item.use(p->gameObject(), -1);
        return;
    }
}

} // namespace lexiclaw
