#pragma once
// The level catalogue: the multiplayer, arcade and story packs, the game-wide
// numbering of story levels, locks, completion and the next level. Built once at
// creation from the pack list "levels/catalogue" (or packs given in code).
#include "engine/core/Singleton.h"
#include "game/word/LevelCatalogue.h"
#include "game/word/LevelProgress.h"
#include "game/word/MatchProgressionInfo.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lexiclaw
{

class LevelDataController : public engine::Singleton<LevelDataController>
{
  public:
    static constexpr const char* MenuScene = "MenuScene";
    static constexpr const char* GameScene = "GameScene2";
    static constexpr const char* kCatalogueResource = "levels/catalogue";
    static constexpr const char* kProgressionResource = "progression/matchprogression";

    /// Packs given in code (tests); each pack's categories list their level files.
    struct Packs
    {
        std::shared_ptr<PackInfo> multiplayer;
        std::shared_ptr<PackInfo> arcade;
        std::vector<std::shared_ptr<PackInfo>> story;
        std::vector<StoryIconMap> storyIcons;
    };

    /// Reads the pack list from the content folder.
    LevelDataController() = default;
    explicit LevelDataController(Packs packs) : m_given(std::move(packs)) {}

    void Awake() override;

    // Locks and completion, from the last completed level number L.
    bool IsLevelLocked(const LevelData& levelData) const;
    bool IsLevelCompleted(const LevelData& levelData) const;
    bool IsLevelCompleted(int levelNumber) const;
    bool IsCategoryLocked(const CategoryInfo& categoryInfo) const;
    bool IsCategoryCompleted(const CategoryInfo& categoryInfo) const;
    bool IsPackLocked(const PackInfo& packInfo) const;
    bool IsPackCompleted(const PackInfo& packInfo) const;
    bool IsLastLevelInGameCompleted() const;

    LevelSaveData GetLevelSaveData(const std::string& levelId, const ActiveLevel* activeLevel) const;

    /// Records the current level (or `level`) as completed; see CompleteLevel.
    void CompleteCurrentLevel();
    void CompleteLevel(const ActiveLevel& level);

    struct NextLevel
    {
        std::shared_ptr<PackInfo> pack;
        std::shared_ptr<CategoryInfo> category;
        int levelIndex = -1;
    };
    /// The level after `level`, or nullopt after the last story level.
    std::optional<NextLevel> GetNextLevel(const ActiveLevel& level) const;
    /// Sets up the next level as a single-player match, or leaves the match when there is none.
    void PlayNextLevel(const ActiveLevel& level);
    /// PlayNextLevel for the current level, then restarts the match.
    void PlayNextLevel();
    bool IsLastLevel(const ActiveLevel& level) const;

    /// The picture name of the story icon `id`, or nullopt.
    std::optional<std::string> GetStoryIcon(const std::string& id) const;

    /// Debug: sets the progress directly and saves without cloud upload.
    void Cheat_SetLastCompletedLevel(int value);
    void SetCurrentSelectedLevel(int levelIndex) { selectedLevelIndex = levelIndex; }

    /// The story level with game level number `n`, with its pack and category.
    std::optional<NextLevel> FindStoryLevel(int gameLevelNumber) const;
    /// Every story level in play order.
    std::vector<std::shared_ptr<LevelData>> AllStoryLevels() const;

    LevelProgress& progress() const;
    int LastCompletedLevelNumber() const { return progress().LastCompletedLevelNumber(); }

    /// Problems met while building the catalogue (unreadable level files), for the
    /// menu to show; empty when all is well.
    const std::vector<std::string>& catalogueProblems() const { return m_problems; }

    std::shared_ptr<PackInfo> multiplayerPackInfo;
    std::shared_ptr<PackInfo> arcadePackInfo;
    std::vector<std::shared_ptr<PackInfo>> packInfos;
    MatchProgressionInfo matchProgressSettings;
    ProgressionCurveDef fishfluTroopSpeed{0.4f, 1.2f, 0.1f, 10};
    std::vector<StoryIconMap> storyIcons;
    std::shared_ptr<ActiveLevel> CurrentActiveLevel;
    int selectedLevelIndex = 0;

    /// Hooks of the match flow that the catalogue calls.
    std::function<void()> leaveMatch;
    std::function<void()> restartMatch;

  private:
    void LoadPackList();
    void LoadProgression();
    void CreateCategoryLevelDatas();
    void BuildCategory(CategoryInfo& category, int packIndex, int categoryIndex, bool multiplayer,
                       int& gameNumber, int& packNumber);

    Packs m_given;
    std::vector<std::string> m_problems;
    mutable std::unique_ptr<MemoryLevelProgress> m_memoryProgress;
};

} // namespace lexiclaw
