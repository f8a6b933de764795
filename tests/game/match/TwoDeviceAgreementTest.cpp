// Two devices play whole seeded online matches with every powerup on, through
// the in-process hub at several latencies with jitter. Both devices must tell
// the same story: every group's owner, lane and health, both houses and who
// holds each powerup agree (allowing for the time messages take), no house gains
// health back, no crowd jumps across the board, and at the end both show the
// same winner, the same end screen and words, and the ratings follow that one
// result.
#include "tests/support/OnlineMatch.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/net/NetworkView.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/battle/BattleBoard.h"
#include "game/battle/PlayerData.h"
#include "game/battle/Troop.h"
#include "game/battle/TroopMaster.h"
#include "game/inventory/TslModel.h"
#include "game/inventory/TslSlotItem.h"
#include "game/items/BaseItem.h"
#include "game/items/EnemyDummyItem.h"
#include "game/items/ItemInteractionHandler.h"
#include "game/items/ItemsManager.h"
#include "game/items/PowerupPickup.h"
#include "game/items/PowerupSpawner.h"
#include "game/match/AIPlayer.h"
#include "game/match/UsedWordManager.h"
#include "game/match/WordSubmission.h"
#include "game/word/GameController.h"
#include "game/word/JumbleSolver.h"
#include "game/word/MatchSettingKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <sstream>

namespace
{

using namespace lexiclaw;
using testing_support::OnlinePair;

/// What one device showed over time: for each thing watched, its value at each
/// change.
struct History
{
    struct Change
    {
        double at;
        std::string value;
    };
    std::map<std::string, std::vector<Change>> tracks;
    /// When play stopped on this device (a house began to fall, the clock ran
    /// out).
    double stoppedAt = -1;
    /// The match is over on this device (read here rather than through a frame of
    /// its own, which would run the device ahead of the service's clock).
    bool ended = false;
    float maxCrowdStep = 0.f;
    std::string maxCrowdStepWhere;

    void Record(const std::string& key, double at, const std::string& value)
    {
        auto& t = tracks[key];
        if (t.empty() || t.back().value != value) t.push_back({at, value});
    }
    /// The values `key` took in [from, to]; "gone" before it was first seen.
    std::set<std::string> ValuesBetween(const std::string& key, double from, double to) const
    {
        std::set<std::string> out;
        const auto it = tracks.find(key);
        std::string current = "gone";
        if (it != tracks.end())
            for (const Change& c : it->second)
            {
                if (c.at <= from)
                    current = c.value;
                else if (c.at <= to)
                    out.insert(c.value);
            }
        out.insert(current);
        return out;
    }
};

constexpr const char* kGone = "gone";

/// Plays one side like a quick human: a word from the tiles every second or
/// two, and any powerup in the grid on a fitting target soon after it arrives.
/// It also records what this device shows, every frame.
class ScriptedPlayer : public engine::Component
{
  public:
    History* history = nullptr;
    std::set<std::string>* itemsUsed = nullptr;
    const engine::net::Hub* hub = nullptr;
    uint32_t seed = 1;

    void Start() override { m_rng.seed(seed); }

    void Update() override
    {
        GameManager* gm = GameManager::Instance();
        GameController* gc = GameController::Instance();
        const double now = hub->now();
        if (!gm || !gc) return;
        history->ended = gm->matchEnded;
        if (gm->isGameActive)
            m_sawPlay = true;
        else if (history->stoppedAt < 0 && m_sawPlay)
            history->stoppedAt = now;
        // What the screen shows first, then this frame's play: an item picked up in
        // the network events and used at once was still seen in the grid.
        if (m_sawPlay && history->stoppedAt < 0) Watch(now);
        if (gm->isGameActive)
        {
            if (now >= m_nextWord) PlayWord(*gc);
            if (now >= m_nextItem) UseItem();
        }
    }

  private:
    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(m_rng); }

