#pragma once
// ENet makes one system call per datagram it sends or receives, and on loopback
// that call, not the protocol, is most of a relay thread's work. ENet reaches the
// socket only through its exported enet_socket_send and enet_socket_receive, which
// SocketBatch.cpp defines for the relay's programs: while a host thread has its
// batch open, every datagram ENet sends on that socket is gathered and handed to
// the kernel with one sendmmsg when the batch closes, and ENet's reads are served
// from one recvmmsg. Outside a batch (another thread, another socket, the game's
// own client code in the same process) the calls do exactly what ENet's would.
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace relay
{

class SocketBatch
{
  public:
    explicit SocketBatch(int socket);
    ~SocketBatch();
    SocketBatch(const SocketBatch&) = delete;
    SocketBatch& operator=(const SocketBatch&) = delete;

    /// From here to End this thread's ENet calls on the socket go through the batch.
    void Begin();
    /// Sends what was gathered; the thread's calls go straight to the socket again.
    void End();

    /// Datagrams read from the kernel that ENet has not taken yet, or a read that
    /// filled every slot (more may wait): another service call has work.
    bool MoreToRead() const { return m_next < m_read || m_readFull; }

    struct Counts
    {
        uint64_t sent = 0, sendCalls = 0, unsent = 0, received = 0, receiveCalls = 0;
    };
    const Counts& counts() const { return m_counts; }

    // The socket calls, as the ENet entry points hand them on.
    int socket() const { return m_socket; }
    /// Returns what ENet expects: bytes sent (or gathered), 0 when the socket is full, -1 on error.
    int Send(const sockaddr_in* to, const struct iovec* parts, size_t count);
    /// Bytes of the next datagram copied into `into` (0: none waiting, -1: error).
    int Receive(sockaddr_in* from, const struct iovec& into);

  private:
    void Flush();

    int m_socket;
    // Gathered sends: their bytes end to end, and where each starts.
    std::vector<char> m_out;
    struct Pending
    {
        size_t offset = 0, length = 0;
        sockaddr_in to{};
        bool addressed = false;
    };
    std::vector<Pending> m_pending;
    std::vector<struct mmsghdr> m_sends;
    std::vector<struct iovec> m_sendParts;
    // One read's worth of datagrams, taken by ENet one at a time.
    std::vector<char> m_in;
    std::vector<struct mmsghdr> m_reads;
    std::vector<struct iovec> m_readParts;
    std::vector<sockaddr_in> m_from;
    int m_read = 0;
    int m_next = 0;
    bool m_readFull = false;
    Counts m_counts;
};

} // namespace relay
