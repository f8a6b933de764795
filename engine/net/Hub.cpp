/*
 * Carries messages between in-process clients and one RoomService, delaying each as a network
 * would. A client's Send puts its message in m_uplink, ordered by due time; Pump hands due ones to
 * the service, whose replies come back through Deliver into the receiving link's downlink queue,
 * and Poll takes them out once due. All due times are on the hub's clock, which moves by Advance
 * or follows real time. A connection that closes or is cut lets go of its hub pointer, so either
 * side may be destroyed first.
 */
#include "engine/net/Hub.h"

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/net/MessageCodec.h"

#include <algorithm>
#include <chrono>

namespace engine::net
{

// The client's end of a link. The caller of Open owns it, while the hub keeps a plain pointer that
// Hub::Close clears. A null m_hub means closed or cut: Send then does nothing and ServerTime stays
// at the last time seen.
class Hub::Connection : public Transport
{
  public:
    Connection(Hub& hub, RoomService::ClientId id) : m_hub(&hub), m_id(id) {}
    ~Connection() override { Close(); }

    void Send(ClientMessage message) override
    {
        if (m_hub) m_hub->SendUp(m_id, std::move(message));
    }
    void Poll(std::vector<ServerMessagePtr>& out) override
    {
        // After a cut, the closing notice is handed out once and later polls return nothing.
        if (!m_hub)
        {
            for (auto& m : m_final)
                out.push_back(std::move(m));
            m_final.clear();
            return;
        }
        m_hub->Pump();
        m_hub->TickIfDue();
        // Looked up only after Pump, which may erase links. The clock is read after it too, so a
        // reply produced without delay can come out in this same poll.
        auto it = m_hub->m_links.find(m_id);
        if (it == m_hub->m_links.end()) return;
        auto& q = it->second.downlink;
        const double now = m_hub->now();
        while (!q.empty() && q.front().first <= now)
        {
            out.push_back(std::move(q.front().second));
            q.pop_front();
        }
    }
    double ServerTime() const override { return m_hub ? m_hub->now() : m_lastTime; }
    void Close() override
    {
        if (!m_hub) return;
        m_lastTime = m_hub->now();
        m_hub->Close(m_id);
        m_hub = nullptr;
    }
    // The hub cut this connection (a drop): keep only what the device itself notices.
    void Cut(ServerMessagePtr last)
    {
        // The clock must be read before the hub pointer is cleared.
        m_lastTime = m_hub->now();
        m_final.push_back(std::move(last));
        m_hub = nullptr;
    }

