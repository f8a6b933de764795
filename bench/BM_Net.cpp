// Speed and memory of the networking service: RPC round trips through the hub, a
// filtered join-random against a big lobby, and the service memory of idle clients.
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Prefabs.h"
#include "engine/net/Hub.h"
#include "engine/net/Network.h"
#include "engine/net/NetworkView.h"
#include "engine/net/RoomService.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <new>
#include <random>

// Live heap bytes, for the memory goal (this program only).
static std::atomic<long long> g_liveBytes{0};

// Counts the usable size of the block rather than the n requested, because delete can ask malloc
// for that same figure again from the pointer alone. The default array forms end up here too, so
// vectors and strings are counted as well.
void* operator new(std::size_t n)
{
    // malloc(0) may return null, which the next line would take for running out of memory; asking
    // for one byte keeps null meaning failure only.
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    g_liveBytes += (long long)malloc_usable_size(p);
    return p;
}
void operator delete(void* p) noexcept
{
    if (!p) return;
    // The size has to be read before the free, while the block still belongs to the program.
    g_liveBytes -= (long long)malloc_usable_size(p);
    std::free(p);
}
// Ignores the size the compiler passes: subtracting it instead of the usable size would leave the
// count drifting upwards.
void operator delete(void* p, std::size_t) noexcept
{
    operator delete(p);
}

using namespace engine::net;

