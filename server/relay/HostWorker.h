#pragma once
// One ENet host and the thread that alone touches it. The thread receives and
// decodes what the host's clients send, hands it to the room thread, and turns
// what the room thread owes them into packets, writing each Batch frame straight
// into the packet's buffer. The room thread never touches an ENet peer: it names
// one by a PeerRef, whose serial tells a connection from a later one that ENet
// gave the same peer slot.
#include "engine/net/Protocol.h"
#include "engine/net/RelayWire.h"

#include <atomic>
#include <cstdint>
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
    uint32_t host = 0;
};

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
    std::vector<std::string> messages;
};

class HostWorker
{
  public:
    /// Takes `host`; `roomWake` is the room thread's eventfd, written when arrivals wait.
    HostWorker(_ENetHost* host, uint32_t index, int roomWake, uint32_t peerTimeoutMs);
    ~HostWorker();
    HostWorker(const HostWorker&) = delete;
    HostWorker& operator=(const HostWorker&) = delete;

    bool Start(std::string& error);
    /// Joins the thread; the host is destroyed with the worker.
    void Stop();

    /// Room thread: queue departures (in order) and wake the worker.
    void Post(std::vector<Departure>& departures);
    /// Room thread: everything that arrived since the last call, appended.
    void TakeArrivals(std::vector<Arrival>& out);

  private:
    void Run();
    void Execute(Departure& d);
    void Drain();
    bool Current(const PeerRef& who) const;

    _ENetHost* m_host;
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
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace relay
