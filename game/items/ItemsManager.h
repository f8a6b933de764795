#pragma once
// ItemsManager: the item library (every definition in "ItemLibrary" that is not a
// base template), the subset enabled for the current match, and the player's item
// grid. Items are identified by index across the network, so the library's order
// is the same on every client: the reverse of the sorted file order.
//
// Main thread only; one per match scene.
#include "engine/core/Object.h"
#include "engine/core/Singleton.h"
#include "game/items/BaseEquippableItem.h"

#include <string>
#include <vector>

namespace Tessel
{
class TslModel;
}

namespace lexiclaw
{

/// The library. Only `AllItems` is filled; the game has no other item families.
struct ItemDatabase
{
    std::vector<BaseEquippableItem> AllItems;
};

class ItemsManager : public engine::Singleton<ItemsManager>
{
  public:
    static constexpr const char* path = "items";
    static constexpr const char* kLibraryFolder = "ItemLibrary";

    ItemDatabase itemDatabase;
    std::string defaultPickupSound = "powerup-pickup";
    engine::Ref<Tessel::TslModel> tslmodel;
    std::vector<BaseEquippableItem> enabledItems;

    void Awake() override;
    void Start() override;

    /// Loads the library from "ItemLibrary" (again). A file that does not parse is
    /// logged and left out; the others still load.
    void CreateItemLibrary();
    /// The library as `CreateItemLibrary` builds it, read from the current engine's
    /// resources; for setting up a room before any match scene (and its manager) exists.
    static std::vector<BaseEquippableItem> LoadLibrary();
    /// Asset names of `LoadLibrary()`, in library order.
    static std::vector<std::string> LibraryItemNames();
    /// One flag per library entry: true unless its asset name is in `disableList`.
    std::vector<bool> ItemEnableListFromDisableList(const std::vector<std::string>& disableList) const;
    /// Rebuilds `enabledItems` from the game controller's match (see the overload).
    void UpdateEnabledItems();
    /// Single player: every entry not named in `disabledPowerups`. Otherwise the
    /// entries whose flag in `itemsEnabledList` is true, by index (missing flags
    /// read as false). Always in library order.
    void UpdateEnabledItems(bool singlePlayer, const std::vector<std::string>& disabledPowerups,
                            const std::vector<bool>& itemsEnabledList);
    /// The enabled item at `index`, or nullptr outside the list.
    const BaseEquippableItem* EnabledItem(int index) const;
    /// The library entry by asset name, or nullptr.
    const BaseEquippableItem* FindItem(std::string_view assetName) const;
    /// Asset names in library order (for "ItemsEnabledList").
    std::vector<std::string> ItemNames() const;

    /// Plays a cue once at pitch 1, volume 0.75; nothing for an empty name.
    void PlaySound(const std::string& clip) const;
    /// The player's grid model: the one set, else the first in the scene.
    Tessel::TslModel* GetInventoryModel();
};

} // namespace lexiclaw
