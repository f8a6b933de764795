/*
 * Turns the relay's frames into packet bytes and back, cuts encoded messages into Batch frames,
 * and reads a "host:port" text. EncodeFrame writes a kind byte and then the fields in order;
 * DecodeFrame reads them in the same order through a Reader whose failure sticks, so one check at
 * the end covers the whole frame. Batches have a second path that works out a frame's size first
 * and then writes it straight into a buffer. Both paths must give the same bytes, as DecodeFrame
 * reads either.
 */
#include "engine/net/RelayWire.h"

#include "engine/net/Value.h"

#include <charconv>
#include <cstring>

namespace engine::net::wire
{

namespace
{

// The first byte of a frame. EncodeFrame sends the variant index plus one, so these values must
// follow the order of the alternatives in Frame: Hello is index 0 and goes out as 1, Redirect is
// index 6 and goes out as 7.
enum class Kind : uint8_t
{
    Hello = 1,
    Welcome,
    Refused,
    Ping,
    Pong,
    Batch,
    Redirect,
};

// A batch's messages are moved out of the value just decoded, not copied again:
// the value is this reader's own and goes right after.
template <typename T> T* Taken(Value& v)
{
    // Callers test is<T>() first, since they dereference the result unchecked.
    return const_cast<T*>(v.get<T>());
}

// Takes values off the front of `in`. After a failed decode or a value of the wrong type, ok stays
// false and later reads give nothing. A failed read leaves its out parameter as it was.
struct Reader
{
    std::string_view in;
    bool ok = true;
    std::optional<Value> Next()
    {
        if (!ok) return std::nullopt;
        auto v = DecodeValue(in);
        if (!v) ok = false;
        return v;
    }
    bool Int(int32_t& out)
    {
        auto v = Next();
        // Assigns and returns in one go. Types must match exactly: a double here is a failure, not
        // converted.
        if (!v || !v->is<int32_t>()) return ok = false;
        out = *v->get<int32_t>();
        return true;
    }
    bool Double(double& out)
    {
        auto v = Next();
        if (!v || !v->is<double>()) return ok = false;
        out = *v->get<double>();
        return true;
    }
    bool Bool(bool& out)
    {
        auto v = Next();
        if (!v || !v->is<bool>()) return ok = false;
        out = *v->get<bool>();
        return true;
    }
    bool String(std::string& out)
    {
        auto v = Next();
        if (!v || !v->is<std::string>()) return ok = false;
        out = std::move(*Taken<std::string>(*v));
        return true;
    }
    bool Strings(std::vector<std::string>& out)
    {
        auto v = Next();
        if (!v || !v->is<std::vector<std::string>>()) return ok = false;
        out = std::move(*Taken<std::vector<std::string>>(*v));
        return true;
    }
};

// Seven bits go in a byte, so 127 takes one byte, 128 takes two and 16384 takes three. Zero still
// takes one.
size_t VarintBytes(uint64_t v)
{
    size_t n = 1;
    for (; v >= 0x80; v >>= 7)
        ++n;
    return n;
}

// Low bits go first, and the high bit marks that more follow: 300 becomes AC 02. Returns the
// position after the last byte, and must write as many bytes as VarintBytes counts.
char* PutVarintAt(uint64_t v, char* out)
{
    for (; v >= 0x80; v >>= 7)
        *out++ = char(uint8_t(v) | 0x80);
    *out++ = char(uint8_t(v));
    return out;
}

} // namespace

namespace
{

// Senders hold their encoded messages as strings or as views of shared ones.
template <typename Bytes> size_t FrameEnd(std::span<const Bytes> messages, size_t from)
{
    // Each message counts four bytes extra to cover its length prefix, which takes at most three
    // for anything within kMaxPacketBytes.
    size_t bytes = 0, end = from;
    for (; end < messages.size(); ++end)
    {
        // The first message goes in whatever its size, so a frame is not left empty and the caller
        // moves on. After a 700-byte message the count is 704: one of 496 bytes still fits (1200),
        // one of 500 starts the next frame.
        if (bytes > 0 && bytes + messages[end].size() > kBatchTargetBytes) break;
        bytes += messages[end].size() + 4;
    }
    return end;
}

// The 2 is the kind byte and the value type byte. Messages of 3 and 200 bytes give 2 + 1 + (1 + 3)
// + (2 + 200) = 209.
template <typename Bytes> size_t FrameSize(std::span<const Bytes> messages)
{
    size_t n = 2 + VarintBytes(messages.size());
    for (const Bytes& m : messages)
        n += VarintBytes(m.size()) + m.size();
    return n;
}

// There is no bounds check here: `out` needs the room FrameSize gives for the same messages.
template <typename Bytes> void WriteFrame(std::span<const Bytes> messages, char* out)
{
    // The same layout EncodeFrame gives a Batch: kind, then a string array value.
    *out++ = char(uint8_t(Kind::Batch));
    *out++ = char(ValueType::StringArray);
    out = PutVarintAt(messages.size(), out);
    for (const Bytes& m : messages)
    {
        out = PutVarintAt(m.size(), out);
        std::memcpy(out, m.data(), m.size());
        out += m.size();
    }
}

} // namespace

size_t BatchFrameEnd(std::span<const std::string> messages, size_t from)
{
    return FrameEnd(messages, from);
}

size_t BatchFrameEnd(std::span<const std::string_view> messages, size_t from)
{
    return FrameEnd(messages, from);
}

size_t BatchFrameSize(std::span<const std::string> messages)
{
    return FrameSize(messages);
}

size_t BatchFrameSize(std::span<const std::string_view> messages)
{
    return FrameSize(messages);
}

void WriteBatchFrame(std::span<const std::string> messages, char* out)
{
    WriteFrame(messages, out);
}

void WriteBatchFrame(std::span<const std::string_view> messages, char* out)
{
    WriteFrame(messages, out);
}

std::string EncodeFrame(const Frame& frame)
{
    std::string out;
    out.push_back(char(uint8_t(frame.index() + 1)));
    // Fields carry no names on the wire, so each branch must write them in the order and types
    // DecodeFrame reads. The last branch depends on F, so the build stops only if a Frame
    // alternative has no branch.
    std::visit(
        [&](const auto& f)
        {
            using F = std::decay_t<decltype(f)>;
            if constexpr (std::is_same_v<F, Hello>)
            {
                EncodeValue(Value(f.protocolVersion), out);
                EncodeValue(Value(f.appVersion), out);
                EncodeValue(Value(f.rejoinToken), out);
                EncodeValue(Value(f.received), out);
            }
            else if constexpr (std::is_same_v<F, Welcome>)
            {
                EncodeValue(Value(f.serverTime), out);
                EncodeValue(Value(f.rejoinToken), out);
                EncodeValue(Value(f.playerTtl), out);
                EncodeValue(Value(f.resumed), out);
                EncodeValue(Value(f.received), out);
            }
            else if constexpr (std::is_same_v<F, Refused>)
            {
                EncodeValue(Value(int32_t(f.code)), out);
                EncodeValue(Value(f.reason), out);
            }
            else if constexpr (std::is_same_v<F, Ping>)
            {
                EncodeValue(Value(f.clientTime), out);
                EncodeValue(Value(f.received), out);
            }
            else if constexpr (std::is_same_v<F, Pong>)
            {
                EncodeValue(Value(f.clientTime), out);
                EncodeValue(Value(f.serverTime), out);
                EncodeValue(Value(f.received), out);
            }
            else if constexpr (std::is_same_v<F, Batch>)
                EncodeValue(Value(f.messages), out);
            else if constexpr (std::is_same_v<F, Redirect>)
            {
                EncodeValue(Value(f.host), out);
                EncodeValue(Value(f.port), out);
                EncodeValue(Value(f.room), out);
                EncodeValue(Value(f.random), out);
            }
            else
                static_assert(sizeof(F) == 0, "frame without a field list");
        },
        frame);
    return out;
}

std::optional<Frame> DecodeFrame(std::string_view bytes)
{
    // The empty test must come before front(), which needs at least one byte.
    if (bytes.empty() || bytes.size() > kMaxPacketBytes) return std::nullopt;
    const uint8_t kind = uint8_t(bytes.front());
    Reader r{bytes.substr(1)};
    Frame frame;
    switch (Kind(kind))
    {
    case Kind::Hello:
    {
        // `received` is read only if bytes remain, so a Hello that ends after its token decodes
        // with received 0.
        Hello f;
        // The first three fields keep their shape in every version, so a game that
        // speaks an older protocol still gets the clear version refusal.
        r.Int(f.protocolVersion) && r.String(f.appVersion) && r.String(f.rejoinToken) &&
            (r.in.empty() || r.Double(f.received));
        frame = std::move(f);
        break;
    }
    case Kind::Welcome:
    {
        // The chain stops at the first bad field. Its result is not used, because r.ok carries the
        // failure to the check after the switch.
        Welcome f;
        r.Double(f.serverTime) && r.String(f.rejoinToken) && r.Double(f.playerTtl) && r.Bool(f.resumed) &&
            r.Double(f.received);
        frame = std::move(f);
        break;
    }
    case Kind::Refused:
    {
        Refused f;
        int32_t code = 0;
        r.Int(code) && r.String(f.reason);
        f.code = ErrorCode(code);
        frame = std::move(f);
        break;
    }
    case Kind::Ping:
    {
        Ping f;
        r.Double(f.clientTime) && r.Double(f.received);
        frame = f;
        break;
    }
    case Kind::Pong:
    {
        Pong f;
        r.Double(f.clientTime) && r.Double(f.serverTime) && r.Double(f.received);
        frame = f;
        break;
    }
    case Kind::Batch:
    {
        Batch f;
        r.Strings(f.messages);
        frame = std::move(f);
        break;
    }
    case Kind::Redirect:
    {
        Redirect f;
        r.String(f.host) && r.Int(f.port) && r.String(f.room) && r.Bool(f.random);
        // If the read failed before the port, it is still 0 and is turned down here as well.
        if (f.port <= 0 || f.port > 65535) return std::nullopt;
        frame = std::move(f);
        break;
    }
    default:
        return std::nullopt;
    }
    // Bytes left over count as a failure too: the fields must fill the packet exactly.
    if (!r.ok || !r.in.empty()) return std::nullopt;
    return frame;
}

void BatchWriter::Add(std::string encodedMessage)
{
    // The same cut as FrameEnd, so the two must change together. m_bytes covers only the last
    // frame.
    if (m_frames.empty() || (m_bytes > 0 && m_bytes + encodedMessage.size() > kBatchTargetBytes))
    {
        m_frames.emplace_back();
        m_bytes = 0;
    }
    m_bytes += encodedMessage.size() + 4;
    m_frames.back().push_back(std::move(encodedMessage));
}

// With nothing added this gives no frames at all, rather than one empty Batch.
std::vector<std::string> BatchWriter::Take()
{
    std::vector<std::string> out;
    out.reserve(m_frames.size());
    for (auto& messages : m_frames)
    {
        std::string& frame = out.emplace_back(BatchFrameSize(messages), '\0');
        WriteBatchFrame(messages, frame.data());
    }
    m_frames.clear();
    m_bytes = 0;
    return out;
}

bool IsSequenced(const ClientMessage& message)
{
    return std::holds_alternative<msg::Serialize>(message);
}

bool IsSequenced(const ServerMessage& message)
{
    return std::holds_alternative<ev::Serialized>(message);
}

// `host` is written only on success, but `port` may already have changed when this returns false.
bool ParseAddress(std::string_view text, std::string& host, uint16_t& port)
{
    port = kDefaultPort;
    const size_t colon = text.rfind(':');
    std::string_view h = colon == std::string_view::npos ? text : text.substr(0, colon);
    if (colon != std::string_view::npos)
    {
        std::string_view p = text.substr(colon + 1);
        unsigned value = 0;
        auto r = std::from_chars(p.data(), p.data() + p.size(), value);
        // The r.ptr test turns down trailing text such as "80x"; "70000" parses but is over the
        // range, and "host:" has no digits.
        if (p.empty() || r.ec != std::errc() || r.ptr != p.data() + p.size() || value == 0 || value > 65535)
            return false;
        port = uint16_t(value);
    }
    if (h.empty() || h.find_first_of(" \t/") != std::string_view::npos) return false;
    host = std::string(h);
    return true;
}

} // namespace engine::net::wire