    void PlayWord(GameController& gc)
    {
        m_nextWord = hub->now() + Uniform(0.8f, 2.2f);
        std::string tiles;
        for (const auto& t : gc.currentLetterList)
            tiles += t.letter;
        if (tiles != m_tiles)
        {
            m_tiles = tiles;
            m_words.clear();
            if (JumbleSolver* js = JumbleSolver::Instance()) m_words = js->CreateAIWordList(tiles, 5);
            std::erase_if(m_words, [&](const std::string& w)
                          { return int(w.size()) < std::max(2, gc.m_minLettersUsed) || !js_ok(w); });
        }
        if (m_words.empty()) return;
        const size_t pick = std::uniform_int_distribution<size_t>(0, m_words.size() - 1)(m_rng);
        const std::string word = m_words[pick];
        m_words.erase(m_words.begin() + long(pick));
        if (WordSubmission* ws = WordSubmission::Instance())
            ws->OnWordSelected(word, AIPlayer::ScoreOf(word), AIPlayer::ScoreOf(word));
    }
    static bool js_ok(const std::string& w)
    {
        const JumbleSolver* js = JumbleSolver::Instance();
        return js && js->IsAWord(w);
    }

    TroopMaster* RandomGroup(bool own)
    {
        BattleBoard& board = Board();
        std::vector<TroopMaster*> pick;
        for (TroopMaster* t : board.AllTroops())
            if (t && t->myTroop && t->Health() > 0 && t->travelPercentage > 0.05f &&
                t->travelPercentage < 0.8f && (t->ownerID == board.GetMyPlayerNumber()) == own)
                pick.push_back(t);
        if (pick.empty()) return nullptr;
        return pick[std::uniform_int_distribution<size_t>(0, pick.size() - 1)(m_rng)];
    }

    void UseItem()
    {
        m_nextItem = hub->now() + Uniform(0.3f, 1.2f);
        ItemsManager* mgr = ItemsManager::Instance();
        ItemInteractionHandler* h = ItemInteractionHandler::Instance();
        Tessel::TslModel* model = mgr ? mgr->GetInventoryModel() : nullptr;
        if (!model || !h) return;
        BattleBoard& board = Board();
        for (Tessel::TslSlotItem* si : model->AllItems())
        {
            BaseItem* base = si ? si->gameObject().GetComponent<BaseItem>() : nullptr;
            if (!base || !base->item) continue;
            const BaseEquippableItem& def = *base->item;
            h->targetedFriendlyTroop = {};
            h->targetedEnemyTroop = {};
            h->targetedPlayerHouse = {};
            h->targetedEnemyHouse = {};
            h->targetedLane = -1;
            bool ready = true;
            switch (def.targetType)
            {
            case eItemTargetType::TARGET_TROOP:
            {
                const bool own = def.targetTeam != eItemTargetTeam::TEAM_ENEMY;
                TroopMaster* t = RandomGroup(own);
                ready = t != nullptr;
                if (t) (own ? h->targetedFriendlyTroop : h->targetedEnemyTroop) = t->myTroop;
                break;
            }
            case eItemTargetType::TARGET_HOUSE:
                h->targetedPlayerHouse = board.GetPlayer(board.GetMyPlayerNumber());
                h->targetedEnemyHouse = board.GetPlayer(board.GetEnemyNumber());
                break;
            case eItemTargetType::TARGET_LANE:
            {
                TroopMaster* t = RandomGroup(false);
                ready = t != nullptr;
                if (t)
                {
                    h->targetedLane = t->myLane;
                    h->mouseWorldPos = {board.LaneX(t->myLane), 0.f};
                }
                break;
            }
            case eItemTargetType::TARGET_BOARD:
                h->mouseWorldPos = {0.f, 0.f};
                break;
            }
            if (!ready) continue;
            itemsUsed->insert(def.assetName);
            base->OnDragOntoBoard();
            return; // one item per turn, as one finger drags one
        }
    }

    static int ViewIdOf(const engine::GameObject& go)
    {
        const auto* v = go.GetComponent<engine::net::NetworkView>();
        return v ? v->viewId() : 0;
    }

