/*
 * Submits words to a running offline match and checks what comes back: the sound cues, the message
 * on screen, the word lists, house health and the troops on the board. Each case sets the rules on
 * the game controller, sends a word through the submission code, lets a few frames pass and reads
 * the results. The cue tells the outcome: "word-extra" for an accepted word, "word-invalid" or
 * "word-already-found" for a refused one. The palindrome gate table, the ranking and the action
 * log are checked without a match.
 */
#include "tests/game/match/MatchTestSupport.h"

#include "game/battle/TroopMaster.h"
#include "game/word/MatchSettingKeys.h"

#include <gtest/gtest.h>

namespace match_test
{

namespace
{

/// A fallback match with the opponent idle and rules set for each case.
struct Judge : OfflineMatch
{
    // These limits let three to five letters through. With seven tiles in the deal, no word of
    // legal length uses them all, so a test about tiles has to lower the total itself.
    Judge()
    {
        gc->m_requirePalindromes = false;
        gc->m_requireUseAllTiles = false;
        gc->m_minLettersUsed = 3;
        gc->m_maxLettersUsed = 5;
        gc->m_totalNumTiles = 7;
        gc->isPlayingSinglePlayer = false;
    }
    /// Submits and lets the word's messages travel; returns the cues it caused.
    std::vector<std::string> Submit(const std::string& word, int score = 4, int base = 4)
    {
        // Marks the end of the cue list before submitting, so cues from earlier submissions in the
        // same match are not returned.
        const size_t from = CueCount();
        submit->OnWordSelected(word, score, base);
        world.Step(3);
        return CuesSince(from);
    }
    bool Has(const std::vector<std::string>& cues, const std::string& cue)
    {
        return std::find(cues.begin(), cues.end(), cue) != cues.end();
    }
    void SetHurtOnFailed(bool on) { gc->room().Set({{RoomKeys::HurtOnFailed, on}}); }
};

} // namespace

TEST(WordSubmission, AlreadyUsedIsCheckedFirstAndOnlyWithinOneDeal)
{
    Judge j;
    ASSERT_TRUE(j.started);
    PlayerData* me = j.House(0);
    const int full = me->GetPlayerHealth();

    EXPECT_TRUE(j.Has(j.Submit("house"), "word-extra"));
    ASSERT_EQ(j.used->usedWordList.size(), 1u);
    EXPECT_EQ(j.used->usedWordList[0].text, "HOUSE");

    // Refused as used, before the length rule would refuse it too.
    j.gc->m_maxLettersUsed = 3;
    // The odd casing shows that the lookup ignores case, since the list holds the word as "HOUSE".
    auto cues = j.Submit("HoUsE");
    EXPECT_TRUE(j.Has(cues, "word-already-found"));
    EXPECT_FALSE(j.Has(cues, "word-invalid"));
    EXPECT_EQ(j.Screen()->lastMessage, WordSubmission::kAlreadyPlayedMessage);
    EXPECT_EQ(me->GetPlayerHealth(), full);

    // The refusal above cost no health. With this room setting on, the same refusal takes the
    // penalty from the player's own house.
    j.SetHurtOnFailed(true);
    j.Submit("house");
    EXPECT_EQ(me->GetPlayerHealth(), full - WordSubmission::kFailurePenalty);

    // A new deal empties the list: the word is accepted again.
    j.gc->m_maxLettersUsed = 5;
    // The limit must be back at 5 by now, or the five-letter word would fail on length even with
    // an empty list.
    j.gc->UpdateLetters();
    EXPECT_TRUE(j.used->usedWordList.empty());
    EXPECT_TRUE(j.Has(j.Submit("house"), "word-extra"));
    // The player's log outlives the deal and keeps duplicates, so "house" stands in it twice while
    // the used list started afresh.
    EXPECT_EQ(j.used->player1PlayedWords.size(), 2u);
}

TEST(WordSubmission, RefusalsSayExactlyOneReason)
{
    struct Case
    {
        bool palindromes, allTiles;
        std::string word;
        std::string message;
    };
    // Each row holds the rules, the word and the one message expected. "zqxvb" is neither a word
    // nor a palindrome and must be refused as not a word, which fixes the order of those two
    // checks. "cat" is long enough but uses three of the seven tiles.
    const Case cases[] = {
        {false, false, "at", "The minimum tile\nlength is 3!"},
        {false, false, "planet", "The maximum tile\nlength is 5!"},
        {false, false, "zqxv", WordSubmission::kNotAWordMessage},
        {true, false, "house", "Must be\na palindrome!"},
        {true, false, "zqxvb", WordSubmission::kNotAWordMessage},
        {false, true, "cat", "You must use\nall the tiles!"},
    };
    Judge j;
    ASSERT_TRUE(j.started);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.word);
        j.gc->m_requirePalindromes = c.palindromes;
        j.gc->m_requireUseAllTiles = c.allTiles;
        // Cleared so that a message left by the previous row cannot satisfy this one.
        j.Screen()->lastMessage.clear();
        const auto cues = j.Submit(c.word);
        EXPECT_EQ(j.Screen()->lastMessage, c.message);
        EXPECT_TRUE(j.Has(cues, "word-invalid"));
        EXPECT_FALSE(j.Has(cues, "word-extra"));
    }
    // A refused word is not recorded as used.
    EXPECT_TRUE(j.used->usedWordList.empty());
}

