/*
 * Runs one client's side of the room service. Public calls check connection and room state, update
 * the local copy in m_room where they can do so at once, and pass a ClientMessage to the open
 * Transport, which is either an online one or the in-process Loopback. Replies come back through
 * Update, which polls the transport and hands each message to Dispatch; Dispatch changes m_room or
 * the views and then tells the callback targets through Emit. A true result from a request
 * therefore means it was sent, not that it succeeded. Connect or offline mode comes first, then a
 * room, and only then objects, RPCs and properties.
 */
#include "engine/net/Network.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefabs.h"
#include "engine/core/SceneManager.h"
#include "engine/net/Hub.h"
#include "engine/net/NetworkView.h"
#include "engine/net/PendingView.h"
#include "engine/net/RoomService.h"

#include <algorithm>

namespace engine::net
{

namespace detail
{
// Carries the ids of the object being built from Network::Build to the view created inside the
// prefab call, which has no parameter for them. Outside a Build it is null, and being per thread
// it keeps engines on different threads apart.
thread_local PendingView* t_pendingView = nullptr;
} // namespace detail

namespace
{

// Offline mode: a private room service with this one client and no delay.
class Loopback : public Transport
{
  public:
    // The send callback ignores the client id because the service has just one client. Both
    // callbacks capture this, so a Loopback must stay at one address for its whole life.
    explicit Loopback(Engine& engine)
        : m_engine(engine),
          m_service([this](RoomService::ClientId, const ServerMessagePtr& m) { m_inbox.push_back(m); },
                    [this] { return m_engine.time().unscaledTime; })
    {
        // Done in the body because m_id is declared after m_service: its initialiser of 0 has to
        // run before the real id is stored.
        m_id = m_service.AddClient();
    }
    void Send(ClientMessage message) override
    {
        // The service handles the message inside this call. Whatever it answers waits in m_inbox
        // until the next Poll, so offline callbacks arrive from Update, as they do online, and not
        // in the middle of the caller's request.
        if (m_open) m_service.Handle(m_id, std::move(message));
    }
    void Poll(std::vector<ServerMessagePtr>& out) override
    {
        for (auto& m : m_inbox)
            out.push_back(std::move(m));
        m_inbox.clear();
    }
    double ServerTime() const override { return m_engine.time().unscaledTime; }
    void Close() override
    {
        // A second Close does nothing. The inbox is emptied after RemoveClient, so events the
        // removal itself produces are dropped as well.
        if (!m_open) return;
        m_open = false;
        m_service.RemoveClient(m_id, false);
        m_inbox.clear();
    }

