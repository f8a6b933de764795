#include "server/relay/SocketBatch.h"

#include <enet/enet.h>
#include <sys/uio.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace relay
{

namespace
{

// The batch this thread has open, if any: only its own socket is batched.
thread_local SocketBatch* t_open = nullptr;

// ENet's own receive buffer is this big, so nothing longer is a datagram it takes.
constexpr size_t kSlotBytes = ENET_PROTOCOL_MAXIMUM_MTU;
constexpr int kReadSlots = 128;
// sendmmsg takes at most 1024 messages a call (UIO_MAXIOV).
constexpr size_t kMaxPending = 1024;
constexpr size_t kOutBytes = 512 * 1024;

bool WouldBlock(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK;
}

int PlainSend(int socket, const sockaddr_in* to, const iovec* parts, size_t count)
{
    msghdr m{};
    if (to)
    {
        m.msg_name = const_cast<sockaddr_in*>(to);
        m.msg_namelen = sizeof *to;
    }
    m.msg_iov = const_cast<iovec*>(parts);
    m.msg_iovlen = count;
    const ssize_t n = sendmsg(socket, &m, MSG_NOSIGNAL);
    if (n < 0) return WouldBlock(errno) ? 0 : -1;
    return int(n);
}

int PlainReceive(int socket, sockaddr_in* from, const iovec& into)
{
    for (;;)
    {
        sockaddr_in address{};
        msghdr m{};
        m.msg_name = &address;
        m.msg_namelen = sizeof address;
        m.msg_iov = const_cast<iovec*>(&into);
        m.msg_iovlen = 1;
        const ssize_t n = recvmsg(socket, &m, MSG_NOSIGNAL);
        if (n < 0) return WouldBlock(errno) ? 0 : -1;
        // Cut short by the buffer: not a datagram the protocol could read whole.
        if (m.msg_flags & MSG_TRUNC) continue;
        if (from) *from = address;
        return int(n);
    }
}

// A joined datagram stays within ENet's own MTU, so no path has to cut it up.
constexpr size_t kJoinedLimit = ENET_HOST_DEFAULT_MTU;

uint16_t Read16(const char* at)
{
    return uint16_t((uint8_t(at[0]) << 8) | uint8_t(at[1]));
}

// What a datagram's ENet header says (ENet writes it in network order): how long
// it is and which connection the datagram is for. `key` stays 0 for one that must
// go as it is: a connection request (no peer yet), a compressed one, one too short
// to be ENet's. The relay's hosts use no checksum, which would follow the header.
struct Header
{
    size_t length = 0;
    uint64_t key = 0;
    bool sentTime = false;
};

Header ReadHeader(const sockaddr_in* to, const char* bytes, size_t total)
{
    if (!to || total < 2) return {};
    const uint16_t field = Read16(bytes);
    if ((field & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) ||
        (field & ENET_PROTOCOL_MAXIMUM_PEER_ID) == ENET_PROTOCOL_MAXIMUM_PEER_ID)
        return {};
    Header h;
    h.sentTime = (field & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) != 0;
    h.length = h.sentTime ? 4 : 2;
    if (total <= h.length) return {};
    // The peer's id and its session, not the flags: the same connection whatever the datagram carries.
    const uint16_t peer = field & uint16_t(~ENET_PROTOCOL_HEADER_FLAG_MASK);
    h.key = (uint64_t(to->sin_addr.s_addr) << 32) | (uint64_t(to->sin_port) << 16) | peer;
    return h;
}

bool OnlyAcknowledgements(const char* commands, size_t length)
{
    constexpr size_t kAck = sizeof(ENetProtocolAcknowledge);
    if (length == 0 || length % kAck != 0) return false;
    for (size_t at = 0; at < length; at += kAck)
        if ((uint8_t(commands[at]) & ENET_PROTOCOL_COMMAND_MASK) != ENET_PROTOCOL_COMMAND_ACKNOWLEDGE)
            return false;
    return true;
}

} // namespace

SocketBatch::SocketBatch(int socket, std::chrono::microseconds ackHold) : m_socket(socket), m_ackHold(ackHold)
{
    m_out.resize(kOutBytes);
    m_pending.reserve(kMaxPending);
    m_sends.resize(kMaxPending);
    m_sendParts.resize(kMaxPending);
    m_in.resize(kSlotBytes * kReadSlots);
    m_reads.resize(kReadSlots);
    m_readParts.resize(kReadSlots);
    m_from.resize(kReadSlots);
}

SocketBatch::~SocketBatch()
{
    if (t_open == this) End();
}

void SocketBatch::Begin()
{
    t_open = this;
    m_now = std::chrono::steady_clock::now();
}

void SocketBatch::End()
{
    SendHeld(false);
    Flush();
    if (t_open == this) t_open = nullptr;
}

size_t SocketBatch::Reserve(size_t bytes)
{
    if (m_pending.size() == kMaxPending || m_used + bytes > m_out.size()) Flush();
    return m_used;
}

int SocketBatch::Send(const sockaddr_in* to, const iovec* parts, size_t count)
{
    size_t total = 0;
    for (size_t i = 0; i < count; ++i)
        total += parts[i].iov_len;
    if (total > kSlotBytes)
    {
        // Bigger than any datagram ENet makes with its MTU: not worth gathering.
        Flush();
        return PlainSend(m_socket, to, parts, count);
    }
    // Room for acknowledgements that may ride along, too.
    const size_t at = Reserve(total + kJoinedLimit);
    char* bytes = m_out.data() + at;
    for (size_t i = 0, copied = 0; i < count; copied += parts[i].iov_len, ++i)
        std::memcpy(bytes + copied, parts[i].iov_base, parts[i].iov_len);
    const Header h = ReadHeader(to, bytes, total);
    const size_t bodyLength = total - h.length;
    auto latest = h.key ? m_latest.find(h.key) : m_latest.end();

    if (h.key && latest == m_latest.end() && OnlyAcknowledgements(bytes + h.length, bodyLength))
    {
        // Nothing else for the connection yet: wait for something to ride with.
        auto [it, fresh] = m_held.try_emplace(h.key);
        Held& held = it->second;
        if (!fresh && 2 + held.commands.size() + bodyLength > kJoinedLimit)
        {
            SendHeld(true);
            return Send(to, parts, count);
        }
        if (fresh)
        {
            held.to = *to;
            const uint16_t field = Read16(bytes) & uint16_t(~ENET_PROTOCOL_HEADER_FLAG_SENT_TIME);
            held.header = {char(field >> 8), char(field & 0xFF)};
            held.since = m_now;
        }
        held.commands.append(bytes + h.length, bodyLength);
        // A second acknowledgement for the connection goes out with this turn, as
        // TCP acknowledges every other segment: a peer sending a stream must not
        // run out of its window waiting for the first one's company.
        held.due = !fresh;
        return int(total);
    }

    if (latest != m_latest.end())
    {
        Pending& p = m_pending[latest->second];
        if (p.pieces < kMaxPieces && p.length + bodyLength + (h.sentTime ? 2 : 0) <= kJoinedLimit)
        {
            p.piece[p.pieces++] = {bytes + h.length, bodyLength};
            p.length += bodyLength;
            m_used = at + total;
            if (h.sentTime && p.headerLength == 2)
            {
                // Acknowledged with the time it carries; the earlier parts were sent within this turn.
                p.header[0] = char(uint8_t(p.header[0]) | (ENET_PROTOCOL_HEADER_FLAG_SENT_TIME >> 8));
                p.header[2] = bytes[2];
                p.header[3] = bytes[3];
                p.headerLength = 4;
                p.length += 2;
            }
            ++m_counts.joined;
            return int(total);
        }
    }

    m_used = at + total;
    Pending& p = m_pending.emplace_back();
    if (to)
    {
        p.to = *to;
        p.addressed = true;
    }
    p.key = h.key;
    p.headerLength = uint8_t(h.length);
    std::memcpy(p.header.data(), bytes, h.length);
    p.piece[0] = {bytes + h.length, bodyLength};
    p.pieces = 1;
    p.length = total;
    if (!h.key) return int(total);
    m_latest[h.key] = m_pending.size() - 1;
    if (auto held = m_held.find(h.key); held != m_held.end())
    {
        const std::string& acks = held->second.commands;
        if (p.length + acks.size() <= kJoinedLimit)
        {
            // Reserved with the datagram above, so it is still in this batch.
            char* into = m_out.data() + m_used;
            std::copy(acks.begin(), acks.end(), into);
            m_used += acks.size();
            p.piece[p.pieces++] = {into, acks.size()};
            p.length += acks.size();
            ++m_counts.joined;
            m_held.erase(held);
        }
    }
    return int(total);
}

void SocketBatch::SendHeld(bool all)
{
    for (auto it = m_held.begin(); it != m_held.end();)
    {
        Held& held = it->second;
        if (!all && !held.due && m_now - held.since < m_ackHold)
        {
            ++it;
            continue;
        }
        const size_t length = held.header.size() + held.commands.size();
        const size_t at = Reserve(length);
        char* into = m_out.data() + at;
        std::memcpy(into, held.header.data(), held.header.size());
        std::copy(held.commands.begin(), held.commands.end(), into + held.header.size());
        m_used = at + length;
        Pending& p = m_pending.emplace_back();
        p.to = held.to;
        p.addressed = true;
        p.piece[0] = {into, length};
        p.pieces = 1;
        p.length = length;
        it = m_held.erase(it);
    }
}

void SocketBatch::Flush()
{
    m_latest.clear();
    if (m_pending.empty())
    {
        m_used = 0;
        return;
    }
    std::vector<mmsghdr>& messages = m_sends;
    const size_t n = m_pending.size();
    for (size_t i = 0; i < n; ++i)
    {
        Pending& p = m_pending[i];
        auto& parts = m_sendParts[i];
        size_t used = 0;
        if (p.headerLength > 0) parts[used++] = {p.header.data(), p.headerLength};
        for (size_t k = 0; k < p.pieces; ++k)
            parts[used++] = p.piece[k];
        msghdr& h = messages[i].msg_hdr;
        h = msghdr{};
        h.msg_iov = parts.data();
        h.msg_iovlen = used;
        if (p.addressed)
        {
            h.msg_name = &p.to;
            h.msg_namelen = sizeof p.to;
        }
    }
    for (size_t from = 0; from < n;)
    {
        ++m_counts.sendCalls;
        const int sent = sendmmsg(m_socket, messages.data() + from, unsigned(n - from), MSG_NOSIGNAL);
        if (sent > 0)
        {
            from += size_t(sent);
            m_counts.sent += uint64_t(sent);
            continue;
        }
        if (sent < 0 && (WouldBlock(errno) || errno == ENOBUFS))
        {
            // A full socket drops datagrams as ENet's own send would: its resends
            // cover the reliable ones, and a late serialisation is no use anyway.
            m_counts.unsent += n - from;
            break;
        }
        // The first datagram left failed on its own (its address, say): the rest may go.
        ++m_counts.unsent;
        ++from;
    }
    m_pending.clear();
    m_used = 0;
}

int SocketBatch::Receive(sockaddr_in* from, const iovec& into)
{
    for (;;)
    {
        while (m_next < m_read)
        {
            const mmsghdr& r = m_reads[size_t(m_next)];
            const size_t slot = size_t(m_next++);
            if ((r.msg_hdr.msg_flags & MSG_TRUNC) || r.msg_len > into.iov_len) continue;
            std::memcpy(into.iov_base, m_in.data() + slot * kSlotBytes, r.msg_len);
            if (from) *from = m_from[slot];
            return int(r.msg_len);
        }
        m_next = m_read = 0;
        for (int i = 0; i < kReadSlots; ++i)
        {
            m_readParts[size_t(i)] = {m_in.data() + size_t(i) * kSlotBytes, kSlotBytes};
            msghdr& h = m_reads[size_t(i)].msg_hdr;
            h = msghdr{};
            h.msg_name = &m_from[size_t(i)];
            h.msg_namelen = sizeof(sockaddr_in);
            h.msg_iov = &m_readParts[size_t(i)];
            h.msg_iovlen = 1;
        }
        ++m_counts.receiveCalls;
        const int got = recvmmsg(m_socket, m_reads.data(), kReadSlots, MSG_DONTWAIT, nullptr);
        m_readFull = got == kReadSlots;
        if (got < 0) return WouldBlock(errno) ? 0 : -1;
        if (got == 0) return 0;
        m_read = got;
        m_counts.received += uint64_t(got);
    }
}

} // namespace relay

