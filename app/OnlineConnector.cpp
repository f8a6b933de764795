/*
 * Gives the engine's Network a connector that opens a relay connection on demand. Installing it
 * connects nothing by itself: choosing the address, parsing it and opening the transport all
 * happen inside the callback. A failure in either of the last two steps is logged and returned as
 * a null transport.
 */
#include "app/OnlineConnector.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/net/Network.h"
#include "engine/net/RelayTransport.h"
#include "game/menu/MainMenuNetwork.h"

#ifndef LEXICLAW_VERSION
// Stands in when the build defines no version; the text is sent along in the transport's config.
#define LEXICLAW_VERSION "dev"
#endif

namespace app
{

void InstallOnlineConnector(engine::Engine& engine, const std::string& relayOverride)
{
    engine::net::Network& net = engine::net::Network::Install(engine);
    // The callback outlives this call, so it holds its own copy of relayOverride. The engine is
    // held by reference and must still exist whenever the callback runs.
    net.UseConnector(
        [&engine, relayOverride]() -> std::unique_ptr<engine::net::Transport>
        {
            using lexiclaw::MainMenuNetwork;
            // Looked up inside the callback, so a changed preference counts from the next connect,
            // while a non-empty override hides the preference for good.
            const std::string address = !relayOverride.empty()
                                            ? relayOverride
                                            : engine.prefs().GetString(MainMenuNetwork::kRelayAddressPref,
                                                                       MainMenuNetwork::kDefaultRelayAddress);
            engine::net::RelayTransportConfig config;
            if (!engine::net::wire::ParseAddress(address, config.host, config.port))
            {
                engine::Log::Error("[OnlineConnector.Connect] the relay address '{}' is not HOST:PORT",
                                   address);
                return nullptr;
            }
            config.appVersion = LEXICLAW_VERSION;
            std::string error;
            auto transport = engine::net::RelayTransport::Open(config, error);
            if (!transport)
            {
                engine::Log::Warn("[OnlineConnector.Connect] {}", error);
                return nullptr;
            }
            engine::Log::Info("[OnlineConnector.Connect] connecting to the game server at {}", address);
            return transport;
        });
}

} // namespace app
