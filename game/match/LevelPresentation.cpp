/*
 * Maps a level's id to how the match screen is dressed and to the computer's name and face, using
 * exact string matches.
 */
#include "game/match/LevelPresentation.h"

namespace lexiclaw
{

LevelPresentation PresentationForLevel(const std::string& id)
{
    // Everything starts visible and untinted, so an unknown id changes nothing.
    LevelPresentation p;
    if (id == "1234fishflu")
    {
        p.hideEnemyAvatar = p.hideEnemyHouse = p.hideEnemyName = p.hideEnemyHealthBar = true;
        // Colour channels run from 0 to 1, hence 78 / 255, about 0.31.
        p.topBackground = engine::Color{78.f / 255.f, 78.f / 255.f, 78.f / 255.f, 1.f};
    }
    else if (id == "zombieslevel9988")
    {
        p.hideEnemyAvatar = p.hideEnemyName = p.hideEnemyHealthBar = true;
        p.topBackground = engine::Color{0.f, 0.f, 0.f, 1.f};
        p.enemyFenceBackground = engine::Color{0.f, 0.f, 0.f, 1.f};
    }
    else if (id == "thefinalcountdowndananaaanah")
        p.hideEnemyAvatar = p.hideEnemyName = true;
    else if (id == "levelChapter_deathXXXXX")
        p.hidePlayerHealthBar = true;
    else if (id == "arcadelevelbasesettings")
        p.hideEnemyAvatar = p.hideEnemyName = p.hideEnemyHealthBar = true;
    return p;
}

OfflineOpponent OfflineOpponentFor(const std::string& levelId, bool arcade)
{
    // Tested first, so an arcade match ignores the level id.
    if (arcade) return {"The Castle Keeper", "customizations/avatar-wizard-4"};
    // The mirror marsh is Sipapi's own reflection; every other story level is the Count's.
    if (levelId == "sipapislevel_1034301") return {"Mirror Sipapi", "story/cat-sipapi"};
    return {"Count Clawdius", "story/cat-count"};
}

} // namespace lexiclaw
