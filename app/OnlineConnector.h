#pragma once
// Online play's back end: the socket connection to lexiclaw-relay, installed on
// the engine's Network for the window and the terminal alike. The relay's address
// is read at each connect from the stored preference "RelayAddress" (host:port),
// unless the command line's --relay fixed it for this run.
#include <string>

namespace engine
{
class Engine;
}

namespace app
{

/// `relayOverride`: --relay HOST:PORT, or empty.
void InstallOnlineConnector(engine::Engine& engine, const std::string& relayOverride);

} // namespace app
