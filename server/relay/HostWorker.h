#pragma once
// A few ENet hosts and the thread that alone touches them (one thread per core the
// relay has, not per host: on a small machine more threads only take turns). The
// thread receives and decodes what the hosts' clients send, hands it to the room thread, and turns
// what the room thread owes them into packets, writing each Batch frame straight
// into the packet's buffer. The room thread never touches an ENet peer: it names
// one by a PeerRef, whose serial tells a connection from a later one that ENet
// gave the same peer slot.
#include "engine/net/Protocol.h"
#include "engine/net/RelayWire.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct _ENetHost;
struct _ENetPeer;

namespace relay
{

struct PeerRef
{
    _ENetPeer* peer = nullptr;
    uint64_t serial = 0;
    uint32_t host = 0; ///< the worker whose thread serves the peer's host
};

/// An encoded message, shared by everyone it goes to and by the copy kept for a
/// resend, so one encoding is the only allocation it costs on its way out.
using SharedBytes = std::shared_ptr<const std::string>;

/// A packet from a client, decoded as far as it goes without the room's state.
struct Decoded
{
    std::optional<engine::net::wire::Frame> frame;
    /// For a Batch frame: its messages, each decoded or nullopt when broken.
    std::vector<std::optional<engine::net::ClientMessage>> messages;
};
Decoded DecodePacket(std::string_view bytes);

/// worker -> room thread
struct Arrival
{
    enum class Kind : uint8_t
    {
        Connect,
        Receive,
        Disconnect,
    };
    Kind kind = Kind::Receive;
    PeerRef who;
    uint8_t channel = 0;
    uint32_t data = 0;   // Disconnect: what the peer said as it left
    std::string address; // Connect
    Decoded packet;      // Receive
    int64_t readAt = 0;  // steady clock, ns: when the worker's turn read it
};

/// room thread -> worker
struct Departure
{
    enum class Kind : uint8_t
    {
        Frame,           ///< `frame`, reliable
        Messages,        ///< `messages` in Batch frames on `channel`
        DisconnectLater, ///< once what is queued went out
        DisconnectNow,   ///< a polite goodbye, without waiting
        Reset,           ///< forget the connection at once
    };
    Kind kind = Kind::Frame;
    PeerRef who;
    uint8_t channel = 0;
    uint32_t data = 0;
    std::string frame;
    std::vector<SharedBytes> messages;
};

class SocketBatch;

class HostWorker
{
  public:
    /// `roomWake` is the room thread's eventfd, written when arrivals wait.
    HostWorker(uint32_t index, int roomWake, uint32_t peerTimeoutMs);
    ~HostWorker();
    HostWorker(const HostWorker&) = delete;
    HostWorker& operator=(const HostWorker&) = delete;

    /// Takes `host`, to be served by this worker's thread from Start on.
    void AddHost(_ENetHost* host);
    bool Start(std::string& error);
    /// Joins the thread; the host is destroyed with the worker.
    void Stop();

    /// Room thread: queue departures (in order) and wake the worker.
    void Post(std::vector<Departure>& departures);
    /// Room thread: everything that arrived since the last call, appended.
    void TakeArrivals(std::vector<Arrival>& out);
    /// The longest a batch of departures waited for this worker's turn since the last call, ns.
    int64_t TakeLongestDepartureWait() { return m_longestWait.exchange(0); }

  private:
    void Run();
    void Execute(Departure& d);
    struct Host
    {
        _ENetHost* host = nullptr;
        std::unique_ptr<SocketBatch> batch;
        bool owed = false; // departures queued since its last service
        std::chrono::steady_clock::time_point nextService{};
    };
    void Drain(Host& h);
    bool Current(const PeerRef& who) const;

    std::vector<Host> m_hosts;
    uint32_t m_index;
    int m_roomWake;
    int m_wake = -1;
    uint32_t m_peerTimeoutMs;
    uint64_t m_nextSerial = 1;
    std::mutex m_lock;
    std::vector<Departure> m_outbox;
    std::vector<Arrival> m_inbox;
    // The worker's own buffers, swapped with the shared ones under the lock.
    std::vector<Departure> m_sending;
    std::vector<Arrival> m_arrived;
    std::vector<std::string_view> m_views; // the messages of one departure, for the frame writer
    int64_t m_turnAt = 0;
    int64_t m_postedAt = 0; // the oldest waiting departures' post time, under m_lock
    std::atomic<int64_t> m_longestWait{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace relay