TEST(WordSubmission, AllTilesAndScoreSounds)
{
    struct Case
    {
        std::string word;
        int tiles;
        int score;
        std::string cue;
    };
    // "cats" uses all four of its tiles too, so the flag is expected to be set, yet its cue
    // follows the score. "plant" scores 14 and gets the cue for 10, the cap on the score sounds.
    const Case cases[] = {
        {"house", 5, 9, "snd-use-all-tiles"},
        {"cats", 4, 6, "letter_point_6"},
        {"plant", 7, 14, "letter_point_10"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.word);
        Judge j;
        ASSERT_TRUE(j.started);
        j.gc->m_totalNumTiles = c.tiles;
        // Reset first, so a true value can only come from this submission.
        j.gc->bUsedAllTilesForWord = false;
        EXPECT_TRUE(j.Has(j.Submit(c.word, c.score, c.score), c.cue));
        EXPECT_EQ(j.gc->bUsedAllTilesForWord, int(c.word.size()) == c.tiles);
    }
}

TEST(WordSubmission, UniqueWordsOnlyRefusesTheOpponentsWord)
{
    for (const bool unique : {true, false})
    {
        SCOPED_TRACE(unique);
        Judge j;
        ASSERT_TRUE(j.started);
        j.gc->m_uniqueWordsOnly = unique;
        // The opponent's word arrives as the protocol delivers it; so does our own.
        j.nm->RPC_LogPlayerPlayedWord(1, "HOUSE", 9, 9);
        // The same word gives opposite results: refused as already found when words must be
        // unique, accepted when they need not be.
        const auto cues = j.Submit("house");
        EXPECT_EQ(j.Has(cues, "word-already-found"), unique);
        EXPECT_EQ(j.Has(cues, "word-extra"), !unique);
        EXPECT_EQ(j.used->player2PlayedWords.size(), 1u);
        // Our own word's message registers it but never lists it a second time.
        const size_t rows = j.used->usedWordList.size();
        j.nm->RPC_LogPlayerPlayedWord(0, "TABLE", 6, 6);
        EXPECT_EQ(j.used->usedWordList.size(), rows);
    }
}

TEST(WordSubmission, AcceptedWordReachesBothLogsAndTheRefreshStamp)
{
    Judge j;
    ASSERT_TRUE(j.started);
    // Score and base score differ here, so the check for 7 below would catch the two being
    // swapped.
    j.Submit("house", 9, 7);
    ASSERT_EQ(j.used->player1PlayedWords.size(), 1u);
    EXPECT_EQ(j.used->player1PlayedWords[0].word, "HOUSE");
    EXPECT_EQ(j.used->player1PlayedWords[0].baseScore, 7);
    EXPECT_TRUE(j.gc->room().Has("LastWordPlayAt0"));
    // The tolerance covers the frames stepped after the word was stamped.
    EXPECT_NEAR(j.gc->room().GetFloat("LastWordPlayAt0"), j.gc->GameTime(), 0.2);
}

