#pragma once
// The item effects both devices must see at the same moment go through the match's
// room. The match's network manager provides this; a bare battlefield (a test, the
// items gallery) has none, and the item then applies its effect on this device.
namespace lexiclaw
{

class ItemNetwork
{
  public:
    virtual ~ItemNetwork() = default;
    /// Freezes one random tile on `playerID`'s wheel, on both devices.
    virtual void FreezeRandomEnemyTile(int playerID) = 0;
    /// Halves the health of every troop not owned by `playerID`, on both devices.
    virtual void HalfAllEnemyTroopsHealth(int playerID) = 0;

    /// The one in the current engine's loaded scenes (inactive ones included), or nullptr.
    static ItemNetwork* Find();
};

} // namespace lexiclaw
