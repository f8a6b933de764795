#pragma once
// TroopTally: what became of each side's troop groups in one match and which
// items each side used, for the terminal match's summary lines. Online both devices count from what they both
// receive (every group's instantiation, every item's use) or from what the master
// decided and told the other (a group killed, a group that reached the house), so
// two devices that agree print the same tally once the last messages are in.
#include <string>
#include <vector>

namespace lexiclaw
{

struct TroopTally
{
    /// Indexed by the room's player number: 0 the first seat, 1 the second.
    int spawned[2] = {0, 0};
    int killed[2] = {0, 0};
    int reachedHouse[2] = {0, 0};
    int itemsUsed[2] = {0, 0};
    /// The items each side used, by name, in the order that side used them.
    std::vector<std::string> itemNames[2];
    /// Set once the master has stated the match's result: from then on nothing is
    /// counted, so a late message or a device that played on while cut off cannot
    /// tell a different story from the master's.
    bool closed = false;

    /// How a group's life ended, as the deciding device saw it.
    enum class Fate
    {
        Killed = 0,
        ReachedHouse = 1,
    };
    /// Counts the end of one of `side`'s groups; a side or fate outside the known
    /// ones (a peer's bad message) is ignored.
    void CountFate(int side, int fate);
    void CountSpawn(int side);
    void CountItemUse(int side, const std::string& itemName);

    bool operator==(const TroopTally&) const = default;
};

/// The one line: "troops: player 0 spawned 14 killed 6 reached-house 5 items-used 1;
/// player 1 spawned ...". Its words never change, so scripts can compare it.
std::string TroopSummaryLine(const TroopTally& tally);
/// "items: player 0 Double Up, Turncoat; player 1 none": each side's items in the
/// order used.
std::string ItemSummaryLine(const TroopTally& tally);

} // namespace lexiclaw
