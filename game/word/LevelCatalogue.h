#pragma once
// The catalogue objects: packs of categories of level files, and the level being
// played. Owned by LevelDataController; shared pointers so an active level stays
// valid for the whole match.
#include "engine/core/Math.h"
#include "game/word/LevelData.h"

#include <memory>
#include <string>
#include <vector>

namespace lexiclaw
{

struct CategoryInfo
{
    std::string displayName;
    /// Resource names of the level files, in play order.
    std::vector<std::string> levelFiles;
    /// One per readable level file, built at start; a file that is missing or not
    /// JSON has no entry (and is reported).
    std::vector<std::shared_ptr<LevelData>> LevelDatas;
};

struct PackInfo
{
    std::string packName;
    engine::Color color;
    /// Picture name shown behind the level list and the match.
    std::string background;
    std::vector<std::shared_ptr<CategoryInfo>> categoryInfos;
};

struct StoryIconMap
{
    std::string id;
    std::string image; ///< picture name
};

struct ActiveLevel
{
    std::shared_ptr<PackInfo> packInfo;
    std::shared_ptr<CategoryInfo> categoryInfo;
    std::shared_ptr<LevelData> levelData;
    LevelSaveData levelSaveData;
};

} // namespace lexiclaw