namespace
{

sockaddr_in ToSocketAddress(const ENetAddress& a)
{
    sockaddr_in s{};
    s.sin_family = AF_INET;
    s.sin_addr.s_addr = a.host; // ENet keeps the host in network order already
    s.sin_port = htons(a.port);
    return s;
}

} // namespace

// ENet's socket calls, for every ENet host in this program. Each does what ENet's
// own does (a nonblocking send or read; 0 when the socket has nothing or no room),
// through the thread's open batch when it is for this socket.
extern "C" __attribute__((visibility("default"))) int
enet_socket_send(ENetSocket socket, const ENetAddress* address, const ENetBuffer* buffers, size_t count)
{
    std::array<iovec, ENET_BUFFER_MAXIMUM> parts;
    if (count > parts.size()) return -1;
    for (size_t i = 0; i < count; ++i)
        parts[i] = {buffers[i].data, buffers[i].dataLength};
    sockaddr_in to{};
    if (address) to = ToSocketAddress(*address);
    relay::SocketBatch* open = relay::t_open;
    if (open && open->socket() == socket) return open->Send(address ? &to : nullptr, parts.data(), count);
    return relay::PlainSend(socket, address ? &to : nullptr, parts.data(), count);
}

extern "C" __attribute__((visibility("default"))) int
enet_socket_receive(ENetSocket socket, ENetAddress* address, ENetBuffer* buffers, size_t count)
{
    // ENet reads into one buffer; more would only be filled in order.
    if (count == 0) return -1;
    const iovec into{buffers[0].data, buffers[0].dataLength};
    sockaddr_in from{};
    relay::SocketBatch* open = relay::t_open;
    const int n = open && open->socket() == socket ? open->Receive(&from, into)
                                                   : relay::PlainReceive(socket, &from, into);
    if (n > 0 && address)
    {
        address->host = from.sin_addr.s_addr;
        address->port = ntohs(from.sin_port);
    }
    return n;
}
