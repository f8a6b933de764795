#include "server/relay/HostWorker.h"

#include "engine/net/MessageCodec.h"

#include <enet/enet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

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

HostWorker::HostWorker(ENetHost* host, uint32_t index, int roomWake, uint32_t peerTimeoutMs)
    : m_host(host), m_index(index), m_roomWake(roomWake), m_peerTimeoutMs(peerTimeoutMs)
{
}

HostWorker::~HostWorker()
{
    Stop();
    if (m_host) enet_host_destroy(m_host);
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
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_outbox.empty())
            m_outbox.swap(departures);
        else
            for (Departure& d : departures)
                m_outbox.push_back(std::move(d));
    }
    departures.clear();
    Wake(m_wake);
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
    pollfd fds[2] = {{m_host->socket, POLLIN, 0}, {m_wake, POLLIN, 0}};
    while (!m_stop)
    {
        // ENet's resends, pings and timeouts need a service now and then even when
        // nothing arrives: a few milliseconds are far inside any of its timers.
        poll(fds, 2, 5);
        if (fds[1].revents) Settle(m_wake);
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_sending.swap(m_outbox);
        }
        for (Departure& d : m_sending)
            Execute(d);
        m_sending.clear();
        // The first service call sends what was just queued, then reads.
        Drain();
        if (!m_arrived.empty())
        {
            {
                std::lock_guard<std::mutex> guard(m_lock);
                if (m_inbox.empty())
                    m_inbox.swap(m_arrived);
                else
                    for (Arrival& a : m_arrived)
                        m_inbox.push_back(std::move(a));
            }
            m_arrived.clear();
            Wake(m_roomWake);
        }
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
        const std::span<const std::string> all(d.messages);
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

void HostWorker::Drain()
{
    ENetEvent event;
    // ENet reads a few hundred datagrams per service call: keep calling while they
    // come, so a busy socket is emptied before its buffer overflows.
    int got = enet_host_service(m_host, &event, 0);
    for (int handled = 0; got > 0 && handled < 100000; ++handled)
    {
        switch (event.type)
        {
        case ENET_EVENT_TYPE_CONNECT:
        {
            event.peer->data = reinterpret_cast<void*>(uintptr_t(m_nextSerial++));
            enet_peer_timeout(event.peer, 0, m_peerTimeoutMs, m_peerTimeoutMs);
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
        got = enet_host_check_events(m_host, &event);
        if (got == 0) got = enet_host_service(m_host, &event, 0);
    }
}

} // namespace relay
