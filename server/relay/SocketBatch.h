#pragma once
// ENet makes one system call per datagram it sends or receives, and on loopback
// that call, not the protocol, is most of a relay thread's work. ENet reaches the
// socket only through its exported enet_socket_send and enet_socket_receive, which
// SocketBatch.cpp defines for the relay's programs: while a host thread has its
// batch open, every datagram ENet sends on that socket is gathered and handed to
// the kernel with one sendmmsg when the batch closes, and ENet's reads are served
// from one recvmmsg. Outside a batch (another thread, another socket, the game's
// own client code in the same process) the calls do exactly what ENet's would.
//
// Within a batch, datagrams for one ENet connection are joined: ENet sends the
// acknowledgements of what it just read apart from what it sends anyway, and one
// datagram with both costs the kernel half as much on each side. A datagram that
// holds only acknowledgements waits, up to kAckHold, for something else to that
// connection to ride with; a second one for the same connection sends both at the
// turn's end. Either is a datagram as ENet itself writes them (one
// header, then commands), so any ENet peer reads it.
#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace relay
{

class SocketBatch
{
  public:
    /// The longest an acknowledgement waits for company, by default. The relay
    /// services every host at least every 5 ms, so one waits at most this plus
    /// that. It must stay short: the peer counts the wait into its round trip, and
    /// so into how long it waits before sending again what was lost.
    static constexpr std::chrono::milliseconds kAckHold{10};

    explicit SocketBatch(int socket, std::chrono::microseconds ackHold = kAckHold);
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
        uint64_t joined = 0; ///< datagrams from ENet that rode in another one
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
    /// Where the next gathered bytes go; flushes first when the buffer is full.
    size_t Reserve(size_t bytes);
    void SendHeld(bool all);

    int m_socket;
    std::vector<char> m_out; // gathered datagrams' bytes
    size_t m_used = 0;
    // A datagram to be sent: its header, then pieces of m_out.
    static constexpr size_t kMaxPieces = 8;
    struct Pending
    {
        sockaddr_in to{};
        bool addressed = false;
        uint64_t key = 0; // the ENet connection, 0 when the datagram is not joinable
        std::array<char, 4> header{};
        uint8_t headerLength = 0;
        uint8_t pieces = 0;
        std::array<struct iovec, kMaxPieces> piece{}; // in m_out, which never moves
        size_t length = 0;
    };
    std::vector<Pending> m_pending;
    std::unordered_map<uint64_t, size_t> m_latest; // connection -> its last pending datagram
    // Acknowledgements waiting for company, per connection.
    struct Held
    {
        sockaddr_in to{};
        std::array<char, 2> header{};
        std::string commands;
        std::chrono::steady_clock::time_point since{};
        bool due = false; // leaves at the end of this turn whatever comes
    };
    std::unordered_map<uint64_t, Held> m_held;
    std::chrono::steady_clock::time_point m_now{};
    std::chrono::microseconds m_ackHold;
    std::vector<struct mmsghdr> m_sends;
    std::vector<std::array<struct iovec, kMaxPieces + 1>> m_sendParts;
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
