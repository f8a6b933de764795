/*
 * Takes a word from the letter wheel, judges it, and either turns it into troops or refuses it
 * with a message, a sound and perhaps a loss of health. OnWordSelected is the centre: it checks
 * that a match is running, that the connection is up, that the word is new, and last the
 * dictionary together with the match's rule. An accepted word is recorded for the level, the
 * used-word list, the room and the player's statistics. Words are compared in upper case against
 * the used list and in lower case against the dictionary, so both forms are carried through.
 */
#include "game/match/WordSubmission.h"

#include "engine/audio/SoundManager.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Tween.h"
#include "game/battle/BattleBoard.h"
#include "game/battle/BattleNet.h"
#include "game/battle/MatchKeys.h"
#include "game/battle/PlayerData.h"
#include "game/match/GameManager.h"
#include "game/match/GameNetworkManager.h"
#include "game/match/GameUIManagerBase.h"
#include "game/match/UsedWordManager.h"
#include "game/profile/PlayerLocalData.h"
#include "game/word/GameController.h"
#include "game/word/JumbleSolver.h"
#include "game/word/LetterWheel.h"
#include "game/word/LevelDataController.h"
#include "game/word/MatchSettingKeys.h"
#include "game/word/SelectedLetters.h"
#include "game/word/StringTools.h"

#include <algorithm>

