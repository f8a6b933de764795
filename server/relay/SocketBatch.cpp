#include "server/relay/SocketBatch.h"

#include <enet/enet.h>
#include <sys/uio.h>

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

} // namespace

SocketBatch::SocketBatch(int socket) : m_socket(socket)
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
}

void SocketBatch::End()
{
    Flush();
    if (t_open == this) t_open = nullptr;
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
    size_t used = m_pending.empty() ? 0 : m_pending.back().offset + m_pending.back().length;
    if (m_pending.size() == kMaxPending || used + total > m_out.size())
    {
        Flush();
        used = 0;
    }
    Pending& p = m_pending.emplace_back();
    p.offset = used;
    p.length = total;
    if (to)
    {
        p.to = *to;
        p.addressed = true;
    }
    char* at = m_out.data() + p.offset;
    for (size_t i = 0; i < count; ++i)
    {
        std::memcpy(at, parts[i].iov_base, parts[i].iov_len);
        at += parts[i].iov_len;
    }
    return int(total);
}

void SocketBatch::Flush()
{
    if (m_pending.empty()) return;
    std::vector<mmsghdr>& messages = m_sends;
    std::vector<iovec>& parts = m_sendParts;
    const size_t n = m_pending.size();
    for (size_t i = 0; i < n; ++i)
    {
        Pending& p = m_pending[i];
        parts[i] = {m_out.data() + p.offset, p.length};
        msghdr& h = messages[i].msg_hdr;
        h = msghdr{};
        h.msg_iov = &parts[i];
        h.msg_iovlen = 1;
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