  private:
    Hub* m_hub;
    RoomService::ClientId m_id;
    double m_lastTime = 0;
    std::vector<ServerMessagePtr> m_final;
};

Hub::Hub(uint64_t seed, ServiceConfig config) : m_rng(seed)
{
    m_service = std::make_unique<RoomService>([this](RoomService::ClientId c, const ServerMessagePtr& m)
                                              { Deliver(c, m); },
                                              [this] { return now(); }, std::move(config));
}

// The hub's members are still alive while this body runs, so Cut can read the clock through it.
Hub::~Hub()
{
    // Connections that outlive the hub must not call back into it.
    for (auto& [id, link] : m_links)
        if (link.connection)
            link.connection->Cut(
                std::make_shared<const ServerMessage>(ev::Disconnected{DisconnectCause::ByServer}));
}

double Hub::now() const
{
    if (!m_steady) return m_now;
    double t = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    return t - m_steadyStart;
}

void Hub::Advance(double seconds)
{
    // Negative steps are ignored, so simulated time never runs back. On the steady clock the step
    // has no effect, but due messages and the service's tick are still handled.
    if (seconds > 0 && !m_steady) m_now += seconds;
    Pump();
    m_service->Tick();
}

void Hub::TickIfDue()
{
    // On the steady clock nobody calls Advance, so polls drive the expiry of
    // inactive players, a few times a second.
    if (!m_steady || now() - m_lastTick < 0.25) return;
    m_lastTick = now();
    m_service->Tick();
}

void Hub::UseSteadyClock()
{
    // Shifts the origin so time goes on from the simulated value: with m_now = 5 and a steady
    // reading of 100, the start is 95 and now() still gives 5.
    m_steadyStart =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count() - m_now;
    m_steady = true;
}

std::unique_ptr<Transport> Hub::Open(const std::string& deviceName)
{
    RoomService::ClientId id = m_service->AddClient();
    auto conn = std::make_unique<Connection>(*this, id);
    Link& link = m_links[id];
    link.device = deviceName;
    link.connection = conn.get();
    return conn;
}

void Hub::SetConditions(const std::string& deviceName, LinkConditions conditions)
{
    // Read by Delay when a message is sent, so messages already travelling keep their due times.
    // The device need not be open yet.
    m_conditions[deviceName] = conditions;
}

void Hub::Drop(const std::string& deviceName)
{
    for (auto it = m_links.begin(); it != m_links.end(); ++it)
    {
        Link& link = it->second;
        if (link.device != deviceName || link.closing) continue;
        RoomService::ClientId id = it->first;
        // Messages the device sent that have not yet arrived are lost with it.
        for (auto u = m_uplink.begin(); u != m_uplink.end();)
            u = u->second.client == id ? m_uplink.erase(u) : std::next(u);
        Connection* conn = link.connection;
        // The link goes before the service is told, so anything the service sends this client
        // during the removal finds no link in Deliver. `conn` was copied out first because erasing
        // destroys `link`.
        m_links.erase(it);
        m_service->RemoveClient(id, true);
        if (conn)
            conn->Cut(std::make_shared<const ServerMessage>(ev::Disconnected{DisconnectCause::Timeout}));
        return;
    }
}

void Hub::SetAway(const std::string& deviceName, bool away, double secondsLeft)
{
    // Reaches each open link of that name, unlike Drop, which stops at the first. Replies that
    // come back through Deliver only append to queues, so the loop over m_links stays valid.
    for (auto& [id, link] : m_links)
        if (link.device == deviceName && !link.closing) m_service->SetAway(id, away, secondsLeft);
}

size_t Hub::inFlight() const
{
    // Counts closing markers too, and messages already due that nobody has polled.
    size_t n = m_uplink.size();
    for (auto& [id, link] : m_links)
        n += link.downlink.size();
    return n;
}

double Hub::Delay(const std::string& device)
{
    auto it = m_conditions.find(device);
    if (it == m_conditions.end()) return 0;
    double d = std::max(0.0, it->second.latency);
    // Latency 0.1 with jitter 0.05 gives 0.1 to 0.15 s. The draws come from the hub's seeded
    // generator, so their order affects later delays.
    if (it->second.jitter > 0) d += std::uniform_real_distribution<double>(0, it->second.jitter)(m_rng);
    return d;
}

void Hub::Deliver(RoomService::ClientId client, const ServerMessagePtr& message)
{
    auto it = m_links.find(client);
    if (it == m_links.end() || it->second.closing) return;
    Link& link = it->second;
    ServerMessagePtr sent = message;
    if (m_wire)
    {
        // Each receiver gets its own decoded copy here; without wire encoding, the message object
        // is shared.
        auto back = DecodeServerMessage(EncodeMessage(*message));
        LEXICLAW_ASSERT(back, "a server message did not survive its own wire form");
        if (!back)
        {
            Log::Error("[Hub.Deliver] message kind {} did not survive its wire form", message->index());
            return;
        }
        sent = std::make_shared<const ServerMessage>(std::move(*back));
    }
    // One ordered channel per link: a later message never overtakes an earlier one.
    double at = std::max(link.lastDown, now() + Delay(link.device));
    // If the last message is due at 1.30 and this one would be at 1.25, it waits until 1.30. The
    // queue thus stays sorted by time, which lets Poll stop at the first message not yet due.
    link.lastDown = at;
    link.downlink.emplace_back(at, std::move(sent));
}

void Hub::SendUp(RoomService::ClientId client, ClientMessage message)
{
    auto it = m_links.find(client);
    if (it == m_links.end() || it->second.closing) return;
    Link& link = it->second;
    if (m_wire)
    {
        auto back = DecodeClientMessage(EncodeMessage(message));
        LEXICLAW_ASSERT(back, "a client message did not survive its own wire form");
        if (!back)
        {
            Log::Error("[Hub.SendUp] message kind {} did not survive its wire form", message.index());
            return;
        }
        message = std::move(*back);
    }
    double at = std::max(link.lastUp, now() + Delay(link.device));
    link.lastUp = at;
    // Breaks ties between equal due times, so messages leave m_uplink in the order they were sent.
    uint64_t seq = ++m_seq;
    m_uplink.emplace(std::make_pair(at, seq), Uplink{at, seq, client, std::move(message)});
    // Without delay the service handles the message before Send returns, unless a Pump is already
    // running.
    if (at <= now()) Pump();
}

void Hub::Close(RoomService::ClientId client)
{
    auto it = m_links.find(client);
    if (it == m_links.end()) return;
    Link& link = it->second;
    link.connection = nullptr;
    link.downlink.clear();
    // What the client sent before closing still arrives; then the service lets it go.
    double at = std::max(link.lastUp, now());
    link.lastUp = at;
    // From here SendUp and Deliver ignore the client. The link itself stays until Pump reaches the
    // empty message queued below, which sorts behind everything the client sent.
    link.closing = true;
    uint64_t seq = ++m_seq;
    m_uplink.emplace(std::make_pair(at, seq), Uplink{at, seq, client, std::nullopt});
    Pump();
}

void Hub::Pump()
{
    // Handling a message can lead back here. The inner call returns at once and the outer loop
    // picks up new entries due by `t`; later ones wait for the next Pump.
    if (m_pumping) return;
    m_pumping = true;
    const double t = now();
    while (!m_uplink.empty() && m_uplink.begin()->first.first <= t)
    {
        // Moved out and erased before handling, because the handler may change m_uplink.
        Uplink u = std::move(m_uplink.begin()->second);
        m_uplink.erase(m_uplink.begin());
        if (u.message)
            m_service->Handle(u.client, std::move(*u.message));
        else
        {
            m_service->RemoveClient(u.client, false);
            m_links.erase(u.client);
        }
    }
    m_pumping = false;
}

} // namespace engine::net