namespace lexiclaw
{

namespace
{

void PlayCue(const std::string& cue)
{
    if (engine::Engine* e = engine::Engine::Current()) engine::SoundManager::Of(*e).Play(cue);
}

GameUIManagerBase* MatchScreen()
{
    const GameManager* gm = GameManager::Instance();
    return gm ? gm->components.uIManager.Get() : nullptr;
}

} // namespace

void WordSubmission::ConnectWheel(LetterWheel& wheel)
{
    // The handlers test this reference before every call, so an event that finds it empty does
    // nothing. Connect a wheel once, since each call adds another pair of handlers.
    engine::Ref<WordSubmission> self(this);
    wheel.OnWordSelected.Add(
        [self](const std::string& word, int score, int baseScore)
        {
            if (self) self->OnWordSelected(word, score, baseScore);
        });
    wheel.OnSelectedLettersUpdated.Add(
        [self](const std::string& letters, int score)
        {
            if (self) self->OnSelectedLettersUpdated(letters, score);
        });
}

void WordSubmission::OnSelectedLettersUpdated(const std::string& letters, int score)
{
    SelectedLetters* panel = selectedLetters.Get();
    if (!panel) return;
    const GameController* gc = GameController::Instance();
    auto level = gc ? gc->CurrentLevel() : nullptr;
    // White stands in when there is no controller, level or pack to take a colour from.
    const engine::Color color = level && level->packInfo ? level->packInfo->color : engine::Color::White();
    panel->SetSelectedLetters(letters, color, score);
}

std::string WordSubmission::Reverse(const std::string& s)
{
    return std::string(s.rbegin(), s.rend());
}

// Any one exemption opens palindromes at once; the story progress counts only for an ordinary
// single-player match.
bool WordSubmission::PalindromesOpen(bool singlePlayer, int lastCompletedLevel, bool requiresPalindrome,
                                     const std::string& levelId)
{
    if (!singlePlayer || requiresPalindrome || levelId == LevelIds::Palindromes) return true;
    return lastCompletedLevel >= GameController::SIPAPISLEVEL;
}

// The progress gate applies only in single player; otherwise, or with no GameController, the plain
// comparison decides. Both sides come from the same string, so the caller must pass one letter
// case throughout: "Level" fails where "LEVEL" passes.
bool WordSubmission::IsPalindrome(const std::string& word)
{
    const GameController* gc = GameController::Instance();
    if (gc && gc->isPlayingSinglePlayer)
    {
        const LevelDataController* ldc = LevelDataController::Instance();
        auto level = gc->CurrentLevel();
        const std::string levelId = level && level->levelData ? level->levelData->id() : std::string();
        // Without a LevelDataController the progress counts as 0, as for a new player.
        if (!PalindromesOpen(true, ldc ? ldc->LastCompletedLevelNumber() : 0, gc->m_requirePalindromes,
                             levelId))
            return false;
    }
    return word == Reverse(word);
}

// Appends without looking for duplicates; OnWordSelected has already turned away words found in
// the used list. A null level is ignored, so a match without one still plays.
void WordSubmission::FoundExtraWord(ActiveLevel* level, const std::string& word)
{
    if (!level) return;
    level->levelSaveData.extraWords += 1;
    level->levelSaveData.foundWords.push_back(word);
}

// The two halves are independent: the time stamp is written to the room even when there is no
// network manager to pass the word on.
void WordSubmission::LogPlayerPlayedWord(int playerID, const std::string& word, int score, int baseScore)
{
    if (GameNetworkManager* nm = GameNetworkManager::Instance())
        nm->LogPlayerPlayedWord(playerID, word, score, baseScore);
    if (GameController* gc = GameController::Instance())
        gc->room().Set(
            {{std::string(MatchKeys::LastWordPlayAt) + std::to_string(playerID), float(gc->GameTime())}});
}

// Tests the rules in the same precedence as OnWordSelected, so the message names the rule that was
// applied there. It assumes that the word was refused and does not check that itself.
std::string WordSubmission::RefusalMessage(bool requiresPalindrome, bool requireAllTiles, bool inDictionary,
                                           int letters, int totalTiles, int minLetters, int maxLetters)
{
    // Every refusal says why: a word refused in silence looks like a fault of the game.
    if (requiresPalindrome) return inDictionary ? "Must be\na palindrome!" : kNotAWordMessage;
    // Length is named before the dictionary: five letters in a seven-tile deal give this message
    // whether or not they form a word.
    if (requireAllTiles && letters < totalTiles) return "You must use\nall the tiles!";
    if (!requireAllTiles && letters < minLetters)
        return "The minimum tile\nlength is " + std::to_string(minLetters) + "!";
    if (!requireAllTiles && letters > maxLetters)
        return "The maximum tile\nlength is " + std::to_string(maxLetters) + "!";
    // The length is in order by now, so only the dictionary can have refused the word.
    return kNotAWordMessage;
}

void WordSubmission::ShowRefusal(const std::string& reason)
{
    if (GameUIManagerBase* ui = MatchScreen(); ui && ui->HasMessagePanel() && !reason.empty())
        ui->ShowMessage(reason);
}

// Takes kFailurePenalty from the local player's own house, and only in a room that has
// HurtOnFailed set. The seat is worked out as in OnWordSelected: 0 for the master client or an
// offline game, otherwise 1.
void WordSubmission::Penalise(bool hurtOnFailed)
{
    if (!hurtOnFailed) return;
    const GameController* gc = GameController::Instance();
    if (!gc) return;
    const int me = (const_cast<GameController*>(gc)->room().IsMasterClient() ||
                    const_cast<GameController*>(gc)->room().IsOffline())
                       ? 0
                       : 1;
    if (PlayerData* house = Board().GetPlayer(me)) house->InflictDamage(house, kFailurePenalty);
}

void WordSubmission::OnWordSelected(const std::string& rawWord, int score, int baseScore)
{
    const std::string word = StringTools::ToLower(rawWord);
    GameController* gc = GameController::Instance();
    if (!gc || word.empty()) return;
    MatchRoom& room = gc->room();
    const int me = (room.IsMasterClient() || room.IsOffline()) ? 0 : 1;
    PlayerData* house = Board().GetPlayer(me);
    const GameManager* gm = GameManager::Instance();
    // Outside a running match the word is dropped without message, sound or penalty.
    if (!house || !gm || !gm->isGameActive) return;
    // Not a refusal of the word: it costs nothing and stays free to play once back.
    if (battle::OwnConnectionDown())
    {
        engine::Log::Info("[WordSubmission.OnWordSelected] '{}' not taken: the connection is being restored",
                          word);
        ShowRefusal(battle::kConnectionDownMessage);
        if (SelectedLetters* panel = selectedLetters.Get()) panel->SetWrong(/*shake=*/false);
        return;
    }

    const bool hurtOnFailed = room.GetBool(RoomKeys::HurtOnFailed);
    const std::string upper = StringTools::ToUpper(word);
    UsedWordManager* used = UsedWordManager::Instance();

    // This comes before the dictionary and rule checks, so a repeat gets its own message and
    // sound. It is still a failed try and can cost health.
    if (used)
        if (const int row = used->FindUsedWord(upper); row >= 0)
        {
            PlayCue("word-already-found");
            if (engine::GameObject* go = used->usedWordList[size_t(row)].panelGo.Get())
                engine::Tweens::PunchScale(go, {3.f, 3.f}, 1.f);
            ShowRefusal(kAlreadyPlayedMessage);
            if (SelectedLetters* panel = selectedLetters.Get()) panel->SetWrong(/*shake=*/false);
            Penalise(hurtOnFailed);
            return;
        }

    auto level = gc->CurrentLevel();
    const std::string levelId = level && level->levelData ? level->levelData->id() : std::string();
    // On the FishFlu level no word counts as a palindrome, whatever its letters.
    const bool palindrome = levelId == LevelIds::FishFlu ? false : IsPalindrome(upper);
    const JumbleSolver* solver = JumbleSolver::Instance();
    // Without a solver nothing counts as a word, so every new word is refused.
    const bool inDictionary = solver && solver->IsAWord(word);
    const int letters = int(word.size());
    bool ruleHolds;
    // Exactly one rule applies: palindromes only outranks all tiles, which outranks the length
    // limits. A palindrome match therefore ignores the minimum and maximum.
    if (gc->m_requirePalindromes)
        ruleHolds = palindrome;
    else if (gc->m_requireUseAllTiles)
        ruleHolds = letters >= gc->m_totalNumTiles;
    else
        ruleHolds = letters >= gc->m_minLettersUsed && letters <= gc->m_maxLettersUsed;

    if (inDictionary && ruleHolds)
    {
        FoundExtraWord(level.get(), word);
        if (SelectedLetters* panel = selectedLetters.Get()) panel->SetExtraWord();
        PlayCue("word-extra");
        if (letters == gc->m_totalNumTiles) gc->bUsedAllTilesForWord = true;
        // From here on a second try of the word is caught by the used-word check above. The entry
        // is in upper case because that check searches in upper case.
        if (used) used->LogUsedWord(upper, score, baseScore, me, UsedWordType::Default);
        LogPlayerPlayedWord(me, upper, score, baseScore);
        gc->OnFirstWordAccepted();
        PlayerData::CreateMasterTroop(house, word, score, palindrome, 0.f, -1);
        PlayerLocalData* profile = PlayerLocalData::Instance();
        // The record is kept on baseScore, while the troops above are made from score.
        if (profile) profile->Stats().TrackHighest(PlayerStats::Category::WordScore, baseScore, upper);
        // Using every tile earns the special cue and the statistic only from five letters up; a
        // full four-tile word still sets bUsedAllTilesForWord but plays a point cue.
        if (letters > 4 && letters == gc->m_totalNumTiles)
        {
            PlayCue("snd-use-all-tiles");
            if (profile) profile->Stats().Increment(PlayerStats::Category::UsedAllLetters);
        }
        else
        {
            // Point cues stop at 10, so a score of 14 plays "letter_point_10".
            PlayCue("letter_point_" + std::to_string(std::min(10, score)));
        }
        return;
    }

    ShowRefusal(RefusalMessage(gc->m_requirePalindromes, gc->m_requireUseAllTiles, inDictionary, letters,
                               gc->m_totalNumTiles, gc->m_minLettersUsed, gc->m_maxLettersUsed));
    if (SelectedLetters* panel = selectedLetters.Get()) panel->SetWrong();
    PlayCue("word-invalid");
    Penalise(hurtOnFailed);
}

} // namespace lexiclaw