  private:
    Engine& m_engine;
    // Declared before m_service, so it exists before the service can call back into it and is
    // destroyed after the service.
    std::vector<ServerMessagePtr> m_inbox;
    RoomService m_service;
    RoomService::ClientId m_id = 0;
    bool m_open = true;
};

constexpr const char* kOfflineRoom = "local";

} // namespace

namespace
{
// The last answer of Current(): the game asks for the network many times a frame,
// and the engine's service lookup hashes a type name each time. An engine keeps its
// network for its whole life (Install never replaces one), and a network that goes
// forgets itself here, so the pair never goes stale.
struct CurrentNetwork
{
    const Engine* engine = nullptr;
    Network* network = nullptr;
};
thread_local CurrentNetwork g_current; // engines, like Engine::Current, are per thread
} // namespace

Network& Network::Install(Engine& engine)
{
    // A repeated Install returns the first network and adds no second pair of hooks, which would
    // run Update twice a frame.
    if (Network* existing = engine.GetService<Network>()) return *existing;
    auto net = std::make_shared<Network>(engine);
    Network& ref = engine.SetService(net);
    engine.AddHook(FramePhase::NetworkEvents, [p = &ref](float dt) { p->Update(dt); });
    // What the frame's components sent goes out before the frame ends, not a frame late.
    engine.AddHook(FramePhase::Render, [p = &ref](float) { p->Flush(); });
    // Tells Update to leave the flushing to the Render hook. A Network made without Install keeps
    // this off and flushes at the end of its own Update.
    ref.m_flushAtFrameEnd = true;
    return ref;
}

Network* Network::Current()
{
    Engine* e = Engine::Current();
    if (!e) return nullptr;
    if (g_current.engine == e) return g_current.network;
    // A missing network is not remembered, so a call made before Install does not hide the network
    // installed later.
    Network* net = e->GetService<Network>();
    if (net) g_current = {e, net};
    return net;
}

Network::Network(Engine& engine) : m_engine(engine) {}

Network::~Network()
{
    // Views can outlive the network, so their back pointers are cleared here. The cached pair is
    // reset too, or Current() could return this address to a later engine that happens to sit
    // where the old one was.
    if (g_current.network == this) g_current = {};
    for (auto& [id, view] : m_views)
        view->m_network = nullptr;
    if (m_transport) m_transport->Close();
}

// ---- back end and connection ------------------------------------------------------

void Network::UseHub(Hub& hub, std::string deviceName)
{
    // The hub is held by reference and must outlive every later Connect. The device name is kept
    // as a copy and used again for each connection.
    m_connector = [&hub, deviceName = std::move(deviceName)] { return hub.Open(deviceName); };
}

void Network::UseConnector(std::function<std::unique_ptr<Transport>()> connector)
{
    // Takes effect at the next Connect; a transport that is already open stays as it is.
    m_connector = std::move(connector);
}

bool Network::Connect()
{
    // Offline mode ends before anything else is checked, so a Connect that then fails leaves the
    // network unconnected, not back offline.
    if (m_offline) SetOfflineMode(false);
    if (m_transport)
    {
        Log::Warn("[Network.Connect] already connected or connecting");
        return false;
    }
    if (!m_connector)
    {
        Log::Info("[Network.Connect] no online service is set up");
        return false;
    }
    m_transport = m_connector();
    if (!m_transport)
    {
        Log::Warn("[Network.Connect] the service could not be reached");
        return false;
    }
    // True means only that the attempt has started. m_ready stays false until ev::Connected
    // arrives, and until then the calls guarded by Ready refuse.
    ++m_generation;
    Send(msg::Connect{m_nickname});
    return true;
}

void Network::CloseTransport()
{
    // Brings the network back to the unconnected state. The new generation stops an Update that is
    // partway through a batch from this transport. m_localEvents is left alone, so an already
    // queued Disconnected is still delivered. m_offline is left to the callers, who each clear it.
    if (m_transport) m_transport->Close();
    m_transport.reset();
    ++m_generation;
    m_inbox.clear();
    m_ready = m_inLobby = false;
    ClearRoom();
}

void Network::Disconnect()
{
    if (!m_transport)
    {
        m_offline = false;
        return;
    }
    // Say goodbye through the same channel, so what was sent before still arrives.
    Send(msg::Disconnect{});
    CloseTransport();
    m_offline = false;
    // The closed transport can no longer deliver this event, so it is queued locally and the next
    // Update reports it. The callback therefore does not run inside Disconnect.
    m_localEvents.push_back(
        std::make_shared<const ServerMessage>(ev::Disconnected{DisconnectCause::ByClient}));
}

void Network::SetOfflineMode(bool on)
{
    if (on == m_offline) return;
    if (on)
    {
        // An open online connection is closed with its goodbye first. Its queued Disconnected has
        // cause ByClient, which Dispatch only reports, so it does not close the Loopback opened
        // below.
        if (m_transport) Disconnect();
        m_offline = true;
        m_transport = std::make_unique<Loopback>(m_engine);
        ++m_generation;
        // Offline counts as connected at once; the callback comes with the next events.
        m_ready = true;
        Send(msg::Connect{m_nickname});
        return;
    }
    // Leaving offline mode drops the room and the loopback at once and, unlike Disconnect, queues
    // no OnDisconnected.
    CloseTransport();
    m_offline = false;
}

void Network::SetNickname(std::string name)
{
    // Kept even without a connection, since Connect and SetOfflineMode send the stored name. In a
    // room the local entry changes at once, ahead of the service's answer.
    m_nickname = std::move(name);
    if (m_room)
        if (PlayerInfo* p = MutablePlayer(m_room->localActor)) p->nickname = m_nickname;
    if (m_transport) Send(msg::SetNickname{m_nickname});
}

void Network::SetSendRate(int perSecond)
{
    // The lower bound of 1 matters to Update, which divides by the smaller of the two rates.
    m_sendRate = std::clamp(perSecond, 1, 1000);
}
void Network::SetSerializationRate(int perSecond)
{
    m_serializationRate = std::clamp(perSecond, 1, 1000);
}

double Network::time() const
{
    // Online this is the transport's server time; offline or unconnected it is the engine's clock.
    // Times taken on either side of a connect come from different clocks and should not be
    // compared.
    if (m_transport && !m_offline) return m_transport->ServerTime();
    return m_engine.time().unscaledTime;
}

void Network::Send(ClientMessage message)
{
    // Without a transport the message is dropped silently, so callers check Ready or InRoom first
    // to be able to report a refusal.
    if (m_transport) m_transport->Send(std::move(message));
}

bool Network::Ready(const char* operation) const
{
    // The operation name serves only the log line. Offline mode passes at once, because
    // SetOfflineMode sets m_ready without waiting for the service.
    if (m_ready) return true;
    Log::Warn("[Network.{}] not connected and ready", operation);
    return false;
}

bool Network::InRoom(const char* operation) const
{
    if (m_room) return true;
    Log::Warn("[Network.{}] not in a room", operation);
    return false;
}

// ---- lobbies and rooms ------------------------------------------------------------------

bool Network::JoinLobby(const Lobby& lobby)
{
    if (!Ready("JoinLobby")) return false;
    Send(msg::JoinLobby{lobby});
    return true;
}

bool Network::LeaveLobby()
{
    if (!Ready("LeaveLobby")) return false;
    Send(msg::LeaveLobby{});
    return true;
}

bool Network::CreateRoom(const std::string& name, const RoomOptions& options, const Lobby& lobby)
{
    if (!Ready("CreateRoom")) return false;
    if (m_room)
    {
        Log::Warn("[Network.CreateRoom] already in room '{}'", m_room->name);
        return false;
    }
    // Offline the given name and lobby are ignored and the room gets the fixed local name; the
    // options still apply.
    if (m_offline)
        Send(msg::CreateRoom{kOfflineRoom, options, {}});
    else
        Send(msg::CreateRoom{name, options, lobby});
    return true;
}

bool Network::JoinRoom(const std::string& name)
{
    if (!Ready("JoinRoom")) return false;
    if (m_room)
    {
        Log::Warn("[Network.JoinRoom] already in room '{}'", m_room->name);
        return false;
    }
    // Offline there is only the local room, so any join makes it.
    if (m_offline) return CreateRoom(kOfflineRoom);
    Send(msg::JoinRoom{name});
    return true;
}

bool Network::JoinRandomRoom(const JoinRandomOptions& options)
{
    if (!Ready("JoinRandomRoom")) return false;
    if (m_room)
    {
        Log::Warn("[Network.JoinRandomRoom] already in room '{}'", m_room->name);
        return false;
    }
    // The filter options mean nothing with a single local room, so offline they are dropped and
    // the room is made with default options.
    if (m_offline) return CreateRoom(kOfflineRoom);
    Send(msg::JoinRandomRoom{options});
    return true;
}

bool Network::LeaveRoom(bool becomeInactive)
{
    if (!InRoom("LeaveRoom")) return false;
    Send(msg::LeaveRoom{becomeInactive});
    // Out of the room at once: what the room still sends until the service confirms
    // is dropped, and OnLeftRoom follows.
    ClearRoom();
    return true;
}

void Network::ClearRoom()
{
    // Drops only the room state. The entries in m_views and their game objects stay.
    m_room.reset();
}

std::vector<const PlayerInfo*> Network::players() const
{
    // Inactive players are skipped, so playerCount() counts active ones only, while player() finds
    // both kinds. The pointers lead into the room's own list: a player entering or leaving, or the
    // room being cleared, can leave them dangling, so don't keep them across an Update.
    std::vector<const PlayerInfo*> out;
    if (m_room)
        for (auto& p : m_room->players)
            if (!p.isInactive) out.push_back(&p);
    return out;
}

int Network::playerCount() const
{
    return int(players().size());
}

const PlayerInfo* Network::player(int actorNumber) const
{
    if (!m_room) return nullptr;
    for (auto& p : m_room->players)
        if (p.actorNumber == actorNumber) return &p;
    return nullptr;
}

PlayerInfo* Network::MutablePlayer(int actor)
{
    // The cast is valid because the entries belong to the non-const RoomState this network owns;
    // player() merely returns them as const.
    return const_cast<PlayerInfo*>(player(actor));
}

const PlayerInfo* Network::localPlayer() const
{
    return m_room ? player(m_room->localActor) : nullptr;
}
const PlayerInfo* Network::masterClient() const
{
    return m_room ? player(m_room->masterActor) : nullptr;
}

namespace
{
int SeatOf(const RoomState& room)
{
    // The seat is the local player's index in the list, inactive entries included. With actors 3,
    // 5 and 8 and local actor 5 it is 1. A local actor missing from the list gives 0, the same as
    // the first seat.
    for (size_t i = 0; i < room.players.size(); ++i)
        if (room.players[i].actorNumber == room.localActor) return int(i);
    return 0;
}
} // namespace

int Network::localSeat() const
{
    // 0 also stands for no room, so check for a room before reading it as the first seat.
    return m_room ? m_room->localSeat : 0;
}

std::optional<double> Network::awaySecondsLeft(int actorNumber) const
{
    // nullopt means the player is not marked away; 0 means the time has run out but no further
    // news has come. With a stored deadline of 130 the answer is 18 at time 112 and 0 at time 135.
    if (!m_room) return std::nullopt;
    auto it = m_room->awayUntil.find(actorNumber);
    if (it == m_room->awayUntil.end()) return std::nullopt;
    return std::max(0.0, it->second - time());
}

bool Network::reconnecting() const
{
    return m_transport && m_transport->Reconnecting();
}

bool Network::isMasterClient() const
{
    // Outside a room the answer is true only offline, where there is nobody else to be master.
    if (m_room) return m_room->masterActor == m_room->localActor;
    return m_offline;
}

bool Network::SetRoomOpen(bool open)
{
    if (!InRoom("SetRoomOpen")) return false;
    // The local flag changes before the service answers; a later RoomFlagsChanged overwrites both
    // flags with the service's values. The flag this call does not touch goes out as nullopt.
    m_room->isOpen = open;
    Send(msg::SetRoomFlags{open, std::nullopt});
    return true;
}

bool Network::SetRoomVisible(bool visible)
{
    if (!InRoom("SetRoomVisible")) return false;
    m_room->isVisible = visible;
    Send(msg::SetRoomFlags{std::nullopt, visible});
    return true;
}

void Network::ApplyProperties(Properties& target, const Properties& update)
{
    // Merges the update into the target: a null value deletes its key, another value adds or
    // replaces it, and keys not mentioned stay. {a:1, b:2} updated with {b:null, c:3} becomes
    // {a:1, c:3}. Local writes and service events both go through here, so the two follow the same
    // rule.
    for (auto& [k, v] : update)
    {
        if (v.isNull())
            target.erase(k);
        else
            target.insert_or_assign(k, v);
    }
}

namespace
{
bool CheckPropertySizes(const char* operation, const Properties& update)
{
    // The limit holds for each property alone, key and encoded value together, not for the whole
    // update. A 10-byte key with a 50-byte encoded value counts as 60, and a property exactly at
    // the limit passes. One that is too large refuses the entire update.
    for (auto& [k, v] : update)
    {
        size_t bytes = k.size() + EncodedSize(v);
        if (bytes > kMaxPropertyBytes)
        {
            Log::Error("[Network.{}] property '{}' refused: {} bytes, over the limit of {}", operation, k,
                       bytes, kMaxPropertyBytes);
            return false;
        }
    }
    return true;
}
} // namespace

bool Network::SetRoomProperties(const Properties& update)
{
    // Both checks come before the first change, so a refused update leaves the local copy
    // untouched and sends nothing.
    if (!InRoom("SetRoomProperties") || !CheckPropertySizes("SetRoomProperties", update)) return false;
    ApplyProperties(m_room->properties, update);
    Send(msg::SetRoomProperties{update});
    return true;
}

Value Network::GetRoomProperty(std::string_view key) const
{
    // No room and no such key both give an empty Value, so the caller cannot tell them apart.
    if (!m_room) return {};
    auto it = m_room->properties.find(key);
    return it == m_room->properties.end() ? Value{} : it->second;
}

bool Network::SetPlayerProperties(const Properties& update)
{
    if (!InRoom("SetPlayerProperties")) return false;
    return SetPlayerProperties(m_room->localActor, update);
}

bool Network::SetPlayerProperties(int actorNumber, const Properties& update)
{
    if (!InRoom("SetPlayerProperties")) return false;
    // The refusal happens before the local copy changes, so this client cannot show itself another
    // player's properties in a state the service never confirmed.
    if (actorNumber != m_room->localActor)
    {
        Log::Warn("[Network.SetPlayerProperties] refused: player {} may only write its own properties, not "
                  "player {}'s",
                  m_room->localActor, actorNumber);
        return false;
    }
    if (!CheckPropertySizes("SetPlayerProperties", update)) return false;
    if (PlayerInfo* p = MutablePlayer(actorNumber)) ApplyProperties(p->properties, update);
    Send(msg::SetPlayerProperties{actorNumber, update});
    return true;
}

Value Network::GetPlayerProperty(int actorNumber, std::string_view key) const
{
    const PlayerInfo* p = player(actorNumber);
    if (!p) return {};
    auto it = p->properties.find(key);
    return it == p->properties.end() ? Value{} : it->second;
}

// ---- objects and RPCs ------------------------------------------------------------------

GameObject* Network::Instantiate(const std::string& prefab, Vec2 position, float rotation, ValueArray data)
{
    if (!InRoom("Instantiate")) return nullptr;
    return InstantiateAs(m_room->localActor, prefab, position, rotation, std::move(data));
}

GameObject* Network::InstantiateRoomObject(const std::string& prefab, Vec2 position, float rotation,
                                           ValueArray data)
{
    if (!InRoom("InstantiateRoomObject")) return nullptr;
    if (!isMasterClient())
    {
        Log::Warn("[Network.InstantiateRoomObject] '{}' refused: only the master client creates room objects",
                  prefab);
        return nullptr;
    }
    // The room becomes the owner, but the view id still comes from the creating player's own
    // range.
    return InstantiateAs(kRoomOwner, prefab, position, rotation, std::move(data));
}

GameObject* Network::InstantiateAs(int owner, const std::string& prefab, Vec2 position, float rotation,
                                   ValueArray data)
{
    // Prefab name and encoded data share the size limit of an RPC. It is checked before building,
    // so a refused object never appears locally.
    size_t bytes = prefab.size() + EncodedSize(data);
    if (bytes > kMaxRpcBytes)
    {
        Log::Error("[Network.Instantiate] '{}' refused: {} bytes of data, over the limit of {}", prefab,
                   bytes, kMaxRpcBytes);
        return nullptr;
    }
    // Numbers are not handed back by Destroy, so this limit counts every object created since
    // joining, not those still alive. Going past it would run into the next actor's range of ids.
    if (m_nextViewNumber >= kViewIdsPerActor)
    {
        Log::Error("[Network.Instantiate] '{}' refused: no view ids left for this player", prefab);
        return nullptr;
    }
    // Each actor has its own block of ids, so clients can number objects without asking the
    // service. If kViewIdsPerActor were 1000, actor 3's fifth object would get 3005. Numbers start
    // at 1 on joining. With actor numbers from 1 up, the ids below the first block stay free for
    // scene views.
    int32_t viewId = m_room->localActor * kViewIdsPerActor + m_nextViewNumber;
    // Built locally before anything is sent, so a prefab that cannot be built is not announced to
    // the others and uses up no number. The data goes in as a copy because the message needs it
    // afterwards.
    GameObject* go = Build(viewId, owner, m_room->localActor, prefab, position, rotation, data);
    if (!go) return nullptr;
    ++m_nextViewNumber;
    Send(msg::Instantiate{viewId, owner == kRoomOwner, prefab, position, rotation, std::move(data), time()});
    return go;
}

GameObject* Network::Build(int32_t viewId, int owner, int creator, const std::string& prefab, Vec2 position,
                           float rotation, ValueArray data)
{
    if (!m_engine.prefabs().Has(prefab))
    {
        Log::Error("[Network.Instantiate] no prefab named '{}'", prefab);
        return nullptr;
    }
    // Used both for the client's own objects and for those announced by the service. The record
    // and the data it points to live on this call's stack, so a view must take what it needs
    // before Build returns.
    detail::PendingView pending{this, viewId, owner, creator, &data, false};
    // The previous record is put back at the end, so a Build started while another one is running
    // does not lose the outer object's ids.
    detail::PendingView* outer = detail::t_pendingView;
    detail::t_pendingView = &pending;
    GameObject* go =
        m_engine.prefabs().Instantiate(prefab, m_engine.scenes().ActiveScene(), position, rotation);
    // A prefab without a view of its own still needs one to be reached.
    if (go && !pending.claimed) go->AddComponent<NetworkView>();
    detail::t_pendingView = outer;
    return go;
}

bool Network::Destroy(GameObject* object)
{
    if (!object) return false;
    NetworkView* view = object->GetComponent<NetworkView>();
    if (!view)
    {
        Log::Warn("[Network.Destroy] '{}' has no network view", object->name());
        return false;
    }
    return Destroy(*view);
}

bool Network::Destroy(NetworkView& view)
{
    if (!InRoom("Destroy")) return false;
    // Scene views are refused here, because AttachSceneView marks them as not instantiated.
    if (!view.isInstantiated())
    {
        Log::Warn("[Network.Destroy] view {} was not network-instantiated", view.viewId());
        return false;
    }
    // The owner may destroy its own view, and the master client may destroy anyone's.
    if (!view.IsMine() && !isMasterClient())
    {
        Log::Warn("[Network.Destroy] view {} refused: owned by player {}", view.viewId(),
                  view.ownerActorNumber());
        return false;
    }
    // The view leaves the table before its object is destroyed, so from here on messages for this
    // id no longer find it.
    Send(msg::Destroy{view.viewId()});
    UnregisterView(view);
    engine::Destroy(&view.gameObject());
    return true;
}

bool Network::Rpc(NetworkView& view, const std::string& name, RpcTarget target, ValueArray args)
{
    if (!InRoom("Rpc")) return false;
    // Comparing the table entry with the view itself also catches a view that was unregistered or
    // whose id now belongs to another one.
    if (view.viewId() == 0 || FindView(view.viewId()) != &view)
    {
        Log::Warn("[Network.Rpc] '{}' refused: the view has no network id", name);
        return false;
    }
    size_t bytes = name.size() + EncodedSize(args);
    if (bytes > kMaxRpcBytes)
    {
        Log::Error("[Network.Rpc] '{}' refused: {} bytes, over the limit of {}", name, bytes, kMaxRpcBytes);
        return false;
    }
    // No handler is called here, whatever the target: Receive runs on this client only if the
    // service sends an ev::Rpc back to it. rpcSent is told after the checks, so it does not see
    // refused calls.
    if (rpcSent) rpcSent(name, target);
    Send(msg::Rpc{view.viewId(), name, target, std::move(args), time()});
    return true;
}

void Network::AttachSceneView(NetworkView& view, int32_t viewId)
{
    // Scene views use ids from 1 to kViewIdsPerActor - 1, below the blocks used for instantiated
    // objects. 0 stands for no id, as Rpc assumes.
    if (viewId <= 0 || viewId >= kViewIdsPerActor)
    {
        Log::Error("[Network.AttachSceneView] scene view id {} out of range", viewId);
        return;
    }
    // Attaching the same view again is allowed, and so is taking the id of a view that is about to
    // be destroyed. A live view keeps its id.
    auto it = m_views.find(viewId);
    if (it != m_views.end() && it->second != &view && !it->second->isDestroyPending())
    {
        Log::Error("[Network.AttachSceneView] view id {} is already taken", viewId);
        return;
    }
    if (view.m_network && view.m_network != this)
    {
        Log::Error("[Network.AttachSceneView] view {} belongs to another device's network", viewId);
        return;
    }
    // Must come before the new id is set: UnregisterView looks the view up by its current id and
    // would otherwise leave the old entry behind.
    UnregisterView(view);
    view.m_network = this;
    view.m_viewId = viewId;
    view.m_owner = kRoomOwner;
    view.m_instantiated = false;
    RegisterView(view);
}

NetworkView* Network::FindView(int32_t viewId) const
{
    auto it = m_views.find(viewId);
    return it == m_views.end() ? nullptr : it->second;
}

void Network::RegisterView(NetworkView& view)
{
    m_views[view.viewId()] = &view;
}

void Network::UnregisterView(NetworkView& view)
{
    // The entry goes only if it still points to this view. One whose id has since been taken by
    // another must not remove its successor.
    auto it = m_views.find(view.viewId());
    if (it != m_views.end() && it->second == &view) m_views.erase(it);
}

// ---- callbacks and events ------------------------------------------------------------------

void Network::AddCallbackTarget(NetworkCallbacks* target)
{
    // Null and repeated targets are ignored, so a target hears each event once however often it is
    // added.
    if (target && std::find(m_callbacks.begin(), m_callbacks.end(), target) == m_callbacks.end())
        m_callbacks.push_back(target);
}

void Network::RemoveCallbackTarget(NetworkCallbacks* target)
{
    auto it = std::find(m_callbacks.begin(), m_callbacks.end(), target);
    if (it == m_callbacks.end()) return;
    // While Emit is running, erasing would shift the list and make its loop skip a target, so the
    // slot is only blanked and Emit removes it later.
    if (m_callbackDepth > 0)
        *it = nullptr;
    else
        m_callbacks.erase(it);
}

void Network::Emit(const std::function<void(NetworkCallbacks&)>& call)
{
    // Handlers may add or remove targets, or cause another Emit. The loop goes by index because an
    // added target can reallocate the list, and that target still hears the current event. Blanked
    // slots are removed only when the outermost Emit ends, since an outer loop may still be
    // counting on the positions.
    ++m_callbackDepth;
    for (size_t i = 0; i < m_callbacks.size(); ++i)
        if (NetworkCallbacks* t = m_callbacks[i]) call(*t);
    if (--m_callbackDepth == 0) std::erase(m_callbacks, nullptr);
}

void Network::Update(float dt)
{
    if (m_room && !m_offline)
    {
        // Views are not written more often than the send rate allows: a send rate of 20 with a
        // serialisation rate of 30 gives 20 a second, an interval of 0.05 s.
        int rate = std::min(m_serializationRate, m_sendRate);
        double interval = 1.0 / rate;
        m_serializeAccumulator += dt;
        if (m_serializeAccumulator >= interval)
        {
            // Keeps the remainder so the average rate holds, but at most one interval of it, so a
            // long stall is not followed by a burst. At an interval of 0.1 s, a frame of 0.5 s
            // leaves 0.1, not 0.4: one extra write in the next frame and no more.
            m_serializeAccumulator = std::min(m_serializeAccumulator - interval, interval);
            SerializeViews();
        }
    }

    // Handled before the transport check below, because a Disconnected queued by Disconnect must
    // be reported even though no transport is left. The swap lets a handler queue new events
    // during the loop; those wait for the next Update.
    std::vector<ServerMessagePtr> local;
    local.swap(m_localEvents);
    for (auto& m : local)
        Dispatch(*m);

    if (!m_transport) return;
    m_transport->Poll(m_inbox);
    // A handler may close the transport, which clears m_inbox, so the loop runs over its own list.
    // That list also keeps the current message alive while its handlers still read from it.
    std::vector<ServerMessagePtr> batch;
    batch.swap(m_inbox);
    const uint32_t generation = m_generation;
    for (auto& m : batch)
    {
        if (m_generation != generation) break; // disconnected by a handler: the rest is stale
        Dispatch(*m);
    }
    // What the handlers sent this frame leaves together: with the frame's
    // serialisation and RPCs at its end when the engine flushes then (one datagram a
    // frame, not two), at once otherwise.
    if (m_transport && !m_flushAtFrameEnd) m_transport->Flush();
}

void Network::Flush()
{
    if (m_transport) m_transport->Flush();
}

void Network::SerializeViews()
{
    // Inactive players don't count, so a client alone with kept seats writes nothing.
    if (playerCount() < 2) return; // nobody to read it
    std::vector<NetworkView*> views;
    for (auto& [id, view] : m_views)
        if (view->IsMine() && view->isActiveAndEnabled() && view->HasSerializers()) views.push_back(view);
    // Sorted so that the sending order follows the ids and not the order of the table.
    std::sort(views.begin(), views.end(), [](auto* a, auto* b) { return a->viewId() < b->viewId(); });
    // One time for the whole pass, so receivers see all views of this round with the same
    // timestamp.
    const double now = time();
    for (NetworkView* view : views)
    {
        ValueArray values;
        if (view->WriteSerialization(values, MessageInfo{m_room->localActor, now}))
            Send(msg::Serialize{view->viewId(), std::move(values), now});
    }
}

void Network::Dispatch(const ServerMessage& message)
{
    // The lambda is compiled separately for each event type, and if constexpr keeps just the
    // matching branch. The final static_assert depends on M, so it fails the build only when some
    // event type reaches it. State is changed before Emit, so handlers already see the new state.
    std::visit(
        [this](const auto& m)
        {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, ev::Connected>)
            {
                m_ready = true;
                Emit([](NetworkCallbacks& c) { c.OnConnectedAndReady(); });
            }
            else if constexpr (std::is_same_v<M, ev::Disconnected>)
            {
                // Our own goodbye was handled when it was asked for; only a loss closes here
                // (the connection may already be a new one).
                if (m.cause != DisconnectCause::ByClient)
                {
                    // The transport is closed before the callback, so a handler can call Connect
                    // again right away. Closing also changes the generation, which makes Update
                    // drop the rest of the batch.
                    Log::Warn("[Network.OnDisconnected] connection lost: {}", DisconnectCauseName(m.cause));
                    CloseTransport();
                    m_offline = false;
                }
                Emit([&](NetworkCallbacks& c) { c.OnDisconnected(m.cause); });
            }
            else if constexpr (std::is_same_v<M, ev::Error>)
            {
                Log::Warn("[Network.OnError] {}: {}", ErrorCodeName(m.code), m.message);
                Emit([&](NetworkCallbacks& c) { c.OnNetworkError(m.code, m.message); });
            }
            else if constexpr (std::is_same_v<M, ev::LobbyJoined>)
            {
                m_inLobby = true;
                Emit([](NetworkCallbacks& c) { c.OnJoinedLobby(); });
            }
            else if constexpr (std::is_same_v<M, ev::LobbyLeft>)
            {
                m_inLobby = false;
                Emit([](NetworkCallbacks& c) { c.OnLeftLobby(); });
            }
            else if constexpr (std::is_same_v<M, ev::RoomCreated>)
                Emit([](NetworkCallbacks& c) { c.OnCreatedRoom(); });
            else if constexpr (std::is_same_v<M, ev::CreateRoomFailed>)
            {
                Log::Warn("[Network.OnCreateRoomFailed] {}: {}", ErrorCodeName(m.code), m.message);
                Emit([&](NetworkCallbacks& c) { c.OnCreateRoomFailed(m.code, m.message); });
            }
            else if constexpr (std::is_same_v<M, ev::JoinRoomFailed>)
            {
                Log::Warn("[Network.OnJoinRoomFailed] {}: {}", ErrorCodeName(m.code), m.message);
                Emit([&](NetworkCallbacks& c) { c.OnJoinRoomFailed(m.code, m.message); });
            }
            else if constexpr (std::is_same_v<M, ev::JoinRandomFailed>)
                Emit([&](NetworkCallbacks& c) { c.OnJoinRandomFailed(m.code, m.message); });
            else if constexpr (std::is_same_v<M, ev::JoinedRoom>)
            {
                // The message is a full snapshot that replaces whatever room was there. View
                // numbering starts again at 1, and all of it is in place before OnJoinedRoom, so a
                // handler can instantiate objects straight away.
                auto room = std::make_unique<RoomState>();
                room->name = m.name;
                room->maxPlayers = m.maxPlayers;
                room->isOpen = m.isOpen;
                room->isVisible = m.isVisible;
                room->properties = m.properties;
                room->lobbyProperties = m.lobbyProperties;
                room->players = m.players;
                room->masterActor = m.masterActor;
                room->localActor = m.localActor;
                room->localSeat = SeatOf(*room);
                m_room = std::move(room);
                m_inLobby = false;
                m_nextViewNumber = 1;
                m_serializeAccumulator = 0;
                Emit([](NetworkCallbacks& c) { c.OnJoinedRoom(); });
            }
            else if constexpr (std::is_same_v<M, ev::LeftRoom>)
                Emit([](NetworkCallbacks& c) { c.OnLeftRoom(); });
            else if (!m_room)
                return; // room news for a room this client has left
            else if constexpr (std::is_same_v<M, ev::PlayerEntered>)
            {
                m_room->players.push_back(m.player);
                m_room->localSeat = SeatOf(*m_room);
                PlayerInfo copy = m.player;
                Emit([&](NetworkCallbacks& c) { c.OnPlayerEnteredRoom(copy); });
            }
            else if constexpr (std::is_same_v<M, ev::PlayerLeft>)
            {
                // Players are looked up first, and news about an unknown one is ignored without a
                // callback.
                PlayerInfo* p = MutablePlayer(m.actorNumber);
                if (!p) return;
                // Copied before the list changes, because erasing would leave p pointing at
                // another entry or past the end. Handlers still get the full data of the player
                // who left.
                PlayerInfo copy = *p;
                copy.isInactive = m.becameInactive;
                // Whether the entry is kept as inactive or removed, the countdown is over; a
                // leftover deadline would keep awaySecondsLeft answering.
                m_room->awayUntil.erase(m.actorNumber);
                if (m.becameInactive)
                    p->isInactive = true;
                else
                    std::erase_if(m_room->players,
                                  [&](const PlayerInfo& q) { return q.actorNumber == m.actorNumber; });
                Emit([&](NetworkCallbacks& c) { c.OnPlayerLeftRoom(copy); });
            }
            else if constexpr (std::is_same_v<M, ev::PlayerConnection>)
            {
                const PlayerInfo* p = player(m.actorNumber);
                if (!p) return;
                // Stored as a moment and not as a duration, so it needs no updating each frame. 30
                // seconds reported at time 100 gives 130; a negative remainder counts as 0.
                if (m.away)
                    m_room->awayUntil[m.actorNumber] = time() + std::max(0.0, m.secondsLeft);
                else
                    m_room->awayUntil.erase(m.actorNumber);
                Log::Info("[Network.OnPlayerConnection] player {} {}", m.actorNumber,
                          m.away ? "lost the connection; the seat is kept" : "is back");
                PlayerInfo copy = *p;
                Emit([&](NetworkCallbacks& c) { c.OnPlayerConnectionChanged(copy, m.away); });
            }
            else if constexpr (std::is_same_v<M, ev::MasterSwitched>)
            {
                m_room->masterActor = m.masterActor;
                const PlayerInfo* p = player(m.masterActor);
                // If the new master is not in the list, handlers still get its actor number, with
                // empty name and properties.
                PlayerInfo copy = p ? *p : PlayerInfo{m.masterActor, {}, {}, false};
                Emit([&](NetworkCallbacks& c) { c.OnMasterClientSwitched(copy); });
            }
            else if constexpr (std::is_same_v<M, ev::RoomPropertiesChanged>)
            {
                // This may repeat a change that SetRoomProperties already made locally. Applying
                // it again gives the same result, and the callback is raised from here, not from
                // the setter.
                ApplyProperties(m_room->properties, m.changed);
                Emit([&](NetworkCallbacks& c) { c.OnRoomPropertiesChanged(m.changed); });
            }
            else if constexpr (std::is_same_v<M, ev::PlayerPropertiesChanged>)
            {
                PlayerInfo* p = MutablePlayer(m.actorNumber);
                if (!p) return;
                ApplyProperties(p->properties, m.changed);
                PlayerInfo copy = *p;
                Emit([&](NetworkCallbacks& c) { c.OnPlayerPropertiesChanged(copy, m.changed); });
            }
            else if constexpr (std::is_same_v<M, ev::PlayerNicknameChanged>)
            {
                // The list is updated without a callback, as it is for the room flags below.
                if (PlayerInfo* p = MutablePlayer(m.actorNumber)) p->nickname = m.nickname;
            }
            else if constexpr (std::is_same_v<M, ev::RoomFlagsChanged>)
            {
                m_room->isOpen = m.isOpen;
                m_room->isVisible = m.isVisible;
            }
            else if constexpr (std::is_same_v<M, ev::Rpc>)
            {
                NetworkView* view = FindView(m.viewId);
                if (!view)
                {
                    Log::Warn("[Network.Rpc] dropped '{}': no view {} here", m.name, m.viewId);
                    return;
                }
                view->Receive(m.name, m.args, MessageInfo{m.sender, m.sentTime});
            }
            else if constexpr (std::is_same_v<M, ev::Instantiated>)
            {
                // A second announcement of the same id is ignored, so no duplicate object appears.
                if (FindView(m.viewId)) return; // already here
                if (!Build(m.viewId, m.owner, m.creator, m.prefab, m.position, m.rotation, m.data))
                    Log::Error("[Network.OnInstantiate] could not build '{}' for view {}", m.prefab,
                               m.viewId);
            }
            else if constexpr (std::is_same_v<M, ev::Destroyed>)
            {
                if (NetworkView* view = FindView(m.viewId))
                {
                    // Unregistered first, so a later message in the same batch no longer reaches
                    // an object on its way out. An unknown id is ignored, for instance when this
                    // client has already destroyed the object itself.
                    UnregisterView(*view);
                    engine::Destroy(&view->gameObject());
                }
            }
            else if constexpr (std::is_same_v<M, ev::Serialized>)
            {
                // State for an unknown view is skipped without a log line, unlike an RPC.
                if (NetworkView* view = FindView(m.viewId))
                    view->ReadSerialization(m.values, MessageInfo{m.sender, m.sentTime});
            }
            else
                static_assert(sizeof(M) == 0, "a service event without a case here");
        },
        message);
}

