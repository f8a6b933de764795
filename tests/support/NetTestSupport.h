/*
 * Drives several network clients through one hub in lockstep and keeps a log of what each of them
 * heard. Devices owns the hub and the clients, and moves both on by the same simulated frame time.
 * Each Device collects its service events in a Recorder, while the prefabs it registers carry a
 * Probe that logs RPCs and serialised state. A test can connect with ConnectAndJoin, act, call
 * Settle and then read those logs.
 */
#pragma once
// Two (or more) simulated devices in one process: each a headless engine with its
// own Network client, all reaching one in-process hub.
#include "engine/core/Prefabs.h"
#include "engine/net/Hub.h"
#include "engine/net/Network.h"
#include "engine/net/NetworkBehaviour.h"
#include "engine/net/NetworkView.h"
#include "tests/support/HeadlessWorld.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nettest
{

using namespace engine::net;

/// Writes every service event it hears as a short line ("joinedRoom",
/// "roomProps Letters", "playerLeft 2", ...).
class Recorder : public NetworkCallbacks
{
  public:
    void OnConnectedAndReady() override { Add("ready"); }
    void OnDisconnected(DisconnectCause cause) override
    {
        Add(std::string("disconnected ") + DisconnectCauseName(cause));
    }
    void OnJoinedLobby() override { Add("joinedLobby"); }
    void OnCreatedRoom() override { Add("createdRoom"); }
    void OnCreateRoomFailed(ErrorCode code, const std::string&) override
    {
        Add(std::string("createFailed ") + ErrorCodeName(code));
    }
    void OnJoinRoomFailed(ErrorCode code, const std::string&) override
    {
        Add(std::string("joinFailed ") + ErrorCodeName(code));
    }
    void OnJoinRandomFailed(ErrorCode code, const std::string&) override
    {
        Add(std::string("randomFailed ") + ErrorCodeName(code));
    }
    void OnJoinedRoom() override { Add("joinedRoom"); }
    void OnLeftRoom() override { Add("leftRoom"); }
    void OnPlayerEnteredRoom(const PlayerInfo& p) override
    {
        Add("playerEntered " + std::to_string(p.actorNumber));
    }
    void OnPlayerLeftRoom(const PlayerInfo& p) override
    {
        Add("playerLeft " + std::to_string(p.actorNumber));
    }
    void OnMasterClientSwitched(const PlayerInfo& p) override
    {
        Add("master " + std::to_string(p.actorNumber));
    }
    void OnRoomPropertiesChanged(const Properties& changed) override { Add("roomProps" + Keys(changed)); }
    void OnPlayerPropertiesChanged(const PlayerInfo& p, const Properties& changed) override
    {
        Add("playerProps " + std::to_string(p.actorNumber) + Keys(changed));
    }
    void OnNetworkError(ErrorCode code, const std::string&) override
    {
        Add(std::string("error ") + ErrorCodeName(code));
    }

    // Matches the whole line: "playerLeft" does not find "playerLeft 2".
    bool Has(const std::string& line) const
    {
        for (auto& l : lines)
            if (l == line) return true;
        return false;
    }
    size_t Count(const std::string& line) const
    {
        size_t n = 0;
        for (auto& l : lines)
            n += l == line;
        return n;
    }

    // Oldest first. Nothing here clears it, so an event from an earlier step still satisfies Has;
    // compare Count before and after to detect a new one.
    std::vector<std::string> lines;

  private:
    void Add(std::string s) { lines.push_back(std::move(s)); }
    // Puts a space before each key, so one key gives "roomProps Letters" and no keys give just
    // "roomProps". A null value shows as "Letters=null"; other values are left out.
    static std::string Keys(const Properties& p)
    {
        std::string s;
        for (auto& [k, v] : p)
            s += " " + k + (v.isNull() ? "=null" : "");
        return s;
    }
};

/// A small network object: records its instantiation data as seen in Awake, the
/// RPCs it receives in order, and serialises one int and one float from its owner.
class Probe : public engine::Component, public NetworkSerializable
{
  public:
    void Awake() override
    {
        // The object must carry a NetworkView, since the pointer is used below without a check;
        // the prefabs in Device add one before the Probe.
        view = gameObject().GetComponent<NetworkView>();
        dataAtAwake = view->instantiationData();
        // The cast drops the fraction, so 12.7 is logged as "RPC_Hit 12".
        view->OnRpc<float>("RPC_Hit",
                           [this](float d) { received.push_back("RPC_Hit " + std::to_string(int(d))); });
        // The sender is looked up inside the handler, while the call is being delivered. A call
        // with 3 and "hi" from actor 1 logs "RPC_Log 3 hi from 1".
        view->OnRpc<int32_t, std::string>("RPC_Log",
                                          [this](int32_t n, std::string w)
                                          {
                                              received.push_back(
                                                  "RPC_Log " + std::to_string(n) + " " + w + " from " +
                                                  std::to_string(view->currentMessage().senderActor));
                                          });
        view->OnRpc("RPC_Ping", [this] { received.push_back("RPC_Ping"); });
    }
    void OnSerializeNetworkView(SerializeStream& stream, const MessageInfo& info) override
    {
        // The same two calls serve writing and reading, so their order is the wire order: a field
        // added here must take the same place in both directions.
        stream.Serialize(health);
        stream.Serialize(travel);
        if (stream.isReading())
        {
            // Counted on the receiving side only; a copy that just writes keeps 0 reads and a
            // lastSentTime of -1.
            ++reads;
            lastSentTime = info.sentServerTime;
        }
    }

    NetworkView* view = nullptr;
    ValueArray dataAtAwake;
    std::vector<std::string> received;
    int32_t health = 0;
    float travel = 0;
    int reads = 0;
    double lastSentTime = -1;
};

struct Device
{
    Device(Hub& hub, const std::string& name, uint64_t seed) : world(seed)
    {
        net = &Network::Install(world.engine());
        net->UseHub(hub, name);
        // Registered before any Connect, so the log starts with the first connection events. The
        // network keeps this address, so a Device must not move; Devices holds each through a
        // unique_ptr for that.
        net->AddCallbackTarget(&events);
        net->SetNickname(name);
        // Every device registers the same names with the same components, so an object
        // instantiated by name on one can be built on the others.
        for (const char* prefab : {"TroopMaster", "BaseItemObject"})
            world.engine().prefabs().Register(prefab,
                                              [](engine::GameObject& go)
                                              {
                                                  go.AddComponent<NetworkView>();
                                                  go.AddComponent<Probe>();
                                              });
    }
    std::vector<Probe*> Probes() { return world.scene().FindObjectsOfType<Probe>(); }
    Probe* ProbeOf(int32_t viewId)
    {
        // Null when this device has no view with that id, which lets a test check that an object
        // has not arrived or is gone.
        NetworkView* v = net->FindView(viewId);
        return v ? v->gameObject().GetComponent<Probe>() : nullptr;
    }

    testing_support::HeadlessWorld world;
    Network* net = nullptr;
    Recorder events;
};

/// Steps the hub's clock and every device by one frame at a time.
class Devices
{
  public:
    explicit Devices(int count = 2, uint64_t seed = 7) : hub(seed)
    {
        // Names run "A", "B" and so on, and seeds count up from the hub's: with the defaults the
        // hub and A use 7 and B uses 8.
        for (int i = 0; i < count; ++i)
            devices.push_back(
                std::make_unique<Device>(hub, std::string(1, char('A' + i)), seed + uint64_t(i)));
    }
    // Engines go in reverse order of creation, so each restores the one before it as current.
    ~Devices()
    {
        while (!devices.empty())
            devices.pop_back();
    }
    Device& operator[](size_t i) { return *devices[i]; }

    void Step(int frames = 1)
    {
        for (int f = 0; f < frames; ++f)
        {
            // The hub moves first, by the same frame time each engine then steps, so their clocks
            // stay together.
            hub.Advance(testing_support::HeadlessWorld::kFrameTime);
            for (auto& d : devices)
                d->world.Step();
        }
    }
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 600)
    {
        for (int f = 0; f < maxFrames; ++f)
        {
            // Checked before stepping, so a condition that already holds costs no frame. The
            // default limit of 600 frames is 10 simulated seconds.
            if (done()) return true;
            Step();
        }
        return done();
    }
    /// Runs until nothing is travelling, then two more frames for the last events.
    void Settle(int maxFrames = 2000)
    {
        // The result is ignored: if messages are still travelling after maxFrames, the two extra
        // frames run and the call returns as usual.
        StepUntil([&] { return hub.inFlight() == 0; }, maxFrames);
        Step(2);
    }
    /// Connects every device; the first creates room `name`, the others join it.
    bool ConnectAndJoin(const std::string& name = "ABCD", RoomOptions options = {})
    {
        // 0 counts as unset and becomes the number of devices. A smaller explicit limit would keep
        // some out and make the last wait below fail.
        if (options.maxPlayers == 0) options.maxPlayers = int(devices.size());
        for (auto& d : devices)
            d->net->Connect();
        if (!StepUntil(
                [&]
                {
                    for (auto& d : devices)
                        if (!d->net->IsConnectedAndReady()) return false;
                    return true;
                }))
            return false;
        devices[0]->net->CreateRoom(name, options);
        // The others may join only once the room exists, so the first device must be inside before
        // they ask.
        if (!StepUntil([&] { return devices[0]->net->inRoom(); })) return false;
        for (size_t i = 1; i < devices.size(); ++i)
            devices[i]->net->JoinRoom(name);
        // Being in the room is not enough: each device must also count all the players, so the
        // first has heard of every later arrival. With three devices, each must report 3.
        return StepUntil(
            [&]
            {
                for (auto& d : devices)
                    if (!d->net->inRoom() || d->net->playerCount() != int(devices.size())) return false;
                return true;
            });
    }

    // Declared before the devices, so it is built before the clients that refer to it and
    // destroyed after them.
    Hub hub;
    std::vector<std::unique_ptr<Device>> devices;
};

} // namespace nettest
