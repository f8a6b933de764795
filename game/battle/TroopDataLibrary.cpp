/*
 * Fills the battlefield catalogues and answers lookups in them. Get loads on first use; Load reads
 * one JSON file per troop skin and a single file of board art, then sets the built-in bot pools
 * and checks which buff prefabs are registered. Malformed entries are left out rather than
 * stopping the load. Lookups scan in list order and the first match wins, so the order of the
 * lists matters.
 */
#include "game/battle/TroopDataLibrary.h"

#include "engine/core/Engine.h"
#include "engine/core/JsonFields.h"
#include "engine/core/Log.h"
#include "engine/core/Prefabs.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"

#include <algorithm>
#include <cctype>

namespace lexiclaw
{

namespace
{

using engine::JsonText;

constexpr const char* kTroopFolder = "TroopLibrary";
constexpr const char* kBoardArtFile = "art/battle/gameboard.json";

std::string Lower(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A missing key or a value that is not an array gives an empty list, and other element types are
// skipped: ["a", 3, "b"] gives "a" and "b".
std::vector<std::string> Strings(const nlohmann::json& j, const char* key)
{
    std::vector<std::string> out;
    if (j.contains(key) && j[key].is_array())
        for (const auto& v : j[key])
            if (v.is_string()) out.push_back(v.get<std::string>());
    return out;
}

const std::string& Pick(const std::vector<std::string>& list)
{
    // Static, so the returned reference stays valid when the list is empty.
    static const std::string none;
    if (list.empty()) return none;
    engine::Engine* e = engine::Engine::Current();
    // Without an engine the first entry is taken. The index is used unchecked, so this relies on
    // Range leaving out its upper bound.
    const int i = e ? e->random().Range(0, int(list.size())) : 0;
    return list[size_t(i)];
}

} // namespace

// The match is case-sensitive, unlike the board art lookups. The pointer leads into AllTroops, so
// it lasts only until Load clears that list.
const TroopData* TroopDatabase::GetTroopData(const std::string& letter) const
{
    for (const TroopData& t : AllTroops)
        if (t.letter == letter) return &t;
    return nullptr;
}

std::string GameboardDatabase::GetSprite(const std::string& id) const
{
    const std::string wanted = Lower(id);
    for (const Asset& a : GameBoardAssets)
        if (Lower(a.id) == wanted) return a.image;
    // Also the result for an asset that has no image, so an empty string does not prove the id is
    // unknown.
    return {};
}

std::vector<std::string> GameboardDatabase::GetAnimSprites(const std::string& id) const
{
    const std::string wanted = Lower(id);
    for (const Asset& a : GameBoardAssets)
        if (Lower(a.id) == wanted)
        {
            if (!a.animSprites.empty()) return a.animSprites;
            // A still asset becomes a one-frame animation, so callers need no separate case for
            // it.
            return {a.image};
        }
    return {};
}

std::string BotTroopDatabase::RandomTroop() const
{
    return Pick(selectableTroops);
}
std::string BotTroopDatabase::RandomAvatar() const
{
    return Pick(selectableAvatars);
}
std::string BotTroopDatabase::RandomHouse() const
{
    return Pick(selectableHouses);
}

TroopDataLibrary& TroopDataLibrary::Get()
{
    static TroopDataLibrary library;
    if (!library.m_loaded) library.Load();
    return library;
}

void TroopDataLibrary::Load()
{
    m_loaded = true;
    // Cleared first so that loading again does not append duplicates; the bot lists below are
    // assigned whole instead.
    troopDatabase.AllTroops.clear();
    gameboardAssets.GameBoardAssets.clear();
    engine::Engine* e = engine::Engine::Current();
    if (!e)
    {
        engine::Log::Warn("[TroopDataLibrary.Load] no engine; the catalogues stay empty");
        // Undoes the flag set above, so the next Get tries again once an engine exists.
        m_loaded = false;
        return;
    }
    engine::Resources& res = e->resources();

    for (const std::string& file : res.List(kTroopFolder))
    {
        // The length test must come first: for a shorter name size() - 5 would wrap round and
        // substr would throw.
        if (file.size() < 5 || file.substr(file.size() - 5) != ".json") continue;
        const nlohmann::json j = res.LoadJson(std::string(kTroopFolder) + "/" + file);
        if (j.is_discarded() || !j.is_object() || !j.contains("letter") || !j["letter"].is_string())
        {
            engine::Log::Warn("[TroopDataLibrary.Load] {} is not a troop skin; skipped", file);
            continue;
        }
        TroopData t;
        t.letter = j["letter"].get<std::string>();
        t.index = j.value("index", 0);
        t.useSmallTroops = j.value("useSmallTroops", true);
        t.walkFrames = Strings(j, "walkFrames");
        // Without a bodySprite the first walk frame stands in, or an empty name when there are no
        // frames either.
        t.bodySprite = JsonText(j, "bodySprite", t.walkFrames.empty() ? std::string() : t.walkFrames.front());
        // Passes the member's own default as the fallback, so the defaults are kept in TroopData
        // alone.
        t.ownExplosion = JsonText(j, "ownExplosion", t.ownExplosion);
        t.enemyExplosion = JsonText(j, "enemyExplosion", t.enemyExplosion);
        t.spawnSounds = Strings(j, "spawnSounds");
        t.explodeSound = JsonText(j, "explodeSound", t.explodeSound);
        // The reversal after the loop puts the last file read first, so when two files share a
        // letter GetTroopData returns the later one.
        troopDatabase.AllTroops.push_back(std::move(t));
    }
    // The library keeps the skins in the reverse of the order they were read.
    std::reverse(troopDatabase.AllTroops.begin(), troopDatabase.AllTroops.end());

    const nlohmann::json board = res.LoadJson(kBoardArtFile);
    // When the file lacks this array the board catalogue stays empty and the rest of the load goes
    // on.
    if (board.is_object() && board.contains("GameBoardAssets") && board["GameBoardAssets"].is_array())
        for (const auto& a : board["GameBoardAssets"])
        {
            if (!a.is_object()) continue;
            GameboardDatabase::Asset asset;
            asset.id = JsonText(a, "id");
            asset.image = JsonText(a, "image");
            asset.animSeq = JsonText(a, "animSeq");
            asset.animSprites = Strings(a, "animSprites");
            // Assets are looked up by id alone, so one without an id is dropped.
            if (!asset.id.empty()) gameboardAssets.GameBoardAssets.push_back(std::move(asset));
        }

    botDB.selectableTroops = {"Normal", "Ninja", "Knight", "Pirate"};
    botDB.selectableAvatars = {"Tabby", "Ginger", "Tuxedo", "Siamese", "Calico", "Astronaut"};
    botDB.selectableHouses = {"Normal", "Lighthouse", "Castle", "Treehouse"};
    // Filled by position in the member order of ProfileSet: name, avatar, troop, house, mmr,
    // level. Reordering those members would silently swap the strings. Each avatar, troop and
    // house here also appears in the pools above.
    botDB.presets = {
        {"Whiskers", "Tabby", "Normal", "Normal", 1000, 3},
        {"Sir Pounce", "Tuxedo", "Knight", "Castle", 1150, 8},
        {"Captain Mitts", "Ginger", "Pirate", "Lighthouse", 1250, 12},
        {"Shadowpaw", "Siamese", "Ninja", "Treehouse", 1400, 18},
    };

    // The index ties a path to its name, so "Shield" is entry 0. Prefabs must be registered before
    // Load runs, or their entries stay empty until the next Load.
    for (size_t i = 0; i < buffTemplates.characterBuffs.size(); ++i)
    {
        const std::string path = std::string("BuffPrefabs/") + BuffTemplateLibraries::kCharacterBuffNames[i];
        buffTemplates.characterBuffs[i] = e->prefabs().Has(path) ? path : std::string();
    }
    // The same for tile buffs in their own subfolder, e.g. entry 2 is
    // "BuffPrefabs/TileBuffs/Frozen" when that prefab is registered.
    for (size_t i = 0; i < buffTemplates.tileBuffs.size(); ++i)
    {
        const std::string path =
            std::string("BuffPrefabs/TileBuffs/") + BuffTemplateLibraries::kTileBuffNames[i];
        buffTemplates.tileBuffs[i] = e->prefabs().Has(path) ? path : std::string();
    }
}

} // namespace lexiclaw