// ---- names --------------------------------------------------------------------------------

const char* ErrorCodeName(ErrorCode code)
{
    // The switch has no default, so compilers that check enum switches can point out a new code
    // without a name. A value outside the enum falls through to the last return, so the result is
    // never null.
    switch (code)
    {
    case ErrorCode::Ok:
        return "ok";
    case ErrorCode::NotConnected:
        return "not connected";
    case ErrorCode::InvalidOperation:
        return "invalid operation";
    case ErrorCode::RoomNameTaken:
        return "room name taken";
    case ErrorCode::RoomNotFound:
        return "room not found";
    case ErrorCode::RoomFull:
        return "room full";
    case ErrorCode::RoomClosed:
        return "room closed";
    case ErrorCode::NoMatchFound:
        return "no match found";
    case ErrorCode::InvalidFilter:
        return "invalid filter";
    case ErrorCode::NotAllowed:
        return "not allowed";
    case ErrorCode::ValueTooLarge:
        return "value too large";
    case ErrorCode::InvalidArgument:
        return "invalid argument";
    case ErrorCode::VersionMismatch:
        return "version mismatch";
    case ErrorCode::TooManyTries:
        return "too many tries";
    case ErrorCode::RateLimited:
        return "rate limited";
    case ErrorCode::SeatLost:
        return "seat lost";
    }
    return "unknown error";
}

const char* DisconnectCauseName(DisconnectCause cause)
{
    switch (cause)
    {
    case DisconnectCause::None:
        return "none";
    case DisconnectCause::ByClient:
        return "by client";
    case DisconnectCause::Timeout:
        return "timeout";
    case DisconnectCause::ByServer:
        return "by server";
    }
    return "unknown";
}

} // namespace engine::net
