// The match screen's connection notice, on the real match screen of two devices:
// the one whose opponent dropped counts the seat's seconds down; the notice goes
// when the opponent is back; player numbers come from the seats throughout.
#include "tests/support/OnlineMatch.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/Text.h"
#include "game/battle/BattleBoard.h"
#include "game/match/UsedWordManager.h"
#include "game/match/ui/ConnectionNotice.h"
#include "game/word/GameController.h"

#include <gtest/gtest.h>

namespace
{

using namespace lexiclaw;
using testing_support::MatchDevice;
using testing_support::OnlinePair;

// What the device's notice shows: its text, or "" while hidden.
std::string NoticeOn(MatchDevice& d)
{
    return OnlinePair::Read<std::string>(
        d,
        []
        {
            auto* n = engine::Engine::Current()->scenes().FindObjectOfType<ConnectionNotice>();
            if (!n) return std::string("no notice on this screen");
            engine::GameObject* panel = n->panel.Get();
            engine::ui::Text* text = n->text.Get();
            return panel && text && panel->activeInHierarchy() ? text->text() : std::string();
        });
}

struct Numbers
{
    int controller = -1, board = -1, words = -1;
};

Numbers NumbersOn(MatchDevice& d)
{
    return OnlinePair::Read<Numbers>(d,
                                     []
                                     {
                                         Numbers n;
                                         if (GameController* gc = GameController::Instance())
                                             n.controller = gc->GetMyPlayerNumber();
                                         if (BattleBoard* b = BattleBoard::Instance())
                                             n.board = b->GetMyPlayerNumber();
                                         n.words = UsedWordManager::LocalPlayerNumber();
                                         return n;
                                     });
}

} // namespace

TEST(ConnectionNotice, CountsTheOpponentsSeatDownAndGoesWhenItIsBack)
{
    OnlinePair pair;
    ASSERT_TRUE(pair.StartMatch());
    EXPECT_EQ(NoticeOn(*pair.a), "");
    EXPECT_EQ(NoticeOn(*pair.b), "");

    pair.hub.SetAway("B", true, 12);
    pair.Step(3);
    EXPECT_EQ(NoticeOn(*pair.a), "Opponent reconnecting… 12 s");
    EXPECT_EQ(NoticeOn(*pair.b), "");
    pair.StepSeconds(2.5f);
    EXPECT_EQ(NoticeOn(*pair.a), "Opponent reconnecting… 10 s");
    // The match goes on meanwhile: nobody has won by the other's leaving.
    EXPECT_TRUE(OnlinePair::Active(*pair.a));

    pair.hub.SetAway("B", false);
    pair.Step(3);
    EXPECT_EQ(NoticeOn(*pair.a), "");
    EXPECT_TRUE(OnlinePair::Active(*pair.a));
}

TEST(ConnectionNotice, EachDeviceKnowsItsSeatAsItsPlayerNumber)
{
    OnlinePair pair;
    ASSERT_TRUE(pair.StartMatch());
    const Numbers a = NumbersOn(*pair.a), b = NumbersOn(*pair.b);
    EXPECT_EQ(a.controller, 0);
    EXPECT_EQ(a.board, 0);
    EXPECT_EQ(a.words, 0);
    EXPECT_EQ(b.controller, 1);
    EXPECT_EQ(b.board, 1);
    EXPECT_EQ(b.words, 1);
}
