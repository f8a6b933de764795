#pragma once
// UIController: the screens that lead into a story level (the story screen with
// its level list, the play button, the backgrounds, the top bar) and the version
// notice before online play. Listens to the menu's screen manager.
#include "engine/core/Singleton.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/TemplatePool.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lexiclaw
{

class MainMenuManager;
struct PackInfo;
struct CategoryInfo;
class LevelData;
class LevelItemUI;

class UIController : public engine::Singleton<UIController>
{
  public:
    engine::Ref<MainMenuManager> mainMenuManager;
    engine::Ref<engine::ui::Button> playButton;
    engine::Ref<engine::ui::Text> playButtonText;
    engine::Ref<engine::ui::Text> gamePointsText;
    engine::Ref<engine::ui::Image> backgroundImage;
    std::string mainBackgroundSprite;
    float backgroundFadeDuration = 0.35f;
    engine::Ref<engine::ui::Image> backgroundCopy;
    engine::Ref<engine::GameObject> levelListContainer;
    /// Makes one level entry under the given parent.
    std::function<LevelItemUI*(engine::Transform& parent)> levelItemFactory;
    std::shared_ptr<PackInfo> selectedPackInfo;
    std::shared_ptr<CategoryInfo> selectedCategoryInfo;
    engine::Ref<engine::ui::CanvasGroup> topBarBackButton;
    engine::Ref<engine::ui::Text> topBarLevelText;
    float topBarAnimDuration = 0.35f;
    engine::Ref<engine::ui::Button> storyBackButton;
    engine::Ref<engine::ui::Text> storyTitleText;
    engine::Ref<engine::ui::Text> arcadeHighScore;
    engine::Ref<engine::ui::Text> arcadePrevScore;
    engine::Ref<engine::GameObject> lobbyCreatedText;
    /// The computer opponent's item slots: each holds at most one picked-up item.
    std::vector<engine::Ref<engine::GameObject>> enemyInventorySlots;
    std::string RemoteConfigVersion;
    /// This build's version ("major.minor.patch").
    std::string appVersion = "1.0.0";
    bool m_Inited = false;

    void Start() override;
    void OnDestroy() override;

    void Init();
    void UpdateUI();
    void UpdateLevelListItems();
    void OnNewLevelStarted();
    void SetBackground(const std::string& sprite);

    void PressSinglePlayerStartButton();
    void OnCategorySelected(const std::shared_ptr<PackInfo>& packInfo, int categoryIndex);
    void OnLevelSelected(int index, const std::shared_ptr<LevelData>& data);
    void OnMainScreenPlayClicked();
    void ShowMultiplayerScreen();
    void GameOptionsScreenBack();
    void UpdateArcadeScore();
    void StartSingleplayerGame();
    void StartMultiplayerGame();
    void CheckLatestGameVersion();
    /// Whether `remote` is newer than `local`; both must be three dot-separated numbers.
    static bool IsRemoteVersionNewer(const std::string& remote, const std::string& local);
    /// Whether data/art/ has the picture `name` (levels may name art we do not ship yet).
    static bool ArtExists(const std::string& name);

    void SetMusicVolume(float volume);
    void SetSoundEffectVolume(float volume);
    void SetVibrateSetting(float value);

    int GetNumAIItems() const;
    bool AddItemToEnemyInventory(engine::GameObject* pickup);

    /// The level list's entries (and the story back button) take taps or not.
    void SetLevelListInteractable(bool on);
    /// Starts the selected story level (the menu's single-player start).
    void StartStoryLevel();
    /// The play button: starts the level after the last completed one.
    void PlayNextStoryLevel();
    std::vector<LevelItemUI*> LevelItems() const;

  private:
    void OnScreenShown(const std::string& id);
    void OnScreenSwitched(const std::string& from, const std::string& to);
    std::shared_ptr<engine::ui::TemplatePool> m_pool;
    std::vector<engine::Ref<engine::GameObject>> m_slotItems;
    uint32_t m_shownId = 0, m_switchedId = 0;
};

} // namespace lexiclaw
