// The wire form of the room service: values, client and server messages and the
// relay's frames. The first byte picks the decoder, the rest is its input. A
// decoded value must encode to bytes that decode again to the same bytes, and its
// computed size must match what was written.
#include "engine/net/MessageCodec.h"
#include "engine/net/RelayWire.h"
#include "engine/net/Value.h"
#include "fuzz/FuzzCheck.h"

using namespace engine::net;

namespace
{

void CheckValue(std::string_view bytes)
{
    auto v = DecodeValue(bytes);
    if (!v) return;
    std::string once;
    EncodeValue(*v, once);
    FUZZ_CHECK(EncodedSize(*v) == once.size());
    std::string_view view = once;
    auto again = DecodeValue(view);
    FUZZ_CHECK(again && view.empty());
    std::string twice;
    EncodeValue(*again, twice);
    FUZZ_CHECK(once == twice);
    // The game's reads never fail, whatever the type.
    (void)v->ToString();
    (void)v->AsInt();
    (void)v->AsFloat();
    (void)v->AsBool();
    (void)v->AsString();
    (void)v->AsIntArray();
    (void)v->AsStringArray();
    (void)v->AsArray();
}

template <typename Decode> void CheckMessage(std::string_view bytes, Decode decode)
{
    auto m = decode(bytes);
    if (!m) return;
    const std::string once = EncodeMessage(*m);
    auto again = decode(once);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(EncodeMessage(*again) == once);
    (void)wire::IsSequenced(*m);
}

void CheckFrame(std::string_view bytes)
{
    auto f = wire::DecodeFrame(bytes);
    if (!f) return;
    const std::string once = wire::EncodeFrame(*f);
    auto again = wire::DecodeFrame(once);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(wire::EncodeFrame(*again) == once);
    if (auto* batch = std::get_if<wire::Batch>(&*f))
        for (const std::string& m : batch->messages)
        {
            CheckMessage(m, DecodeClientMessage);
            CheckMessage(m, DecodeServerMessage);
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const std::string_view bytes = fuzz::Bytes(data + 1, size - 1);
    switch (data[0] % 4)
    {
    case 0:
        CheckValue(bytes);
        break;
    case 1:
        CheckMessage(bytes, DecodeClientMessage);
        break;
    case 2:
        CheckMessage(bytes, DecodeServerMessage);
        break;
    default:
        CheckFrame(bytes);
        break;
    }
    return 0;
}
