#include "server/relay/HostWorker.h"

#include "engine/net/MessageCodec.h"
#include "server/relay/ShortSlice.h"
#include "server/relay/SocketBatch.h"

#include <enet/enet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>

namespace relay
{

using namespace engine::net;

namespace
{

void Wake(int fd)
{
    const uint64_t one = 1;
    // A full counter still wakes the reader; nothing else can go wrong here.
    [[maybe_unused]] ssize_t n = write(fd, &one, sizeof one);
}

void Settle(int fd)
{
    uint64_t count = 0;
    [[maybe_unused]] ssize_t n = read(fd, &count, sizeof count);
}

// A turn with this much to do starts the next one no sooner than kBusyTurn after it
// began. What a turn costs whatever it carries (ENet's walk over all its peers on
// every service call, the wake-ups of this thread and the room thread, the system
// calls) is then paid once for half a millisecond's datagrams instead of for each few,
// while a lone message on a quiet host still goes straight through.
constexpr uint64_t kBusyEvents = 64;
constexpr auto kBusyTurn = std::chrono::microseconds(500);
// A host is serviced at least this often, for ENet's own timers.
constexpr auto kTimerRound = std::chrono::milliseconds(5);

int64_t SteadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

uint64_t SerialOf(const ENetPeer* peer)
{
    return uint64_t(reinterpret_cast<uintptr_t>(peer->data));
}

} // namespace

Decoded DecodePacket(std::string_view bytes)
{
    Decoded out;
    out.frame = wire::DecodeFrame(bytes);
    if (auto* batch = out.frame ? std::get_if<wire::Batch>(&*out.frame) : nullptr)
    {
        out.messages.reserve(batch->messages.size());
        for (const std::string& m : batch->messages)
            out.messages.push_back(DecodeClientMessage(m));
        // The decoded messages are what the room thread reads; the bytes may go.
        batch->messages.clear();
    }
    return out;
}

HostWorker::HostWorker(uint32_t index, int roomWake, uint32_t peerTimeoutMs)
    : m_index(index), m_roomWake(roomWake), m_peerTimeoutMs(peerTimeoutMs)
{
}

void HostWorker::AddHost(ENetHost* host)
{
    Host& h = m_hosts.emplace_back();
    h.host = host;
    h.batch = std::make_unique<SocketBatch>(host->socket);
}

HostWorker::~HostWorker()
{
    Stop();
    for (Host& h : m_hosts)
        enet_host_destroy(h.host);
    if (m_wake >= 0) close(m_wake);
}

bool HostWorker::Start(std::string& error)
{
    m_wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wake < 0)
    {
        error = "could not make an event descriptor for a relay thread";
        return false;
    }
    m_thread = std::thread([this] { Run(); });
    return true;
}

void HostWorker::Stop()
{
    if (!m_thread.joinable()) return;
    m_stop = true;
    Wake(m_wake);
    m_thread.join();
}

void HostWorker::Post(std::vector<Departure>& departures)
{
    if (departures.empty()) return;
    bool first = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        first = m_outbox.empty();
        if (first)
        {
            m_postedAt = SteadyNs();
            m_outbox.swap(departures);
        }
        else
            for (Departure& d : departures)
                m_outbox.push_back(std::move(d));
    }
    departures.clear();
    // Departures already waiting were announced, and the thread takes them all at once.
    if (first) Wake(m_wake);
}

void HostWorker::TakeArrivals(std::vector<Arrival>& out)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (out.empty())
        out.swap(m_inbox);
    else
    {
        for (Arrival& a : m_inbox)
            out.push_back(std::move(a));
        m_inbox.clear();
    }
}

void HostWorker::Run()
{
    RequestShortSlice();
    std::vector<pollfd> fds;
    for (Host& h : m_hosts)
        fds.push_back({h.host->socket, POLLIN, 0});
    fds.push_back({m_wake, POLLIN, 0});
    bool busy = false;
    auto began = std::chrono::steady_clock::now();
    while (!m_stop)
    {
        if (busy) std::this_thread::sleep_until(began + kBusyTurn);
        // ENet's resends, pings and timeouts need a service now and then even when
        // nothing arrives: a few milliseconds are far inside any of its timers.
        poll(fds.data(), fds.size(), busy ? 0 : 5);
        if (fds.back().revents) Settle(m_wake);
        began = std::chrono::steady_clock::now();
        const int64_t turnAt = SteadyNs();
        int64_t postedAt = 0;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_sending.swap(m_outbox);
            postedAt = m_postedAt;
        }
        if (!m_sending.empty() && turnAt - postedAt > m_longestWait.load(std::memory_order_relaxed))
            m_longestWait.store(turnAt - postedAt, std::memory_order_relaxed);
        m_turnAt = turnAt;
        uint64_t events = m_sending.size();
        // Only queued here: each host's first service call sends them.
        for (Departure& d : m_sending)
            Execute(d);
        m_sending.clear();
        for (size_t i = 0; i < m_hosts.size(); ++i)
        {
            Host& h = m_hosts[i];
            // Every service call walks all the host's peer slots: a host with nothing
            // to read or send waits for its next timer round.
            const bool toRead = fds[i].revents || h.batch->MoreToRead();
            if (!toRead && !h.owed && began < h.nextService) continue;
            if (!toRead && began < h.nextService)
            {
                // Only sends: one walk over the peers instead of a service call's two and a read.
                h.owed = false;
                h.batch->Begin();
                enet_host_flush(h.host);
                h.batch->End();
                continue;
            }
            h.owed = false;
            h.nextService = began + kTimerRound;
            const uint64_t readBefore = h.batch->counts().received;
            h.batch->Begin();
            Drain(h);
            h.batch->End();
            events += h.batch->counts().received - readBefore;
        }
        events += m_arrived.size();
        if (!m_arrived.empty())
        {
            bool first = false;
            {
                std::lock_guard<std::mutex> guard(m_lock);
                first = m_inbox.empty();
                if (first)
                    m_inbox.swap(m_arrived);
                else
                    for (Arrival& a : m_arrived)
                        m_inbox.push_back(std::move(a));
            }
            m_arrived.clear();
            // The room thread reads its wake-up before it takes arrivals, so arrivals
            // still waiting are sure to be taken with these: one wake-up covers both.
            if (first) Wake(m_roomWake);
        }
        busy = events >= kBusyEvents;
    }
}