    void Watch(double now)
    {
        BattleBoard& board = Board();
        std::set<std::string> seen;
        for (TroopMaster* t : board.AllTroops())
        {
            if (!t || !t->isInitialised()) continue;
            const int id = ViewIdOf(t->gameObject());
            if (id == 0) continue;
            const std::string key = "group " + std::to_string(id);
            seen.insert(key);
            std::string v = kGone;
            if (t->Health() > 0 && !t->gameObject().isDestroyPending())
                v = "owner " + std::to_string(t->ownerID) + " lane " + std::to_string(t->myLane) +
                    " health " + std::to_string(t->Health());
            history->Record(key, now, v);

            // A crowd walks; it never leaps along its lane from one frame to the
            // next. Just after a lane change it swings across to the new lane on an
            // arc; just after a side change decided on the other device it catches up
            // with the turn it heard of late (the turn-around test covers that).
            const int path = t->myLane * 2 + (t->ownerID == 1 ? 1 : 0);
            auto lane = m_lastPath.find(id);
            if (lane == m_lastPath.end())
                m_lastPath[id] = {path, -1e9};
            else if (lane->second.first != path)
                lane->second = {path, now};
            const bool changingLane = now - m_lastPath[id].second < 1.0;
            if (Troop* crowd = t->myTroop.Get(); crowd && crowd->rb && t->Health() > 0)
            {
                const float y = crowd->rb->position().y;
                auto it = m_lastY.find(id);
                if (it != m_lastY.end() && !changingLane)
                {
                    const float step = std::fabs(y - it->second);
                    if (step > history->maxCrowdStep)
                    {
                        history->maxCrowdStep = step;
                        history->maxCrowdStepWhere = key + " at " + std::to_string(now);
                    }
                }
                m_lastY[id] = y;
            }
        }
        for (auto& [key, track] : history->tracks)
            if (key.rfind("group ", 0) == 0 && !seen.count(key)) history->Record(key, now, kGone);

        for (int p = 0; p < 2; ++p)
            if (PlayerData* house = board.GetPlayer(p))
                history->Record("house " + std::to_string(p), now, std::to_string(house->GetPlayerHealth()));

        // This device's grid is its player's items; its opponent display the
        // other's.
        std::vector<int> mine, theirs;
        if (ItemsManager* mgr = ItemsManager::Instance())
            if (Tessel::TslModel* model = mgr->GetInventoryModel())
                for (Tessel::TslSlotItem* si : model->AllItems())
                    if (si) mine.push_back(ViewIdOf(si->gameObject()));
        for (EnemyDummyItem* slot : gameObject().scene().FindObjectsOfType<EnemyDummyItem>(true))
            if (engine::GameObject* held = slot->item.Get(); held && !held->activeSelf())
                theirs.push_back(ViewIdOf(*held));
        // Each powerup on its own: who holds it. A grid as a whole can differ for a
        // moment, as the opponent's pickups and uses reach this device by different
        // roads, but no item may end in other hands.
        std::set<std::string> held;
        auto hold = [&](int id, int player)
        {
            const std::string key = "item " + std::to_string(id);
            held.insert(key);
            history->Record(key, now, "held by " + std::to_string(player));
        };
        for (int id : mine)
            hold(id, board.GetMyPlayerNumber());
        for (int id : theirs)
            hold(id, board.GetEnemyNumber());
        for (auto& [key, track] : history->tracks)
            if (key.rfind("item ", 0) == 0 && !held.count(key)) history->Record(key, now, kGone);
    }

    std::mt19937 m_rng;
    double m_nextWord = 0;
    double m_nextItem = 0;
    std::string m_tiles;
    std::vector<std::string> m_words;
    bool m_sawPlay = false;
    std::map<int, float> m_lastY;
    std::map<int, std::pair<int, double>> m_lastPath;
};

struct NetworkLink
{
    const char* name;
    double latency;
    double jitter;
};

std::ostream& operator<<(std::ostream& os, const NetworkLink& l)
{
    return os << l.name;
}

