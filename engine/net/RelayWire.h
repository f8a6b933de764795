#pragma once
// The relay's frames: what travels in one ENet packet between the game and
// lexiclaw-relay. A frame is one kind byte followed by its fields, each in the
// value encoding of Value.h. Room-service messages ride inside Batch frames, so
// everything a peer is owed in one tick goes out as one datagram where it fits.
//
// Channels: 0 is reliable and ordered (room operations, properties, RPCs,
// instantiate and destroy, and every control frame); 1 is unreliable and
// sequenced (periodic serialisation: a late packet is dropped, the newest wins).
//
// Decoding trusts nothing: a truncated or malformed frame gives nullopt.
#include "engine/net/Protocol.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine::net::wire
{

/// Bumped whenever a frame or message changes shape; a mismatch is refused.
constexpr int32_t kProtocolVersion = 3;
constexpr uint16_t kDefaultPort = 5055;
constexpr uint8_t kReliableChannel = 0;
constexpr uint8_t kSequencedChannel = 1;
constexpr size_t kChannelCount = 2;
/// Largest packet either side accepts; a room message is at most 64 KB of data.
constexpr size_t kMaxPacketBytes = 96 * 1024;
/// A batch is cut before this size, so it fits one datagram where it can.
constexpr size_t kBatchTargetBytes = 1200;
/// The connection is given up after this long without an answer.
constexpr uint32_t kTimeoutMs = 10'000;

/// The text the game shows when its version and the relay's differ.
constexpr const char* kUpdateNotice =
    "This version of Lexiclaw can't play online with the game server any more. Please update the game to "
    "play online.";

/// client -> relay: the first frame of a connection.
struct Hello
{
    int32_t protocolVersion = kProtocolVersion;
    std::string appVersion;
    /// From an earlier Welcome: asks for the seat that connection held.
    std::string rejoinToken;
    /// With a token: how many reliable room messages this client had from the relay,
    /// so the relay sends again only what was lost. (A count, held exactly as a
    /// double: the value encoding has no 64-bit integer.)
    double received = 0;
};
/// relay -> client: the handshake passed.
struct Welcome
{
    double serverTime = 0;
    /// Presents this connection again after a drop.
    std::string rejoinToken;
    /// Seconds a dropped player's seat is kept.
    double playerTtl = 0;
    /// The Hello's token was honoured: the same seat, same room, and the relay
    /// goes on from `received` (the reliable messages it had from this client).
    bool resumed = false;
    double received = 0;
};
/// relay -> client: the connection is refused or ended; the relay disconnects next.
struct Refused
{
    ErrorCode code = ErrorCode::Ok;
    std::string reason;
};
/// Pings and pongs also say how many reliable room messages their sender has had,
/// so the other side can forget what it keeps for a resend after a drop.
struct Ping
{
    double clientTime = 0;
    double received = 0;
};
struct Pong
{
    double clientTime = 0;
    double serverTime = 0;
    double received = 0;
};
/// relay -> client, in answer to a join (by name, or random) that this relay can
/// not serve itself: the room is on another relay node. The client connects there
/// (a fresh session, its name again) and joins `room` by name; a join-random that
/// then fails reads to the game as a join-random that found nothing.
struct Redirect
{
    std::string host;
    int32_t port = 0;
    std::string room;
    bool random = false; ///< the redirected join was a join-random
};
/// Room-service messages, each its MessageCodec bytes, in order.
struct Batch
{
    std::vector<std::string> messages;
};

using Frame = std::variant<Hello, Welcome, Refused, Ping, Pong, Batch, Redirect>;

std::string EncodeFrame(const Frame& frame);
std::optional<Frame> DecodeFrame(std::string_view bytes);

/// Where the Batch frame that starts at messages[from] ends (one past its last
/// message): the cut BatchWriter makes, for senders that write frames straight
/// into their packet buffers.
size_t BatchFrameEnd(std::span<const std::string> messages, size_t from);
size_t BatchFrameEnd(std::span<const std::string_view> messages, size_t from);
/// The size of the Batch frame of these messages, and the frame itself written
/// to `out` (that many bytes): the bytes EncodeFrame(Batch{...}) gives, without
/// copying the messages into a frame first.
size_t BatchFrameSize(std::span<const std::string> messages);
size_t BatchFrameSize(std::span<const std::string_view> messages);
void WriteBatchFrame(std::span<const std::string> messages, char* out);
void WriteBatchFrame(std::span<const std::string_view> messages, char* out);

/// Builds Batch frames from encoded messages, cutting a new frame once the
/// current one reaches kBatchTargetBytes.
class BatchWriter
{
  public:
    void Add(std::string encodedMessage);
    bool empty() const { return m_frames.empty(); }
    /// The frames so far (encoded), and a fresh start.
    std::vector<std::string> Take();

  private:
    std::vector<std::vector<std::string>> m_frames;
    size_t m_bytes = 0;
};

/// Serialisation travels unreliably; everything else is reliable.
bool IsSequenced(const ClientMessage& message);
bool IsSequenced(const ServerMessage& message);

/// "host:port" or "host" (default port). False when the text is not that.
bool ParseAddress(std::string_view text, std::string& host, uint16_t& port);

} // namespace engine::net::wire
