#include "app/HeadlessOnline.h"

#include "engine/audio/SoundManager.h"
#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/net/Network.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"
#include "game/battle/BattleBoard.h"
#include "game/battle/PlayerData.h"
#include "game/battle/TroopTally.h"
#include "game/match/GameManager.h"
#include "game/match/GameNetworkManager.h"
#include "game/match/GameUIManagerBase.h"
#include "game/match/MatchScene.h"
#include "game/match/MessageGamePanel.h"
#include "game/match/UsedWordManager.h"
#include "game/match/WordsReview.h"
#include "game/match/ui/ConnectionNotice.h"
#include "game/menu/MainMenuManager.h"
#include "game/menu/MainMenuNetwork.h"
#include "game/ui/DialogPanel.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

namespace app
{

namespace
{

void Say(const std::string& line)
{
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The room's player number of the winner, the same on both devices.
int WinnerPlayer(const lexiclaw::GameManager& gm, int myNumber)
{
    const lexiclaw::Winner w =
        gm.components.uIManager ? gm.components.uIManager->endWinner : lexiclaw::Winner::FirstPlayer;
    switch (w)
    {
    case lexiclaw::Winner::FirstPlayer:
        return 0;
    case lexiclaw::Winner::SecondPlayer:
        return 1;
    case lexiclaw::Winner::EnemyLeave:
        return myNumber;
    case lexiclaw::Winner::SelfLeave:
        return 1 - myNumber;
    }
    return -1;
}

/// Reads what the summary reports at the end of every frame of the match scene. The
/// frame that ends a match (a last hit, the result) also removes the match's pieces
/// at its end, so a read after the frame would miss what that frame changed.
class SummaryProbe : public engine::Component
{
  public:
    std::function<void()> fn;
    void LateUpdate() override
    {
        if (fn) fn();
    }
};

/// What hides the end screen's rematch button: the opponent said goodbye, or the
/// room no longer lists them.
bool OpponentGone(const engine::net::Network* net)
{
    const lexiclaw::GameNetworkManager* nm = lexiclaw::GameNetworkManager::Instance();
    if (nm && nm->opponentLeft) return true;
    return net && net->inRoom() && !net->reconnecting() && net->playerCount() < 2;
}

} // namespace

int RunHeadlessOnline(engine::Engine& engine, const Options& options)
{
    using namespace lexiclaw;
    engine::SoundManager::Install(engine, /*openDevice=*/false);
    MatchLaunch& launch = MatchLaunch::Of(engine);
    launch.dictionary = SharedShippedDictionary(engine);
    launch.botOnHumanSeat = true;
    // Online the computer plays only this device's seat, whichever number it gets.
    launch.seatDifficulty[0] = launch.seatDifficulty[1] = options.difficulty;

    const std::string relay = !options.relay.empty()
                                  ? options.relay
                                  : engine.prefs().GetString(MainMenuNetwork::kRelayAddressPref,
                                                             MainMenuNetwork::kDefaultRelayAddress);
    if (!engine.scenes().LoadScene("MenuScene"))
    {
        std::fprintf(stderr, "lexiclaw: the menu scene is missing\n");
        return 1;
    }

    using Clock = std::chrono::steady_clock;
    constexpr float kFrame = 1.f / 60.f;
    const auto frameLength =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kFrame));
    // A whole match takes minutes; this only ends a run that can never finish.
    const auto giveUp = Clock::now() + std::chrono::minutes(30) * (options.rematches + 1);