/// Every disagreement between the two histories: a value one device held for at
/// least `hold` seconds that the other never showed within `window` seconds of
/// it.
std::vector<std::string> Disagreements(const History& x, const char* xName, const History& y, double cutoff,
                                       double window, double hold)
{
    std::vector<std::string> out;
    for (const auto& [key, changes] : x.tracks)
        for (size_t i = 0; i < changes.size(); ++i)
        {
            const double from = changes[i].at;
            const double to = i + 1 < changes.size() ? changes[i + 1].at : cutoff;
            if (from > cutoff - window || to - from < hold) continue;
            const auto seen = y.ValuesBetween(key, from - window, std::min(to, cutoff) + window);
            if (!seen.count(changes[i].value))
            {
                std::string others;
                for (const auto& s : seen)
                    others += "[" + s + "] ";
                out.push_back(std::string(xName) + " showed " + key + " as [" + changes[i].value + "] from " +
                              std::to_string(from) + " to " + std::to_string(to) + "; the other showed " +
                              others);
            }
        }
    return out;
}

/// A house that gains health back has shown a hit undone.
std::vector<std::string> HouseRises(const History& h, const char* name)
{
    std::vector<std::string> out;
    for (const char* key : {"house 0", "house 1"})
    {
        const auto it = h.tracks.find(key);
        if (it == h.tracks.end()) continue;
        for (size_t i = 1; i < it->second.size(); ++i)
            if (std::stoi(it->second[i].value) > std::stoi(it->second[i - 1].value))
                out.push_back(std::string(name) + " " + key + " went from " + it->second[i - 1].value +
                              " back to " + it->second[i].value + " at " + std::to_string(it->second[i].at));
    }
    return out;
}

class TwoDeviceAgreement : public ::testing::TestWithParam<NetworkLink>
{
};