bool HostWorker::Current(const PeerRef& who) const
{
    return who.peer && who.serial != 0 && SerialOf(who.peer) == who.serial;
}

void HostWorker::Execute(Departure& d)
{
    // Meant for a connection that has ended since: the peer slot may be someone else's.
    if (!Current(d.who)) return;
    ENetPeer* peer = d.who.peer;
    for (Host& h : m_hosts)
        if (h.host == peer->host) h.owed = true;
    switch (d.kind)
    {
    case Departure::Kind::Frame:
    {
        ENetPacket* p = enet_packet_create(d.frame.data(), d.frame.size(), ENET_PACKET_FLAG_RELIABLE);
        if (p && enet_peer_send(peer, wire::kReliableChannel, p) != 0) enet_packet_destroy(p);
        break;
    }
    case Departure::Kind::Messages:
    {
        const uint32_t flags = d.channel == wire::kReliableChannel ? ENET_PACKET_FLAG_RELIABLE
                                                                   : ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT;
        m_views.clear();
        for (const SharedBytes& m : d.messages)
            m_views.push_back(*m);
        const std::span<const std::string_view> all(m_views);
        for (size_t from = 0; from < all.size();)
        {
            const size_t end = wire::BatchFrameEnd(all, from);
            const auto messages = all.subspan(from, end - from);
            from = end;
            // Written in place: the messages are copied once, into the packet.
            ENetPacket* p = enet_packet_create(nullptr, wire::BatchFrameSize(messages), flags);
            if (!p) continue;
            wire::WriteBatchFrame(messages, reinterpret_cast<char*>(p->data));
            if (enet_peer_send(peer, d.channel, p) != 0) enet_packet_destroy(p);
        }
        break;
    }
    case Departure::Kind::DisconnectLater:
        enet_peer_disconnect_later(peer, d.data);
        break;
    case Departure::Kind::DisconnectNow:
        enet_peer_disconnect(peer, d.data);
        break;
    case Departure::Kind::Reset:
        peer->data = nullptr;
        enet_peer_reset(peer);
        break;
    }
}

void HostWorker::Drain(Host& h)
{
    ENetHost* host = h.host;
    SocketBatch& batch = *h.batch;
    ENetEvent event;
    // ENet reads a few hundred datagrams per service call: call again while the
    // batch has more, so a busy socket is emptied before its buffer overflows, but
    // never once more than that, since every call walks all of the host's peers.
    int calls = 0;
    auto service = [&]
    {
        int got = 0;
        do
            got = enet_host_service(host, &event, 0);
        while (got == 0 && batch.MoreToRead() && ++calls < 64);
        return got;
    };
    int got = service();
    for (int handled = 0; got > 0 && handled < 100000; ++handled)
    {
        switch (event.type)
        {
        case ENET_EVENT_TYPE_CONNECT:
        {
            event.peer->data = reinterpret_cast<void*>(uintptr_t(m_nextSerial++));
            enet_peer_timeout(event.peer, 0, m_peerTimeoutMs, m_peerTimeoutMs);
            // ENet thins out unreliable sends whenever a round trip comes in above the
            // lowest of late, and acknowledgements that wait to ride with an answer
            // (SocketBatch) make every round trip look late: serialisations would be
            // dropped on a link with room to spare. They are a few hundred bytes a
            // second, newest wins, so the throttle is held open; ENet hands the
            // setting to the client too (any ENet peer takes it).
            enet_peer_throttle_configure(event.peer, ENET_PEER_PACKET_THROTTLE_INTERVAL,
                                         ENET_PEER_PACKET_THROTTLE_ACCELERATION, 0);
            Arrival& a = m_arrived.emplace_back();
            a.kind = Arrival::Kind::Connect;
            a.who = {event.peer, SerialOf(event.peer), m_index};
            char ip[64] = "?";
            enet_address_get_host_ip(&event.peer->address, ip, sizeof ip);
            a.address = ip;
            break;
        }
        case ENET_EVENT_TYPE_RECEIVE:
        {
            if (SerialOf(event.peer) != 0)
            {
                Arrival& a = m_arrived.emplace_back();
                a.kind = Arrival::Kind::Receive;
                a.readAt = m_turnAt;
                a.who = {event.peer, SerialOf(event.peer), m_index};
                a.channel = event.channelID;
                a.packet = DecodePacket(std::string_view(reinterpret_cast<const char*>(event.packet->data),
                                                         event.packet->dataLength));
            }
            enet_packet_destroy(event.packet);
            break;
        }
        case ENET_EVENT_TYPE_DISCONNECT:
        {
            if (SerialOf(event.peer) != 0)
            {
                Arrival& a = m_arrived.emplace_back();
                a.kind = Arrival::Kind::Disconnect;
                a.who = {event.peer, SerialOf(event.peer), m_index};
                a.data = event.data;
            }
            event.peer->data = nullptr;
            break;
        }
        case ENET_EVENT_TYPE_NONE:
            break;
        }
        got = enet_host_check_events(host, &event);
        if (got == 0 && batch.MoreToRead() && ++calls < 64) got = service();
    }
}

} // namespace relay