    bool asked = false;
    bool codeShown = false;
    bool startPressed = false;
    int matchesLeft = options.rematches + 1;
    int matchNumber = 0;
    int matchLoads = 0;
    int reportedLoad = 0;
    TroopTally tally;
    int houses[2] = {0, 0};
    engine::Ref<MessageGamePanel> messages;
    float messageShownUntil = -1.f;
    auto onLoad = engine.scenes().sceneLoaded.Add(
        [&](engine::Scene& scene, engine::LoadSceneMode)
        {
            if (scene.name() != "GameScene2") return;
            ++matchLoads;
            messages = engine::Ref<MessageGamePanel>(scene.FindObjectOfType<MessageGamePanel>(true));
            messageShownUntil = -1.f;
            scene.CreateObject("HeadlessSummary")->AddComponent<SummaryProbe>()->fn = [&]
            {
                BattleBoard* board = BattleBoard::Instance();
                if (!board) return;
                tally = board->tally;
                for (int p = 0; p < 2; ++p)
                    if (board->statedHouses)
                        houses[p] = (*board->statedHouses)[size_t(p)];
                    else if (const PlayerData* house = board->GetPlayer(p))
                        houses[p] = std::max(0, house->GetPlayerHealth());
            };
        });
    struct Unhook
    {
        engine::Engine& e;
        decltype(onLoad) id;
        ~Unhook() { e.scenes().sceneLoaded.Remove(id); }
    } unhook{engine, onLoad};
    bool reported = false;
    bool played = false;
    size_t seenWords[2] = {0, 0};
    double rematchAt = -1;
    // The tally is printed a few seconds after the result: what the other device did
    // in its last moments (a word, an item) reaches this one up to a trip later.
    constexpr double kSettleSeconds = 3.0;
    double summaryAt = -1;
    std::string notice;
    // What both devices can compare once the last messages are in: what became of
    // the troops, the items each side used and what is left of both houses.
    auto summarise = [&]
    {
        summaryAt = -1;
        Say(TroopSummaryLine(tally));
        Say(ItemSummaryLine(tally));
        Say("houses: player 0 " + std::to_string(houses[0]) + "; player 1 " + std::to_string(houses[1]));
    };