TEST_P(TwoDeviceAgreement, BothDevicesTellTheSameMatch)
{
    const NetworkLink link = GetParam();
    // Far enough apart to let both sides of a contact and a message's trip
    // settle.
    const double window = 2 * (link.latency + link.jitter) + 0.5;
    const double hold = 0.3;
    std::vector<std::string> library;
    std::set<std::string> itemsUsed;

    constexpr int kMaxSeeds = 6;
    // A longer search, run by hand: LEXICLAW_AGREEMENT_SEEDS=N plays N seeds whole.
    const char* more = std::getenv("LEXICLAW_AGREEMENT_SEEDS");
    const int seeds = more ? std::clamp(std::atoi(more), 1, 1000) : kMaxSeeds;
    for (int seed = 1; seed <= seeds; ++seed)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        OnlinePair pair({link.latency, link.jitter}, 100 + uint64_t(seed), 200 + uint64_t(seed),
                        300 + uint64_t(seed));
        pair.frameTime = 1.f / 30.f; // a phone at 30 frames a second: half the work of 60
        if (library.empty()) library = ItemsManager::LibraryItemNames();
        History ha, hb;
        auto wire = [&](testing_support::MatchDevice& d, History& h, uint32_t s)
        {
            d.onMatchScene = [&pair, &h, &itemsUsed, s](engine::Scene& scene)
            {
                // Powerups come often, so a short match meets many of them.
                if (PowerupSpawner* sp = scene.FindObjectOfType<PowerupSpawner>(true))
                {
                    sp->m_timeForFirstPowerupSpawn = 2.f;
                    sp->m_timeBetweenPowerupSpawns = 3.f;
                }
                auto* p = scene.CreateObject("ScriptedPlayer")->AddComponent<ScriptedPlayer>();
                p->history = &h;
                p->itemsUsed = &itemsUsed;
                p->hub = &pair.hub;
                p->seed = s;
            };
        };
        wire(*pair.a, ha, uint32_t(seed * 7 + 1));
        wire(*pair.b, hb, uint32_t(seed * 7 + 2));
        ASSERT_TRUE(pair.StartMatch({{RoomKeys::GameTimer, int32_t(40)}}));
        ASSERT_TRUE(pair.StepUntil([&] { return ha.ended && hb.ended; }, 30 * 70));
        pair.StepSeconds(2.f);

        const double cutoff = std::min(ha.stoppedAt, hb.stoppedAt);
        std::vector<std::string> faults = Disagreements(ha, "A", hb, cutoff, window, hold);
        for (auto& f : Disagreements(hb, "B", ha, cutoff, window, hold))
            faults.push_back(f);
        for (auto& f : HouseRises(ha, "A"))
            faults.push_back(f);
        for (auto& f : HouseRises(hb, "B"))
            faults.push_back(f);
        std::ostringstream all;
        for (size_t i = 0; i < faults.size() && i < 12; ++i)
            all << faults[i] << "\n";
        EXPECT_TRUE(faults.empty()) << faults.size() << " disagreements, first ones:\n" << all.str();
        EXPECT_LT(ha.maxCrowdStep, 30.f) << "A: " << ha.maxCrowdStepWhere;
        EXPECT_LT(hb.maxCrowdStep, 30.f) << "B: " << hb.maxCrowdStepWhere;

        // The terminal's summary line: every group's birth and end, and every item
        // used, counted once on each device.
        auto tally = [](testing_support::MatchDevice& d)
        { return OnlinePair::Read<TroopTally>(d, [] { return Board().tally; }); };
        const TroopTally ta = tally(*pair.a), tb = tally(*pair.b);
        EXPECT_EQ(TroopSummaryLine(ta), TroopSummaryLine(tb));
        EXPECT_TRUE(ta.spawned[0] > 0 && ta.spawned[1] > 0) << TroopSummaryLine(ta);
        EXPECT_LE(ta.killed[0] + ta.killed[1] + ta.reachedHouse[0] + ta.reachedHouse[1],
                  ta.spawned[0] + ta.spawned[1])
            << "a group's end counted twice: " << TroopSummaryLine(ta);

        // One result on both screens, and the ratings follow it.
        auto winner = [](testing_support::MatchDevice& d)
        {
            return OnlinePair::Read<int>(d,
                                         []
                                         {
                                             GameManager* gm = GameManager::Instance();
                                             return gm && gm->components.uIManager
                                                        ? int(gm->components.uIManager->endWinner)
                                                        : -1;
                                         });
        };
        const int wa = winner(*pair.a);
        const int wb = winner(*pair.b);
        EXPECT_EQ(wa, wb);
        EXPECT_TRUE(wa == int(Winner::FirstPlayer) || wa == int(Winner::SecondPlayer)) << wa;
        // One end screen: the win panel on one device, the lose panel on the other,
        // and the same words of both players under them.
        struct EndShown
        {
            bool win = false, lose = false;
            std::vector<std::string> words[2];
        };
        auto shown = [](testing_support::MatchDevice& d)
        {
            return OnlinePair::Read<EndShown>(
                d,
                []
                {
                    EndShown e;
                    GameManager* gm = GameManager::Instance();
                    if (auto* ui =
                            gm ? dynamic_cast<GameUIManager*>(gm->components.uIManager.Get()) : nullptr)
                    {
                        e.win = ui->refs().winPanel && ui->refs().winPanel->activeSelf();
                        e.lose = ui->refs().losePanel && ui->refs().losePanel->activeSelf();
                    }
                    if (UsedWordManager* words = UsedWordManager::Instance())
                    {
                        for (const WordScore& w : words->player1PlayedWords)
                            e.words[0].push_back(w.word);
                        for (const WordScore& w : words->player2PlayedWords)
                            e.words[1].push_back(w.word);
                    }
                    for (auto& list : e.words)
                        std::sort(list.begin(), list.end());
                    return e;
                });
        };
        const EndShown ea = shown(*pair.a), eb = shown(*pair.b);
        EXPECT_TRUE(ea.win != ea.lose && ea.win == eb.lose && ea.lose == eb.win)
            << "A win " << ea.win << " lose " << ea.lose << ", B win " << eb.win << " lose " << eb.lose;
        EXPECT_EQ(ea.words[0], eb.words[0]);
        EXPECT_EQ(ea.words[1], eb.words[1]);
        EXPECT_FALSE(ea.words[0].empty() || ea.words[1].empty()) << "both players played";

        if (wa == int(Winner::FirstPlayer) && wb == wa)
        {
            EXPECT_EQ(pair.a->profile->MMR(), 1010);
            EXPECT_EQ(pair.b->profile->MMR(), 1000);
        }
        else if (wa == int(Winner::SecondPlayer) && wb == wa)
        {
            EXPECT_EQ(pair.a->profile->MMR(), 1000);
            EXPECT_EQ(pair.b->profile->MMR(), 1010);
        }
        if (::testing::Test::HasFailure()) break;
        if (!more && std::all_of(library.begin(), library.end(),
                                 [&](const std::string& n) { return itemsUsed.count(n); }))
            break;
    }
    std::string missing;
    for (const auto& n : library)
        if (!itemsUsed.count(n)) missing += "'" + n + "' ";
    if (!::testing::Test::HasFailure())
    {
        EXPECT_TRUE(missing.empty()) << "no match met " << missing << "in " << seeds << " seeds";
    }
}