namespace
{

// Appends rather than `"p" + std::to_string(i)`, which GCC 12 at -O3 warns about wrongly.
std::string Numbered(const char* prefix, int n)
{
    std::string s = prefix;
    s += std::to_string(n);
    return s;
}

engine::EngineConfig BenchEngineConfig(const char* name)
{
    engine::EngineConfig cfg;
    cfg.dataDir = std::filesystem::temp_directory_path() / name;
    cfg.randomSeed = false;
    cfg.logToFile = false;
    cfg.jobThreads = 1;
    return cfg;
}

// Adds up the values of the RPCs its object receives. Awake uses the NetworkView without a null
// check, so an object needs one by the time this component awakes; the prefab below adds the view
// first.
struct Counter : engine::Component
{
    void Awake() override
    {
        gameObject().GetComponent<NetworkView>()->OnRpc<int32_t>("RPC_Hit",
                                                                 [this](int32_t v) { total += v; });
    }
    long long total = 0;
};

// An RPC to all in a two-client room, from the send to its handling on both clients.
void BM_HubRpcRoundTrip(benchmark::State& state)
{
    // Declared before both engines, so it is destroyed after them and outlives the networks that
    // use it.
    Hub hub;
    engine::Engine engineA(BenchEngineConfig("lexiclaw-bench-a"));
    engine::Engine engineB(BenchEngineConfig("lexiclaw-bench-b"));
    Network& a = Network::Install(engineA);
    Network& b = Network::Install(engineB);
    // Both engines need the prefab under the same name, since A spawns it by name and B has to
    // build its own copy.
    for (engine::Engine* e : {&engineA, &engineB})
        e->prefabs().Register("TroopMaster",
                              [](engine::GameObject& go)
                              {
                                  go.AddComponent<NetworkView>();
                                  go.AddComponent<Counter>();
                              });
    a.UseHub(hub, "A");
    b.UseHub(hub, "B");
    a.Connect();
    b.Connect();
    // No engine is stepped here, so the updates are made by hand, and their order matters: A's
    // room must exist before B joins it by name, and A updates once more after the join before it
    // spawns the object.
    a.Update(0);
    b.Update(0);
    RoomOptions o;
    o.maxPlayers = 2;
    a.CreateRoom("BENCH", o);
    a.Update(0);
    b.JoinRoom("BENCH");
    b.Update(0);
    a.Update(0);
    engine::GameObject* go = a.Instantiate("TroopMaster", {}, 0);
    b.Update(0);
    NetworkView* view = go ? go->GetComponent<NetworkView>() : nullptr;
    // Finding A's view id on B shows that the spawn arrived; without it the loop would time sends
    // that B cannot handle.
    if (!view || !b.FindView(view->viewId()))
    {
        state.SkipWithError("room setup failed");
        return;
    }
    for (auto _ : state)
    {
        view->Rpc("RPC_Hit", RpcTarget::All, 1);
        a.Update(0);
        b.Update(0);
    }
    auto* counter = b.FindView(view->viewId())->gameObject().GetComponent<Counter>();
    // Each RPC carries the value 1, so B's total must equal the iteration count: 1,000 iterations,
    // total 1,000.
    if (counter->total != (long long)state.iterations()) state.SkipWithError("RPCs went missing");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HubRpcRoundTrip);

// A filtered join-random (and the leave that makes the room free again) against a
// lobby of 10,000 open rooms. Arg 0: a typical search that finds a room early;
// arg 1: only the newest room matches, so the whole lobby is scanned.
void BM_LobbyJoinRandom(benchmark::State& state)
{
    // Outgoing messages are dropped and the clock stands at 0, so only the service's own work is
    // timed.
    RoomService service([](RoomService::ClientId, const ServerMessagePtr&) {}, [] { return 0.0; });
    const Lobby lobby{"mmlobby", LobbyType::SqlFiltered};
    std::mt19937 rng(5);
    int lastRating = 0;
    for (int i = 0; i < 10000; ++i)
    {
        auto c = service.AddClient();
        service.Handle(c, msg::Connect{Numbered("p", i)});
        RoomOptions o;
        o.maxPlayers = 2;
        // For arg 1 the ratings lie 1,000 apart, ending at 100000 + 9999 * 1000 = 10099000.
        lastRating = state.range(0) == 0 ? int(rng() % 3000) : 100000 + i * 1000;
        o.customProperties = {{"C0", Value(lastRating)}, {"mm_mode", Value(true)}, {"NumTiles", Value(6)}};
        o.lobbyProperties = {"C0"};
        service.Handle(c, msg::CreateRoom{"", o, lobby});
    }
    // The window reaches 70 either side of its centre. Arg 0 gives 930 to 1070, which about one
    // room in 21 meets; arg 1 gives 10098930 to 10099070, which leaves out the next newest room at
    // 10098000.
    const int lo = state.range(0) == 0 ? 930 : lastRating - 70;
    std::string filter = "C0 BETWEEN ";
    filter += std::to_string(lo);
    filter += " AND ";
    filter += std::to_string(lo + 140);
    auto joiner = service.AddClient();
    service.Handle(joiner, msg::Connect{"joiner"});
    for (auto _ : state)
    {
        service.Handle(joiner, msg::JoinRandomRoom{{lobby, filter, {}, 0, MatchmakingMode::FillRoom}});
        // Gives the seat back: a room holds two and its creator has one, so a joiner who stayed
        // would fill it.
        service.Handle(joiner, msg::LeaveRoom{false});
    }
    if (service.roomCount() != 10000) state.SkipWithError("rooms lost");
}
BENCHMARK(BM_LobbyJoinRandom)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Service memory per idle client in a two-player room with the game's usual room
// and player properties. Goal: at most 16 KB.
void BM_IdleClientMemory(benchmark::State& state)
{
    constexpr int kRooms = 500;
    for (auto _ : state)
    {
        RoomService service([](RoomService::ClientId, const ServerMessagePtr&) {}, [] { return 0.0; });
        // Taken once the service exists, so the cost of an empty service is not charged to the
        // clients.
        const long long before = g_liveBytes.load();
        for (int r = 0; r < kRooms; ++r)
        {
            RoomOptions o;
            o.maxPlayers = 2;
            for (const char* key : {"NumTiles", "MinLettersUsed", "MaxLettersUsed", "PlayerHealth",
                                    "TileRefresh", "HurtOnFailed", "SuddenDeath", "UniqueWordsOnly",
                                    "SingleLaneOnly", "RandomTileLengths", "RequiresPalindrome", "GameTimer"})
                o.customProperties[key] = Value(3);
            o.customProperties["TroopSpeed"] = Value(1.5f);
            o.customProperties["ItemsEnabledList"] = Value(std::vector<bool>(12, true));
            o.customProperties["Letters"] = Value("1,2,3,4,5,6,7,8,9");
            for (int p = 0; p < 2; ++p)
            {
                auto c = service.AddClient();
                service.Handle(c, msg::Connect{Numbered("Player", r * 2 + p)});
                if (p == 0)
                    service.Handle(c, msg::CreateRoom{Numbered("R", r), o, {}});
                else
                    service.Handle(c, msg::JoinRoom{Numbered("R", r)});
                // The creator is player 1 and the joiner player 2, hence p + 1.
                service.Handle(c, msg::SetPlayerProperties{p + 1,
                                                           {{"Avatar", Value("avatar_cat_01")},
                                                            {"Troops", Value("troops_default")},
                                                            {"House", Value("house_default")},
                                                            {"mmr", Value(1000)},
                                                            {"badge", Value(3)}}});
            }
        }
        // The options and message temporaries are gone by now, so the difference is what the
        // service still holds. Room data is shared out over both players: 500 rooms make 1,000
        // clients.
        const double perClient = double(g_liveBytes.load() - before) / (2.0 * kRooms);
        state.counters["bytes_per_client"] = perClient;
        if (perClient > 16 * 1024) state.SkipWithError("an idle client costs more than 16 KB");
    }
}
BENCHMARK(BM_IdleClientMemory)->Iterations(1);

} // namespace
