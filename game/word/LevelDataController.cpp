/*
 * Builds the level catalogue and answers questions about it: what is open, what is completed and
 * what comes next. Awake gathers the packs, then the difficulty curves, and last has BuildCategory
 * turn file names into numbered levels, on which the queries rely. Story progress is a single
 * number, the last completed game level, held by the object that progress() returns, so locks and
 * completion are comparisons against it rather than flags on the levels. CompleteLevel keeps that
 * number up to date, and PlayNextLevel hands the choice of GetNextLevel to the GameController.
 */
#include "game/word/LevelDataController.h"

#include "engine/core/Engine.h"
#include "engine/core/JsonFields.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "game/word/GameController.h"

#include <algorithm>

namespace lexiclaw
{

namespace
{

using engine::JsonText;

using nlohmann::json;

std::shared_ptr<PackInfo> PackFromJson(const json& j)
{
    auto pack = std::make_shared<PackInfo>();
    // An entry that is not an object still yields an empty pack, so later packs keep the index
    // they have in the JSON list. Malformed categories below keep their place in the same way.
    if (!j.is_object()) return pack;
    pack->packName = JsonText(j, "packName");
    pack->color = engine::Color::FromHex(JsonText(j, "color").c_str());
    pack->background = JsonText(j, "background");
    if (auto cats = j.find("categories"); cats != j.end() && cats->is_array())
    {
        for (const json& c : *cats)
        {
            auto category = std::make_shared<CategoryInfo>();
            if (c.is_object())
            {
                category->displayName = JsonText(c, "displayName");
                if (auto files = c.find("levels"); files != c.end() && files->is_array())
                    for (const json& f : *files)
                        category->levelFiles.push_back(f.is_string() ? f.get<std::string>() : std::string());
            }
            pack->categoryInfos.push_back(std::move(category));
        }
    }
    return pack;
}

} // namespace

void LevelDataController::Awake()
{
    // Any pack given in code replaces the whole pack list. Story icons alone do not count, and the
    // content folder is then read.
    if (m_given.multiplayer || m_given.arcade || !m_given.story.empty())
    {
        multiplayerPackInfo = m_given.multiplayer;
        arcadePackInfo = m_given.arcade;
        packInfos = m_given.story;
        storyIcons = m_given.storyIcons;
    }
    else
    {
        LoadPackList();
    }
    // CreateCategoryLevelDatas dereferences both packs unchecked, so an absent one is replaced by
    // an empty pack.
    if (!multiplayerPackInfo) multiplayerPackInfo = std::make_shared<PackInfo>();
    if (!arcadePackInfo) arcadePackInfo = std::make_shared<PackInfo>();
    // The file comes before the remote values, which are laid over it; in the other order the file
    // would overwrite curves already retuned.
    LoadProgression();
    // The remote settings service registers its values as an engine service; until
    // it exists the shipped curves hold.
    if (engine::Engine* e = engine::Engine::Current())
        if (auto* remote = e->GetService<RemoteConfigValues>())
            matchProgressSettings.LoadFromRemoteConfig(*remote);
    CreateCategoryLevelDatas();
}

void LevelDataController::LoadPackList()
{
    engine::Engine* e = engine::Engine::Current();
    if (!e) return;
    const json list = e->resources().LoadJson(kCatalogueResource);
    if (list.is_discarded() || !list.is_object())
    {
        m_problems.push_back("The level list could not be read.");
        engine::Log::Error("[LevelDataController.Awake] the pack list '{}' is missing or not JSON",
                           kCatalogueResource);
        return;
    }
    if (auto it = list.find("multiplayer"); it != list.end()) multiplayerPackInfo = PackFromJson(*it);
    if (auto it = list.find("arcade"); it != list.end()) arcadePackInfo = PackFromJson(*it);
    if (auto it = list.find("story"); it != list.end() && it->is_array())
        for (const json& p : *it)
            packInfos.push_back(PackFromJson(p));
    if (auto it = list.find("storyIcons"); it != list.end() && it->is_array())
        for (const json& icon : *it)
            if (icon.is_object()) storyIcons.push_back({JsonText(icon, "id"), JsonText(icon, "image")});
}

void LevelDataController::LoadProgression()
{
    engine::Engine* e = engine::Engine::Current();
    if (!e || !e->resources().Exists(kProgressionResource)) return; // the built-in curves serve
    const json j = e->resources().LoadJson(kProgressionResource);
    if (!matchProgressSettings.ReadJson(j))
    {
        engine::Log::Error("[LevelDataController.Awake] '{}' is not a JSON object; using the built-in curves",
                           kProgressionResource);
        return;
    }
    if (auto it = j.find("fishfluTroopSpeed"); it != j.end())
        fishfluTroopSpeed = MatchProgressionInfo::CurveFromJson(*it, fishfluTroopSpeed);
}

// gameNumber and packNumber are running counters owned by the caller. Outside multiplayer they
// advance only for levels that are kept, so a skipped file leaves no gap in the numbering.
void LevelDataController::BuildCategory(CategoryInfo& category, int packIndex, int categoryIndex,
                                        bool multiplayer, int& gameNumber, int& packNumber)
{
    // Starting empty keeps a repeated build from appending the same levels twice.
    category.LevelDatas.clear();
    engine::Engine* e = engine::Engine::Current();
    for (const std::string& file : category.levelFiles)
    {
        std::optional<std::string> text;
        if (e && !file.empty()) text = e->resources().LoadText(file);
        if (!text)
        {
            engine::Log::Error(
                "[LevelDataController.CreateCategoryLevelDatas] Null level file in category: {}",
                category.displayName);
            m_problems.push_back("A level of \"" + category.displayName + "\" is missing (" + file +
                                 ") and was left out.");
            continue;
        }
        auto level = std::make_shared<LevelData>(std::move(*text), file);
        // Read now rather than at first use: a broken file must leave the list,
        // not stop a match later.
        if (!level->parseError().empty())
        {
            m_problems.push_back("The level file " + file + " is not valid JSON and was left out.");
            continue;
        }
        level->PackIndex = packIndex;
        level->CategoryIndex = categoryIndex;
        // The index is the position among the levels kept, not among the files: with A, a broken B
        // and C, C gets LevelIndex 1 and, outside multiplayer, CategoryLevelNumber 2.
        level->LevelIndex = int(category.LevelDatas.size());
        if (multiplayer)
        {
            level->GameLevelNumber = level->PackLevelNumber = level->CategoryLevelNumber = 1;
        }
        else
        {
            level->GameLevelNumber = ++gameNumber;
            level->PackLevelNumber = ++packNumber;
            level->CategoryLevelNumber = level->LevelIndex + 1;
        }
        category.LevelDatas.push_back(std::move(level));
    }
}

// The game number runs on through the story packs while the pack number restarts with each. With a
// first pack of 3 and 2 levels and a second pack of 1, that last level gets game number 6, pack
// number 1 and category number 1.
void LevelDataController::CreateCategoryLevelDatas()
{
    int gameNumber = 0;
    int packNumber = 0;
    for (size_t c = 0; c < multiplayerPackInfo->categoryInfos.size(); ++c)
        BuildCategory(*multiplayerPackInfo->categoryInfos[c], 0, int(c), true, gameNumber, packNumber);
    for (size_t p = 0; p < packInfos.size(); ++p)
    {
        packNumber = 0;
        for (size_t c = 0; c < packInfos[p]->categoryInfos.size(); ++c)
            BuildCategory(*packInfos[p]->categoryInfos[c], int(p), int(c), false, gameNumber, packNumber);
    }
    // The arcade pack is not numbered, but its level must be readable too.
    for (size_t c = 0; c < arcadePackInfo->categoryInfos.size(); ++c)
    {
        // Throwaway counters keep arcade levels from touching the story's counters.
        int unusedGame = 0, unusedPack = 0;
        BuildCategory(*arcadePackInfo->categoryInfos[c], 0, int(c), false, unusedGame, unusedPack);
        // With number 0 an arcade level does not read as locked while progress is zero or more,
        // and completing it leaves the last completed number as it was, since CompleteLevel takes
        // the maximum.
        for (auto& level : arcadePackInfo->categoryInfos[c]->LevelDatas)
            level->GameLevelNumber = level->PackLevelNumber = level->CategoryLevelNumber = 0;
    }
}

// The service is looked up on every call, so a profile registered later takes over from the memory
// fallback; what the fallback had recorded is not carried across.
LevelProgress& LevelDataController::progress() const
{
    if (engine::Engine* e = engine::Engine::Current())
        if (auto* p = e->GetService<LevelProgress>()) return *p;
    if (!m_memoryProgress) m_memoryProgress = std::make_unique<MemoryLevelProgress>();
    return *m_memoryProgress;
}

bool LevelDataController::IsLevelLocked(const LevelData& levelData) const
{
    // With level 4 as the last completed, 4 + 1 < 5 is false, so level 5 is open, while level 6 is
    // locked.
    return LastCompletedLevelNumber() + 1 < levelData.GameLevelNumber;
}

bool LevelDataController::IsLevelCompleted(const LevelData& levelData) const
{
    return IsLevelCompleted(levelData.GameLevelNumber);
}

bool LevelDataController::IsLevelCompleted(int levelNumber) const
{
    return LastCompletedLevelNumber() >= levelNumber;
}

// The first level decides, because story numbers rise through the category. An empty category is
// neither locked nor completed.
bool LevelDataController::IsCategoryLocked(const CategoryInfo& categoryInfo) const
{
    return !categoryInfo.LevelDatas.empty() && IsLevelLocked(*categoryInfo.LevelDatas.front());
}

bool LevelDataController::IsCategoryCompleted(const CategoryInfo& categoryInfo) const
{
    return !categoryInfo.LevelDatas.empty() && IsLevelCompleted(*categoryInfo.LevelDatas.back());
}

bool LevelDataController::IsPackLocked(const PackInfo& packInfo) const
{
    return !packInfo.categoryInfos.empty() && IsCategoryLocked(*packInfo.categoryInfos.front());
}

bool LevelDataController::IsPackCompleted(const PackInfo& packInfo) const
{
    return !packInfo.categoryInfos.empty() && IsCategoryCompleted(*packInfo.categoryInfos.back());
}

bool LevelDataController::IsLastLevelInGameCompleted() const
{
    return !packInfos.empty() && IsPackCompleted(*packInfos.back());
}

LevelSaveData LevelDataController::GetLevelSaveData(const std::string&, const ActiveLevel*) const
{
    return {};
}

void LevelDataController::CompleteCurrentLevel()
{
    if (CurrentActiveLevel) CompleteLevel(*CurrentActiveLevel);
}

void LevelDataController::CompleteLevel(const ActiveLevel& level)
{
    if (!level.levelData) return;
    const int number = level.levelData->GameLevelNumber;
    engine::Log::Info("[GameController] Level {} complete", number);
    LevelProgress& p = progress();
    // Replaying an old level must not take progress back: with 12 completed, finishing level 3
    // records 12 again.
    const int last = std::max(p.LastCompletedLevelNumber(), number);
    p.SetLastCompletedLevelNumber(last);
    const GameController* gc = GameController::Instance();
    if (gc && gc->isPlayingSinglePlayer && !gc->isPlayingArcadeMode) p.OfferStoryProgression(last);
    p.Save(true);
}

std::optional<LevelDataController::NextLevel>
LevelDataController::GetNextLevel(const ActiveLevel& level) const
{
    if (!level.levelData || !level.categoryInfo || !level.packInfo) return std::nullopt;
    // For a story level the 1-based number in the category equals the 0-based index of its
    // successor: the level at index 2 has number 3, and 3 is the next index.
    const int next = level.levelData->CategoryLevelNumber;
    if (next < int(level.categoryInfo->LevelDatas.size()))
        return NextLevel{level.packInfo, level.categoryInfo, next};

    const auto& cats = level.packInfo->categoryInfos;
    auto cat = std::find(cats.begin(), cats.end(), level.categoryInfo);
    for (auto it = cat == cats.end() ? cats.end() : cat + 1; it != cats.end(); ++it)
        if (!(*it)->LevelDatas.empty()) return NextLevel{level.packInfo, *it, 0};

    // The search compares shared pointers, so the level must hold the same PackInfo object as
    // packInfos, not an equal copy.
    auto pack = std::find(packInfos.begin(), packInfos.end(), level.packInfo);
    if (pack == packInfos.end()) return std::nullopt; // multiplayer and arcade have no next level
    for (auto it = pack + 1; it != packInfos.end(); ++it)
    {
        // The first category of the next pack; an empty one is passed over rather
        // than ending the story early.
        for (const auto& c : (*it)->categoryInfos)
            if (!c->LevelDatas.empty()) return NextLevel{*it, c, 0};
    }
    return std::nullopt;
}

void LevelDataController::PlayNextLevel(const ActiveLevel& level)
{
    auto next = GetNextLevel(level);
    if (!next)
    {
        if (leaveMatch) leaveMatch();
        return;
    }
    // The level list numbers levels by selectedLevelIndex + 1 = game level number.
    selectedLevelIndex = next->category->LevelDatas[size_t(next->levelIndex)]->GameLevelNumber - 1;
    if (GameController* gc = GameController::Instance())
        gc->SetupLevel(next->pack, next->category, next->levelIndex, true);
}

void LevelDataController::PlayNextLevel()
{
    if (!CurrentActiveLevel) return;
    // The copy stays unchanged should the setup replace CurrentActiveLevel while PlayNextLevel
    // still holds a reference to its argument.
    const ActiveLevel current = *CurrentActiveLevel;
    // Asked beforehand because the call below returns nothing. Without a next level that call
    // leaves the match, which must then not be restarted.
    const bool hasNext = GetNextLevel(current).has_value();
    PlayNextLevel(current);
    if (hasNext && restartMatch) restartMatch();
}

// Looks at the category only: a story level with number 5 in a category of 5 gives true even if
// other categories follow.
bool LevelDataController::IsLastLevel(const ActiveLevel& level) const
{
    return level.levelData && level.categoryInfo &&
           level.levelData->CategoryLevelNumber >= int(level.categoryInfo->LevelDatas.size());
}

std::optional<std::string> LevelDataController::GetStoryIcon(const std::string& id) const
{
    for (const auto& icon : storyIcons)
        if (icon.id == id) return icon.image;
    return std::nullopt;
}

// Sets the value as given, so unlike CompleteLevel it can also lower progress.
void LevelDataController::Cheat_SetLastCompletedLevel(int value)
{
    progress().SetLastCompletedLevelNumber(value);
    progress().Save(false);
}

std::optional<LevelDataController::NextLevel> LevelDataController::FindStoryLevel(int gameLevelNumber) const
{
    for (const auto& pack : packInfos)
    {
        for (const auto& cat : pack->categoryInfos)
        {
            if (cat->LevelDatas.empty()) continue;
            if (cat->LevelDatas.back()->GameLevelNumber < gameLevelNumber) continue;
            // Story numbers inside a category are consecutive, so a subtraction finds the index.
            // With categories holding 1 to 3 and 4 to 6, number 5 passes over the first and gives
            // 5 - 4 = 1 in the second. The result is negative only for numbers below 1.
            const int index = gameLevelNumber - cat->LevelDatas.front()->GameLevelNumber;
            if (index < 0) return std::nullopt;
            return NextLevel{pack, cat, index};
        }
    }
    return std::nullopt;
}

// Walks packs and categories in the order in which they were numbered, so the element at index i
// has game level number i + 1.
std::vector<std::shared_ptr<LevelData>> LevelDataController::AllStoryLevels() const
{
    std::vector<std::shared_ptr<LevelData>> out;
    for (const auto& pack : packInfos)
        for (const auto& cat : pack->categoryInfos)
            out.insert(out.end(), cat->LevelDatas.begin(), cat->LevelDatas.end());
    return out;
}

} // namespace lexiclaw
