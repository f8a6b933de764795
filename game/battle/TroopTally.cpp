/*
 * Keeps running counts per side for one match and turns them into two lines of text. The counting
 * methods share one guard: once `closed` is set, or when the side is not 0 or 1, the call changes
 * nothing, which also keeps the side within the two-element arrays. The line builders only read
 * the tally.
 */
#include "game/battle/TroopTally.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace lexiclaw
{

namespace
{
bool KnownSide(int side)
{
    return side == 0 || side == 1;
}
} // namespace

void TroopTally::CountFate(int side, int fate)
{
    if (closed || !KnownSide(side)) return;
    if (fate == int(Fate::Killed))
        ++killed[side];
    else if (fate == int(Fate::ReachedHouse))
        ++reachedHouse[side];
}

void TroopTally::CountSpawn(int side)
{
    if (!closed && KnownSide(side)) ++spawned[side];
}

void TroopTally::CountItemUse(int side, const std::string& itemName)
{
    if (closed || !KnownSide(side)) return;
    ++itemsUsed[side];
    // Repeats are kept: an item used twice raises the count by two and is listed twice.
    itemNames[side].push_back(itemName);
}

std::string TroopSummaryLine(const TroopTally& t)
{
    return fmt::format("troops: player 0 spawned {} killed {} reached-house {} items-used {}; "
                       "player 1 spawned {} killed {} reached-house {} items-used {}",
                       t.spawned[0], t.killed[0], t.reachedHouse[0], t.itemsUsed[0], t.spawned[1],
                       t.killed[1], t.reachedHouse[1], t.itemsUsed[1]);
}

std::string ItemSummaryLine(const TroopTally& t)
{
    auto side = [&](int p) {
        return t.itemNames[p].empty() ? std::string("none")
                                      : fmt::format("{}", fmt::join(t.itemNames[p], ", "));
    };
    return fmt::format("items: player 0 {}; player 1 {}", side(0), side(1));
}

} // namespace lexiclaw
