#pragma once
// How a Network client reaches a room service: the in-process hub, the offline
// loopback, or a socket to the relay. Main thread only.
#include "engine/net/Protocol.h"

#include <vector>

namespace engine::net
{

class Transport
{
  public:
    virtual ~Transport() = default;
    /// Hands one message to the service. Messages arrive in the order sent.
    virtual void Send(ClientMessage message) = 0;
    /// Appends every message that has arrived for this client, in order.
    virtual void Poll(std::vector<ServerMessagePtr>& out) = 0;
    /// Pushes out what Send has gathered this frame (a socket sends it as one
    /// datagram where it fits). The Network calls it at the end of its frame.
    virtual void Flush() {}
    /// The service's clock in seconds, as this client knows it.
    virtual double ServerTime() const = 0;
    /// The connection dropped and is being made again; Send keeps what it is given.
    virtual bool Reconnecting() const { return false; }
    /// Ends the connection at once; nothing more is sent or received.
    virtual void Close() = 0;
};

} // namespace engine::net
