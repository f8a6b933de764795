/*
 * Decides whether one room listing satisfies a join-random request, turning it down at the first
 * wish it fails.
 */
#include "server/relay/RelayDirectory.h"

#include <algorithm>

namespace relay
{

bool ListingMatches(const engine::net::RoomListing& room, const engine::net::JoinRandomOptions& options,
                    const engine::net::SqlFilter* filter)
{
    if (!(room.lobby == options.lobby) || !room.isOpen || !room.isVisible) return false;
    // A maximum of 0 or less means no limit: 4 of 4 is full, 4 of 0 is not.
    if (room.maxPlayers > 0 && room.players >= room.maxPlayers) return false;
    if (options.expectedMaxPlayers > 0 && room.maxPlayers != options.expectedMaxPlayers) return false;
    if (filter && !filter->Matches(room.columns)) return false;
    // True when no properties are asked for; a key the room lacks fails.
    return std::all_of(options.expectedProperties.begin(), options.expectedProperties.end(),
                       [&](const auto& wanted)
                       {
                           auto it = room.lobbyValues.find(wanted.first);
                           return it != room.lobbyValues.end() && it->second == wanted.second;
                       });
}

} // namespace relay