TEST(WordSubmission, PalindromeGateOpensOnThePalindromeLevel)
{
    // Before story level 7 is completed a single-player palindrome is an ordinary
    // word, except in the match that teaches palindromes: there the gate would make
    // every word a refusal.
    struct Case
    {
        bool singlePlayer;
        int lastCompleted;
        bool palindromeRule;
        const char* levelId;
        bool open;
    };
    // The gate is shut only when all four inputs agree: single player, fewer than seven levels
    // completed, no palindrome rule and another level. Rows two and three pin the edge at 6 and 7,
    // and rows four and five show that the rule or the level id alone opens it.
    const Case cases[] = {
        {true, 0, false, "", false},
        {true, 6, false, "someotherlevel", false},
        {true, 7, false, "", true},
        {true, 0, true, "", true},
        {true, 0, false, LevelIds::Palindromes, true},
        {true, 6, true, LevelIds::Palindromes, true},
        {false, 0, false, "", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.singlePlayer << " " << c.lastCompleted << " " << c.palindromeRule
                                        << " " << c.levelId);
        EXPECT_EQ(
            WordSubmission::PalindromesOpen(c.singlePlayer, c.lastCompleted, c.palindromeRule, c.levelId),
            c.open);
    }
}

TEST(WordSubmission, SinglePlayerPalindromesBeforeLevelSeven)
{
    struct Case
    {
        bool palindromeRule;
        const char* word;
        bool accepted;
        bool flagged;
    };
    const Case cases[] = {
        {false, "level", true, false}, // an ordinary word on earlier levels
        {true, "level", true, true},   // the palindrome level plays and flags it
        {true, "house", false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.word + std::string(c.palindromeRule ? " palindrome rule" : ""));
        Judge j;
        ASSERT_TRUE(j.started);
        j.gc->isPlayingSinglePlayer = true; // no story level completed yet
        j.gc->m_requirePalindromes = c.palindromeRule;
        // The answer depends on the current match as well as the letters: "LEVEL" does not count
        // while the gate is shut. The call therefore has to follow the two settings above.
        EXPECT_EQ(WordSubmission::IsPalindrome("LEVEL"), c.palindromeRule);
        const auto cues = j.Submit(c.word);
        EXPECT_EQ(j.Has(cues, "word-extra"), c.accepted);
        bool flagged = false;
        // Looks for a flagged troop of player 0. A refused word must leave none.
        for (TroopMaster* t : Board().AllTroops())
            if (t && t->ownerID == 0 && t->m_isPalindrome) flagged = true;
        EXPECT_EQ(flagged, c.flagged);
    }
}

TEST(WordSubmission, BestWordsRankByBaseScore)
{
    UsedWordManager m;
    // Registered first and with the higher score, so "PLAIN" can only come out on top if the sort
    // ranks by base score, 9 against 5.
    m.RegisterUsedWord(0, "BUFFED", 30, 5);
    m.RegisterUsedWord(0, "PLAIN", 9, 9);
    m.RegisterUsedWord(1, "OTHER", 1, 1);
    m.SortUsedWords();
    ASSERT_EQ(m.player1PlayedWords.size(), 2u);
    EXPECT_EQ(m.player1PlayedWords[0].word, "PLAIN");
    EXPECT_EQ(m.player2PlayedWords.size(), 1u);
}

TEST(WordSubmission, ActionLogKeepsTheLatestTwenty)
{
    ActionLogManager log;
    for (int i = 0; i < 25; ++i)
        log.SendMessageToActionLog("line " + std::to_string(i), ActionLogType::Default);
    ASSERT_EQ(log.messageList.size(), 20u);
    EXPECT_EQ(log.messageList.front().text, "line 5");
    EXPECT_EQ(log.ColorOf(ActionLogType::PlayerDamage).r, 0.9f);
}

} // namespace match_test
