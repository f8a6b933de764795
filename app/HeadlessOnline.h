#pragma once
// The terminal's online match: the menu scene's own network code finds or hosts
// the room through lexiclaw-relay, the computer plays this device's seat, and a
// play-by-play goes to stdout. Both devices of a match print the same "winner:"
// line, with the room's player numbers (0 is the room's first seat).
#include "app/Options.h"

namespace engine
{
class Engine;
}

namespace app
{

/// 0 when every match was played to its end; 1 when the connection failed or the
/// other player left the room before every rematch asked for was played.
int RunHeadlessOnline(engine::Engine& engine, const Options& options);

} // namespace app