// Over a lossy wire a hit lost and sent again can arrive after the house owner's
// figure that already holds it. The other device must count every hit once,
// whichever comes first, and end with the owner's figure.
TEST(HouseHealthOnline, EveryHitCountsOnceWhetherItOrTheOwnersFigureArrivesFirst)
{
    OnlinePair pair;
    ASSERT_TRUE(pair.StartMatch());
    auto health = [](testing_support::MatchDevice& d)
    { return OnlinePair::Read<int>(d, [] { return Board().GetPlayer(0)->GetPlayerHealth(); }); };
    struct Case
    {
        const char* order; // on the other device: 'F' the owner's figure, 'H' the next hit
        std::vector<int> hits;
    };
    for (const Case& c :
         {Case{"FH", {5}}, Case{"HF", {4}}, Case{"FHH", {3, 2}}, Case{"HFH", {2, 6}}, Case{"HHF", {1, 3}}})
    {
        SCOPED_TRACE(c.order);
        const int before = health(*pair.a);
        // Player 0's house is A's: A takes the hits and writes the figure it sends.
        const auto figure =
            OnlinePair::Read<engine::net::ValueArray>(*pair.a,
                                                      [&]
                                                      {
                                                          PlayerData* house = Board().GetPlayer(0);
                                                          for (int h : c.hits)
                                                              house->RPC_Hit(float(h));
                                                          engine::net::SerializeStream out(true);
                                                          house->OnSerializeNetworkView(out, {});
                                                          return out.values();
                                                      });
        pair.b->Run(
            [&]
            {
                PlayerData* house = Board().GetPlayer(0);
                size_t next = 0;
                for (const char* e = c.order; *e; ++e)
                    if (*e == 'F')
                    {
                        engine::net::SerializeStream in(false, figure);
                        house->OnSerializeNetworkView(in, {});
                    }
                    else
                        house->RPC_Hit(float(c.hits[next++]));
            });
        int sum = 0;
        for (int h : c.hits)
            sum += h;
        EXPECT_EQ(health(*pair.a), before - sum);
        EXPECT_EQ(health(*pair.b), health(*pair.a));
        pair.StepSeconds(1.f); // the owner's own figures come in too
        EXPECT_EQ(health(*pair.b), health(*pair.a));
    }
}

INSTANTIATE_TEST_SUITE_P(Latencies, TwoDeviceAgreement,
                         ::testing::Values(NetworkLink{"Lan", 0.0, 0.0}, NetworkLink{"Wifi", 0.05, 0.04},
                                           NetworkLink{"Mobile", 0.15, 0.10},
                                           NetworkLink{"Poor", 0.20, 0.15}),
                         [](const ::testing::TestParamInfo<NetworkLink>& info)
                         { return std::string(info.param.name); });

} // namespace
