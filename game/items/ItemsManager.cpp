/*
 * Builds the item library from JSON files and derives from it the items enabled for a match. Awake
 * fills the library; the enabled list changes only when UpdateEnabledItems runs, so that call has
 * to follow a load. The enabled items are copies, and an index into them differs from the library
 * index once an earlier entry is disabled. The grid model is looked up on demand and then
 * remembered.
 */
#include "game/items/ItemsManager.h"

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "game/battle/BattleBoard.h"
#include "game/inventory/TslModel.h"
#include "game/word/GameController.h"
#include "game/word/LevelData.h"

#include <algorithm>
#include <filesystem>

namespace lexiclaw
{

void ItemsManager::Awake()
{
    CreateItemLibrary();
}

void ItemsManager::Start()
{
    GetInventoryModel();
}

void ItemsManager::CreateItemLibrary()
{
    itemDatabase.AllItems = LoadLibrary();
}

std::vector<std::string> ItemsManager::LibraryItemNames()
{
    std::vector<std::string> out;
    for (const auto& d : LoadLibrary())
        out.push_back(d.assetName);
    return out;
}

std::vector<BaseEquippableItem> ItemsManager::LoadLibrary()
{
    // Resources are asked for only once an engine exists; without one the library is empty.
    engine::Resources* res = engine::Engine::Current() ? &engine::Resources::Current() : nullptr;
    if (!res) return {};
    std::vector<BaseEquippableItem> loaded;
    for (const std::string& file : res->List(kLibraryFolder))
    {
        const std::filesystem::path p(file);
        if (p.extension() != ".json") continue;
        const std::string asset = p.stem().string();
        const nlohmann::json j = res->LoadJson(std::string(kLibraryFolder) + "/" + file);
        if (j.is_discarded()) continue; // LoadJson has named the file
        std::string error;
        auto def = BaseEquippableItem::FromJson(asset, j, &error);
        if (!def)
        {
            engine::Log::Warn("[ItemsManager.CreateItemLibrary] {}: {}; item left out", file, error);
            continue;
        }
        // Base templates are dropped only after parsing, so they take up no index.
        if (def->baseItem) continue;
        loaded.push_back(std::move(*def));
    }
    // With files listed as a, b, c the result is c, b, a; the definitions are moved out of the
    // local list.
    return {std::make_move_iterator(loaded.rbegin()), std::make_move_iterator(loaded.rend())};
}

std::vector<bool>
ItemsManager::ItemEnableListFromDisableList(const std::vector<std::string>& disableList) const
{
    // For a library of a, b, c and a disable list holding only b, the flags are true, false, true.
    // Names the library does not know have no effect.
    std::vector<bool> out;
    out.reserve(itemDatabase.AllItems.size());
    for (const auto& d : itemDatabase.AllItems)
        out.push_back(std::find(disableList.begin(), disableList.end(), d.assetName) == disableList.end());
    return out;
}

void ItemsManager::UpdateEnabledItems()
{
    GameController* gc = GameController::Instance();
    if (!gc)
    {
        enabledItems.clear();
        return;
    }
    std::vector<std::string> disabled;
    // Without a level the list stays empty, which in single player enables the whole library.
    if (auto level = gc->CurrentLevel(); level && level->levelData)
        disabled = level->levelData->disabledPowerups();
    UpdateEnabledItems(gc->isPlayingSinglePlayer, disabled, gc->m_itemsEnabledList);
}

void ItemsManager::UpdateEnabledItems(bool singlePlayer, const std::vector<std::string>& disabledPowerups,
                                      const std::vector<bool>& itemsEnabledList)
{
    enabledItems.clear();
    const auto& all = itemDatabase.AllItems;
    for (size_t i = 0; i < all.size(); ++i)
    {
        // Flags of false, true for three entries enable only library entry 1, which then sits at
        // enabled index 0; entry 2 has no flag and stays out.
        const bool on = singlePlayer ? std::find(disabledPowerups.begin(), disabledPowerups.end(),
                                                 all[i].assetName) == disabledPowerups.end()
                                     : i < itemsEnabledList.size() && itemsEnabledList[i];
        if (on) enabledItems.push_back(all[i]);
    }
}

const BaseEquippableItem* ItemsManager::EnabledItem(int index) const
{
    if (index < 0 || size_t(index) >= enabledItems.size()) return nullptr;
    // Points into enabledItems, so it must not be kept across the next UpdateEnabledItems.
    return &enabledItems[size_t(index)];
}

const BaseEquippableItem* ItemsManager::FindItem(std::string_view assetName) const
{
    for (const auto& d : itemDatabase.AllItems)
        if (d.assetName == assetName) return &d;
    return nullptr;
}

std::vector<std::string> ItemsManager::ItemNames() const
{
    std::vector<std::string> out;
    for (const auto& d : itemDatabase.AllItems)
        out.push_back(d.assetName);
    return out;
}

void ItemsManager::PlaySound(const std::string& clip) const
{
    if (!clip.empty()) Board().PlaySound(clip, 0.75f, 1.f);
}

Tessel::TslModel* ItemsManager::GetInventoryModel()
{
    if (Tessel::TslModel* m = tslmodel.Get()) return m;
    // A model on this same object wins over one elsewhere in the scenes. If neither is found, the
    // reference stays empty and the next call searches again.
    if (Tessel::TslModel* own = gameObject().GetComponent<Tessel::TslModel>())
        tslmodel = engine::Ref<Tessel::TslModel>(own);
    else if (engine::Engine* e = engine::Engine::Current())
        tslmodel = engine::Ref<Tessel::TslModel>(e->scenes().FindObjectOfType<Tessel::TslModel>(true));
    return tslmodel.Get();
}

} // namespace lexiclaw
