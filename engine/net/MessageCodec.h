#pragma once
// The wire form of the room service's messages, for transports that leave the
// process (the relay). One message is one byte string: the message kind, then its
// fields in declaration order, each in the value encoding of Value.h.
//
// Decoding trusts nothing: truncated, malformed or trailing bytes, unknown kinds
// and out-of-range enums give nullopt, never a partial message.
#include "engine/net/Protocol.h"

#include <optional>
#include <string>
#include <string_view>

namespace engine::net
{

std::string EncodeMessage(const ClientMessage& message);
std::string EncodeMessage(const ServerMessage& message);
std::optional<ClientMessage> DecodeClientMessage(std::string_view bytes);
std::optional<ServerMessage> DecodeServerMessage(std::string_view bytes);

} // namespace engine::net