    auto next = Clock::now();
    while (Clock::now() < giveUp)
    {
        engine.Step(kFrame);
        next += frameLength;
        std::this_thread::sleep_until(next);
        if (Clock::now() > next + std::chrono::milliseconds(200)) next = Clock::now();

        engine::net::Network* net = engine::net::Network::Current();
        MainMenuManager* menu = MainMenuManager::Instance();
        GameManager* gm = GameManager::Instance();

        if (menu && !asked)
        {
            asked = true;
            switch (options.online)
            {
            case Options::Online::Matchmake:
                Say("online: looking for a rated match at " + relay);
                menu->OnClick_StartMatchmakingMP();
                break;
            case Options::Online::FriendHost:
                Say("online: making a friend room at " + relay);
                menu->OnClick_StartFriendMP();
                break;
            case Options::Online::FriendJoin:
                Say("online: joining friend room " + options.friendCode + " at " + relay);
                if (menu->components.friendroom_searchField)
                    menu->components.friendroom_searchField->SetText(options.friendCode);
                menu->OnClick_JoinFriendMP();
                break;
            case Options::Online::None:
                break;
            }
            continue;
        }
        if (menu && played && reported && (summaryAt >= 0 || matchesLeft <= 0))
        {
            // Back at the menu once the result was in (the other device left during
            // the end screen): the match was played to its end.
            if (summaryAt >= 0) summarise();
            if (matchesLeft <= 0)
            {
                if (net) net->Disconnect();
                return 0;
            }
        }
        if (menu && played)
        {
            Say("online: the connection to the game server was lost; back at the menu");
            // What the menu shows the player about it, once its dialog is up.
            for (int i = 0; i < 30; ++i)
            {
                DialogPanel* dialog = DialogPanel::Instance();
                if (dialog && dialog->isShown() && dialog->titleText && dialog->contentText)
                {
                    Say("menu: " + dialog->titleText->text() + ": " + dialog->contentText->text());
                    break;
                }
                engine.Step(kFrame);
            }
            Say("winner: none");
            return 1;
        }
        if (menu && net && !net->offlineMode() && net->inRoom())
        {
            if (options.online == Options::Online::Matchmake && !codeShown && net->playerCount() == 1)
            {
                codeShown = true;
                Say("online: waiting in room " + net->room()->name + " for an opponent");
            }
            if (options.online == Options::Online::FriendHost && !codeShown && net->isMasterClient())
            {
                codeShown = true;
                Say("code: " + net->room()->name);
            }
            // The host's start button, pressed once the friend is in.
            if (options.online == Options::Online::FriendHost && !startPressed && net->playerCount() == 2)
            {
                startPressed = true;
                Say("online: " + std::to_string(net->playerCount()) + " players in the room; starting");
                menu->OnClick_StartGame();
            }
        }
        if (!gm) continue;
        played = true;
        // What the match screen's connection notice would say, each time it changes.
        if (const std::string now = net ? ConnectionNotice::TextFor(*net) : std::string(); now != notice)
        {
            notice = now;
            Say(notice.empty() ? "notice: none" : "notice: " + notice);
        }
        // What the match screen pops up to tell the player (a move not taken, and why).
        if (const MessageGamePanel* m = messages.Get();
            m && m->hideAtTime >= 0.f && m->hideAtTime != messageShownUntil)
        {
            messageShownUntil = m->hideAtTime;
            std::string text = m->msgText.Get() ? m->msgText.Get()->text() : std::string();
            std::replace(text.begin(), text.end(), '\n', ' ');
            Say("message: " + text);
        }
        if (matchLoads != reportedLoad)
        {
            reportedLoad = matchLoads;
            reported = false;
            seenWords[0] = seenWords[1] = 0;
            ++matchNumber;
            const bool offline = net && net->offlineMode();
            Say("match " + std::to_string(matchNumber) +
                (offline ? ": no opponent found, the computer stepped in"
                         : ": online against another player"));
        }
        if (UsedWordManager* used = UsedWordManager::Instance())
        {
            const std::vector<WordScore>* lists[2] = {&used->player1PlayedWords, &used->player2PlayedWords};
            for (int p = 0; p < 2; ++p)
                for (; seenWords[p] < lists[p]->size(); ++seenWords[p])
                {
                    const WordScore& w = (*lists[p])[seenWords[p]];
                    Say("word: player " + std::to_string(p) + " " + w.word + " (" + std::to_string(w.score) +
                        ")");
                }
        }
        if (gm->matchEnded && !reported)
        {
            reported = true;
            const int me = UsedWordManager::LocalPlayerNumber();
            const Winner how =
                gm->components.uIManager ? gm->components.uIManager->endWinner : Winner::FirstPlayer;
            Say(how == Winner::EnemyLeave  ? "end: the other player left"
                : how == Winner::SelfLeave ? "end: this player gave up"
                                           : "end: decided in play");
            Say("you are player " + std::to_string(me));
            Say("winner: player " + std::to_string(WinnerPlayer(*gm, me)));
            if (options.explain)
                for (const std::string& line : WordsReviewLines(BuildCurrentWordsReview(), me))
                    Say(line);
            --matchesLeft;
            summaryAt = engine.time().unscaledTime + kSettleSeconds;
        }
        if (summaryAt >= 0 && engine.time().unscaledTime >= summaryAt)
        {
            summarise();
            if (matchesLeft <= 0)
            {
                if (net) net->Disconnect();
                for (int i = 0; i < 10; ++i)
                    engine.Step(kFrame);
                return 0;
            }
            rematchAt = engine.time().unscaledTime + 0.5;
        }
        // The end screen's rematch button goes once the opponent has left: nobody is
        // left to agree, so the rematches still to play never come.
        if (reported && summaryAt < 0 && matchesLeft > 0 && OpponentGone(net))
        {
            Say("online: the other player left the room; no rematch to play (" + std::to_string(matchesLeft) +
                (matchesLeft == 1 ? " match" : " matches") + " not played)");
            if (net) net->Disconnect();
            for (int i = 0; i < 10; ++i)
                engine.Step(kFrame);
            return 1;
        }
        if (reported && rematchAt >= 0 && engine.time().unscaledTime >= rematchAt)
        {
            rematchAt = -1;
            Say("online: asking for a rematch");
            if (GameNetworkManager* nm = GameNetworkManager::Instance()) nm->AgreeToRematch();
        }
    }
    Say("online: gave up waiting");
    Say("winner: none");
    return 1;
}

} // namespace app
