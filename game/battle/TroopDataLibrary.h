#pragma once
// The battlefield's data catalogues, loaded once per process: the troop skins
// ("TroopLibrary"), the board art catalogue, the buff template libraries and the
// computer opponent's profile pools. DataManager exposes them; the crowds look up
// their skins here.
//
// Main thread only (the first Get() loads from the current engine's resources).
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace lexiclaw
{

/// One troop skin.
struct TroopData
{
    std::string letter; ///< the skin's key, e.g. "SINGLEPLAYER"
    int index = 0;      ///< the crowd's "letter" animation value
    bool useSmallTroops = true;
    /// Art names (under data/art/) of the walk cycle frames, in order.
    std::vector<std::string> walkFrames;
    /// One large body's art, used when `useSmallTroops` is false.
    std::string bodySprite;
    std::string ownExplosion = "battle/explosion-own";
    std::string enemyExplosion = "battle/explosion-enemy";
    std::vector<std::string> spawnSounds;
    std::string explodeSound = "troop-explode";
};

struct TroopDatabase
{
    std::vector<TroopData> AllTroops;
    /// The first skin whose key equals `letter` exactly, or nullptr.
    const TroopData* GetTroopData(const std::string& letter) const;
};

struct GameboardDatabase
{
    struct Asset
    {
        std::string id;
        std::string image;                    ///< art name
        std::string animSeq;                  ///< animation name, may be empty
        std::vector<std::string> animSprites; ///< art names of the frames
    };
    std::vector<Asset> GameBoardAssets;

    /// The image of the first asset whose id equals `id` ignoring case; empty when none.
    std::string GetSprite(const std::string& id) const;
    /// Its frames, or its image alone when it has none; empty when no asset matches.
    std::vector<std::string> GetAnimSprites(const std::string& id) const;
};

struct ProfileSet
{
    std::string profileName, avatar, troop, house;
    int mmr = 0;
    int level = 0;
};

struct BotTroopDatabase
{
    std::vector<std::string> selectableTroops;
    std::vector<std::string> selectableAvatars;
    std::vector<std::string> selectableHouses;
    std::vector<ProfileSet> presets;
    ProfileSet currBotProfile;

    std::string RandomTroop() const;
    std::string RandomAvatar() const;
    std::string RandomHouse() const;
};

/// Resource paths of the buff templates, by kind; an entry is empty when no
/// template of that name is registered.
struct BuffTemplateLibraries
{
    static constexpr std::array<const char*, 7> kCharacterBuffNames{
        "Shield", "Burn", "Invulnerable", "Thorns", "Poisoned", "Venomous", "Asleep"};
    static constexpr std::array<const char*, 3> kTileBuffNames{"ScoreUp", "ScoreDown", "Frozen"};
    std::array<std::string, 7> characterBuffs;
    std::array<std::string, 3> tileBuffs;
};

class TroopDataLibrary
{
  public:
    /// The process's catalogues, loaded on first use.
    static TroopDataLibrary& Get();
    /// Builds the catalogues from the current engine's resources (and its prefabs,
    /// for the buff templates). Safe to call again (tests).
    void Load();

    TroopDatabase troopDatabase;
    GameboardDatabase gameboardAssets;
    BotTroopDatabase botDB;
    BuffTemplateLibraries buffTemplates;

    const TroopData* GetTroopData(const std::string& letter) const
    {
        return troopDatabase.GetTroopData(letter);
    }

  private:
    bool m_loaded = false;
};

} // namespace lexiclaw
