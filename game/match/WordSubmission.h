#pragma once
// WordSubmission: the judging of a word the local player spelled - the match
// controller's OnWordSelected and its rules, in order: already used in this deal,
// then dictionary and the match's rule (palindromes only, all tiles, or the length
// limits). An accepted word is logged (used-word list, both devices' played-word
// lists, "LastWordPlayAt" + player number) and becomes troops; a refused one
// shakes the selected-letters panel, may say why, and may cost 5 health.
//
// One per match scene, next to the GameController. The letter wheel's two events
// are connected with ConnectWheel; the computer playing player 0's seat calls
// OnWordSelected directly. Main thread only.
#include "engine/core/Object.h"
#include "engine/core/Singleton.h"

#include <string>

namespace lexiclaw
{

struct ActiveLevel;
class LetterWheel;
class SelectedLetters;

class WordSubmission : public engine::Singleton<WordSubmission>
{
  public:
    static constexpr int kFailurePenalty = 5;

    /// The panel above the wheel, when the match screen has one.
    engine::Ref<SelectedLetters> selectedLetters;

    /// Subscribes OnWordSelected and OnSelectedLettersUpdated to the wheel's events.
    void ConnectWheel(LetterWheel& wheel);

    void OnWordSelected(const std::string& word, int score, int baseScore);
    void OnSelectedLettersUpdated(const std::string& letters, int score);

    /// word == reverse, once palindromes are open in this match (PalindromesOpen).
    static bool IsPalindrome(const std::string& word);
    /// Whether palindromes count as palindromes. Single-player matches keep them
    /// ordinary words until story level 7 is completed, except in a match whose rule
    /// is palindromes only (or on the palindrome level itself): that is the level
    /// that teaches them, and it would otherwise accept no word at all.
    static bool PalindromesOpen(bool singlePlayer, int lastCompletedLevel, bool requiresPalindrome,
                                const std::string& levelId);
    static std::string Reverse(const std::string& s);
    /// Sends "RPC_LogPlayerPlayedWord" to all and stamps "LastWordPlayAt" + playerID.
    void LogPlayerPlayedWord(int playerID, const std::string& word, int score, int baseScore);
    /// Counts an extra word in the level's in-memory save record.
    static void FoundExtraWord(ActiveLevel* level, const std::string& word);

    static constexpr const char* kNotAWordMessage = "Not a word!";
    static constexpr const char* kAlreadyPlayedMessage = "Already played\nthis deal!";

    /// The reason shown for a refused word: the rule it breaks, else "Not a word!".
    static std::string RefusalMessage(bool requiresPalindrome, bool requireAllTiles, bool inDictionary,
                                      int letters, int totalTiles, int minLetters, int maxLetters);

  private:
    void Penalise(bool hurtOnFailed);
    static void ShowRefusal(const std::string& reason);
};

} // namespace lexiclaw
