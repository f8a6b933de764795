/*
 * Keeps the story selection, the level list and the top bar in step with the player's progress,
 * and passes taps on to the menu, screen, save and sound managers. Init runs once, from Start or
 * from an earlier OnNewLevelStarted: it makes the pool of list entries, adopts the active level's
 * pack and category, and subscribes to screen changes, which then drive the background and the
 * refresh of single screens. The selected pack and category are the shared state: they have to be
 * set before UpdateUI, which rebuilds the list from them.
 */
#include "game/menu/UIController.h"

#include "engine/audio/SoundManager.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScreenManager.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiTweens.h"
#include "game/analytics/QVAnalytics.h"
#include "game/menu/LevelItemUI.h"
#include "game/menu/MainMenuManager.h"
#include "game/profile/PlayerLocalData.h"
#include "game/profile/SaveStore.h"
#include "game/ui/DialogPanel.h"
#include "game/word/LevelData.h"
#include "game/word/LevelDataController.h"

#include <charconv>

namespace lexiclaw
{

namespace
{

bool ParseVersion(const std::string& text, int (&out)[3])
{
    int part = 0;
    size_t start = 0;
    while (true)
    {
        const size_t dot = text.find('.', start);
        const std::string piece =
            text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // The count is tested before the parse below, so a fourth part can't be written past the
        // end of out.
        if (part >= 3 || piece.empty()) return false;
        auto [p, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), out[part]);
        // The parse stops at the first character that is not a digit, so the end position is
        // checked too; otherwise "2b" would pass as 2. A number too large for int comes back as an
        // error in ec.
        if (ec != std::errc() || p != piece.data() + piece.size()) return false;
        ++part;
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return part == 3;
}

// A manager linked to this controller wins over the global one. The result may be null, so callers
// test it.
MainMenuManager* Menu(const UIController& ui)
{
    return ui.mainMenuManager ? ui.mainMenuManager.Get() : MainMenuManager::Instance();
}

} // namespace

void UIController::Start()
{
    Init();
}

void UIController::OnDestroy()
{
    if (auto* sm = engine::ui::ScreenManager::Instance())
    {
        // An id of zero means Init never subscribed, so there is nothing to remove.
        if (m_shownId) sm->screenShown.Remove(m_shownId);
        if (m_switchedId) sm->screenSwitched.Remove(m_switchedId);
    }
}

void UIController::Init()
{
    // A second pass would replace the pool and add both screen handlers again, so each event would
    // be handled twice.
    if (m_Inited) return;
    m_Inited = true;
    if (levelListContainer && levelItemFactory)
    {
        // The pool's lambda captures this local copy of the factory and so does not depend on the
        // controller.
        auto factory = levelItemFactory;
        m_pool = std::make_shared<engine::ui::TemplatePool>(
            &levelListContainer->transform(),
            [factory](engine::Transform* parent) -> engine::GameObject*
            {
                LevelItemUI* item = parent ? factory(*parent) : nullptr;
                return item ? &item->gameObject() : nullptr;
            });
        m_pool->Prewarm(1);
    }
    // Has to come before UpdateUI below, or the first list would be built without a selection.
    if (LevelDataController* c = LevelDataController::Instance(); c && c->CurrentActiveLevel)
    {
        // Follow the level last played.
        selectedPackInfo = c->CurrentActiveLevel->packInfo;
        selectedCategoryInfo = c->CurrentActiveLevel->categoryInfo;
    }
    UpdateUI();
    if (auto* sm = engine::ui::ScreenManager::Instance())
    {
        // The handlers hold a Ref rather than a bare pointer, so an event that arrives after the
        // controller is gone is ignored.
        engine::Ref<UIController> self(this);
        m_shownId = sm->screenShown.Add(
            [self](const std::string& id)
            {
                if (self) self->OnScreenShown(id);
            });
        m_switchedId = sm->screenSwitched.Add(
            [self](const std::string& from, const std::string& to)
            {
                if (self) self->OnScreenSwitched(from, to);
            });
    }
}

// With level 4 as the last completed, the button reads "PLAY LEVEL 5" and the top bar "LEVEL 5".
// Having no controller counts as done, which keeps the empty number out of both labels.
void UIController::UpdateUI()
{
    LevelDataController* c = LevelDataController::Instance();
    const bool done = !c || c->IsLastLevelInGameCompleted();
    const std::string next = c ? std::to_string(c->LastCompletedLevelNumber() + 1) : std::string();
    if (c && playButtonText && !done) playButtonText->SetText("PLAY LEVEL " + next);
    // With the whole story done there is no next level to play.
    if (playButton) playButton->gameObject().SetActive(!done);
    if (topBarLevelText) topBarLevelText->SetText(done ? std::string("STORY COMPLETE") : "LEVEL " + next);
    UpdateLevelListItems();
}

void UIController::PlayNextStoryLevel()
{
    LevelDataController* c = LevelDataController::Instance();
    if (!c || c->IsLastLevelInGameCompleted()) return;
    // The selection is a zero-based index, so the number of the last completed level is also the
    // index of the next one: after level 4, index 4 is level 5.
    c->SetCurrentSelectedLevel(c->LastCompletedLevelNumber());
    // One start per tap, as a level of the list.
    SetLevelListInteractable(false);
    // UpdateLevelListItems turns the button on again when it rebuilds the list.
    if (playButton) playButton->interactable = false;
    StartStoryLevel();
}

void UIController::UpdateLevelListItems()
{
    // Released before the checks below, so that entries of an earlier selection don't stay up when
    // nothing is selected.
    if (m_pool) m_pool->ReleaseAll();
    if (!Menu(*this) || !selectedPackInfo || !selectedCategoryInfo || !m_pool) return;
    for (const auto& level : selectedCategoryInfo->LevelDatas)
    {
        engine::GameObject* go = m_pool->Get();
        LevelItemUI* item = go ? go->GetComponent<LevelItemUI>() : nullptr;
        if (!item) continue;
        // The entry remembers the level's place in the whole story, which is what
        // the match reads back as the selected level.
        item->Setup(level, selectedPackInfo->color, level ? level->GameLevelNumber - 1 : 0);
    }
    // Comes after the entries are set up because it asks each one whether it is locked. It also
    // lifts the block that PlayNextStoryLevel put on the list.
    SetLevelListInteractable(true);
    if (playButton) playButton->interactable = true;
}

// Collected afresh from the pool's active objects at each call. The next rebuild releases those
// objects for reuse, so don't keep the pointers beyond it.
std::vector<LevelItemUI*> UIController::LevelItems() const
{
    std::vector<LevelItemUI*> out;
    if (!m_pool) return out;
    for (engine::GameObject* go : m_pool->Active())
        if (auto* item = go->GetComponent<LevelItemUI>()) out.push_back(item);
    return out;
}

// Switching on does not unlock anything: a locked level's button stays off either way.
void UIController::SetLevelListInteractable(bool on)
{
    if (storyBackButton) storyBackButton->interactable = on;
    for (LevelItemUI* item : LevelItems())
        if (item->button) item->button->interactable = on && !item->isLocked();
}

void UIController::StartStoryLevel()
{
    if (MainMenuManager* m = Menu(*this)) m->OnClick_StartSPGame();
}

void UIController::OnNewLevelStarted()
{
    // A level can start before Start has run on this controller, so the setup is made sure of
    // here.
    Init();
    LevelDataController* c = LevelDataController::Instance();
    if (!c || !c->CurrentActiveLevel) return;
    const int number =
        c->CurrentActiveLevel->levelData ? c->CurrentActiveLevel->levelData->GameLevelNumber : 0;
    // Taken from the active level before UpdateUI, so the rebuilt list shows the category being
    // played.
    selectedPackInfo = c->CurrentActiveLevel->packInfo;
    selectedCategoryInfo = c->CurrentActiveLevel->categoryInfo;
    if (topBarLevelText) topBarLevelText->SetText("LEVEL " + std::to_string(number));
    if (selectedPackInfo) SetBackground(selectedPackInfo->background);
    UpdateUI();
}

// The name "forest" is looked up as "art/forest.svg". An empty name is refused before any lookup.
bool UIController::ArtExists(const std::string& name)
{
    engine::Engine* e = engine::Engine::Current();
    return e && !name.empty() && e->resources().Exists("art/" + name + ".svg");
}

// Cross-fades with two images: the base shows the old picture and a copy above it fades in the new
// one. Going from A to B, the base keeps A while the copy brings in B; going on to C, the base
// first takes B and the copy then brings in C.
void UIController::SetBackground(const std::string& sprite)
{
    if (!backgroundImage && !backgroundCopy) return;
    engine::ui::Image* top = backgroundCopy ? backgroundCopy.Get() : backgroundImage.Get();
    // Asking for the picture already on top must not restart the fade.
    if (top->sprite == sprite) return;
    // The copy is made at the first change and reused after that. It takes no raycasts, so it
    // can't swallow taps over the whole screen.
    if (!backgroundCopy)
    {
        engine::GameObject* go = engine::ui::CreateElement(backgroundImage->transform(), "BackgroundCopy");
        engine::ui::RectOf(*go).Stretch();
        backgroundCopy = go->AddComponent<engine::ui::Image>();
        backgroundCopy->raycastTarget = false;
    }
    else if (backgroundImage)
        backgroundImage->SetSprite(backgroundCopy->sprite);
    backgroundCopy->SetSprite(sprite);
    // Starts fully transparent; without this the new picture would appear at once instead of
    // fading in.
    backgroundCopy->color = engine::Color{1.f, 1.f, 1.f, 0.f};
    engine::ui::UiTweens::ColorTo(backgroundCopy.Get(), engine::Color::White(), backgroundFadeDuration);
}

// Only sets the selection to the first category of the first pack. The list follows at the next
// UpdateUI.
void UIController::PressSinglePlayerStartButton()
{
    LevelDataController* c = LevelDataController::Instance();
    if (!c || c->packInfos.empty() || c->packInfos.front()->categoryInfos.empty()) return;
    selectedPackInfo = c->packInfos.front();
    selectedCategoryInfo = selectedPackInfo->categoryInfos.front();
}

void UIController::OnCategorySelected(const std::shared_ptr<PackInfo>& packInfo, int categoryIndex)
{
    // A missing pack or an index out of range leaves the current selection and screen untouched.
    if (!packInfo || categoryIndex < 0 || categoryIndex >= int(packInfo->categoryInfos.size())) return;
    selectedPackInfo = packInfo;
    selectedCategoryInfo = packInfo->categoryInfos[size_t(categoryIndex)];
    if (storyTitleText) storyTitleText->SetText(selectedCategoryInfo->displayName);
    if (ArtExists(packInfo->background))
        SetBackground(packInfo->background);
    else if (backgroundImage)
    {
        // No picture for this pack yet: its colour, darkened under the cards.
        const engine::Color c = packInfo->color;
        // Mixes 45% of the pack's colour with 55% of a dark brown. A red channel of 1 becomes
        // about 0.61 and one of 0 about 0.16, so even a bright pack stays subdued.
        backgroundImage->color = engine::Color{c.r * 0.45f + 0.29f * 0.55f, c.g * 0.45f + 0.18f * 0.55f,
                                               c.b * 0.45f + 0.14f * 0.55f, 1.f};
    }
    // The list is rebuilt before the screen opens, so the previous category's levels aren't shown
    // on it.
    UpdateUI();
    if (MainMenuManager* m = Menu(*this)) m->ShowScreen("story");
}

// The index is the level's zero-based place in the whole story, not in its category. It has to be
// stored before the match is started.
void UIController::OnLevelSelected(int index, const std::shared_ptr<LevelData>&)
{
    if (LevelDataController* c = LevelDataController::Instance()) c->SetCurrentSelectedLevel(index);
    StartStoryLevel();
}

void UIController::OnMainScreenPlayClicked()
{
    if (LevelDataController* c = LevelDataController::Instance())
        if (c->restartMatch) c->restartMatch();
}

void UIController::ShowMultiplayerScreen()
{
    if (lobbyCreatedText) lobbyCreatedText->SetActive(false);
    if (MainMenuManager* m = Menu(*this)) m->ShowScreen("multiplayer");
}

void UIController::GameOptionsScreenBack()
{
    // Saves first, so the options are handed to the store before the screen is left.
    if (SaveStore* store = SaveStore::Instance()) store->SaveAll(true);
    if (auto* sm = engine::ui::ScreenManager::Instance()) sm->Back();
}

// A score below zero means there is none, and a missing profile counts the same. With a high score
// of 120 and no last score, the card shows 120 centred and hides the other text. Once both exist,
// the high score mirrors the last score's position: with that at x 180, it goes to -180.
void UIController::UpdateArcadeScore()
{
    const PlayerLocalData* p = PlayerLocalData::Instance();
    const int high = p ? p->HighScore() : -1;
    const int last = p ? p->Score() : -1;
    if (arcadeHighScore) arcadeHighScore->SetText(high < 0 ? "0" : std::to_string(high));
    if (arcadePrevScore)
    {
        const bool none = high < 0 || last < 0;
        arcadePrevScore->SetText(none ? "..." : std::to_string(last));
        // Before the first arcade run the card has no last score to speak of.
        arcadePrevScore->gameObject().SetActive(!none);
        if (arcadeHighScore)
            engine::ui::RectOf(arcadeHighScore->gameObject()).anchoredPosition.x =
                none ? 0.f : -engine::ui::RectOf(arcadePrevScore->gameObject()).anchoredPosition.x;
    }
}

void UIController::StartSingleplayerGame()
{
    if (auto* sm = engine::ui::ScreenManager::Instance(); sm && sm->HasScreen("game")) sm->Show("game");
}

void UIController::StartMultiplayerGame()
{
    StartSingleplayerGame();
}

// Compares numbers, not text: 1.10.0 is newer than 1.9.5 because 10 beats 9. A version that can't
// be read on either side counts as not newer, so it brings up no dialog.
bool UIController::IsRemoteVersionNewer(const std::string& remote, const std::string& local)
{
    if (remote.size() <= 2) return false;
    int r[3] = {}, l[3] = {};
    if (!ParseVersion(remote, r) || !ParseVersion(local, l)) return false;
    // The first part that differs decides, from the most significant down; the later ones then
    // don't matter.
    for (int i = 0; i < 3; ++i)
    {
        if (r[i] > l[i]) return true;
        if (r[i] < l[i]) return false;
    }
    return false;
}

void UIController::CheckLatestGameVersion()
{
    if (!IsRemoteVersionNewer(RemoteConfigVersion, appVersion)) return;
    if (DialogPanel* d = DialogPanel::Instance())
        d->Show("New Version", "Please download latest version for best multiplayer experience",
                DialogButton("OK", nullptr), std::nullopt);
}

void UIController::SetMusicVolume(float volume)
{
    if (engine::Engine* e = engine::Engine::Current()) engine::SoundManager::Of(*e).SetMusicVolume(volume);
}

void UIController::SetSoundEffectVolume(float volume)
{
    if (engine::Engine* e = engine::Engine::Current()) engine::SoundManager::Of(*e).SetEffectVolume(volume);
}

void UIController::SetVibrateSetting(float value)
{
    // The setting arrives as a float like the volumes; exactly 0.5 still counts as off.
    if (engine::Engine* e = engine::Engine::Current()) engine::SoundManager::Of(*e).SetVibrate(value > 0.5f);
}

int UIController::GetNumAIItems() const
{
    int n = 0;
    for (const auto& item : m_slotItems)
        if (item) ++n;
    return n;
}

// Puts the pickup in the first empty slot and hides it. With three slots and the first taken, it
// lands in the second. A null pickup or a full inventory gives false and changes nothing on the
// pickup.
bool UIController::AddItemToEnemyInventory(engine::GameObject* pickup)
{
    if (!pickup) return false;
    // Matches the storage to the slots on screen at each call; entries within the new size keep
    // their place.
    m_slotItems.resize(enemyInventorySlots.size());
    for (auto& slot : m_slotItems)
        if (!slot)
        {
            slot = pickup;
            pickup->SetActive(false);
            return true;
        }
    return false;
}

// The home and pack screens get the main picture, or a plain brown where that art does not exist.
// The story screen is left alone because OnCategorySelected has already dressed it, and other
// screens turn brown only while no picture has been faded in.
void UIController::OnScreenShown(const std::string& id)
{
    if (id == "home" || id == "pack")
    {
        if (ArtExists(mainBackgroundSprite))
            SetBackground(mainBackgroundSprite);
        else if (backgroundImage)
            backgroundImage->color = engine::Color::FromHex("#4A2E23");
        // Back on the main screen, a message not yet dismissed comes up again.
        if (id == "home")
            if (MainMenuManager* m = Menu(*this)) m->ShowMOTD();
    }
    else if (id != "story" && backgroundImage && !backgroundCopy)
        backgroundImage->color = engine::Color::FromHex("#4A2E23");
}

void UIController::OnScreenSwitched(const std::string& from, const std::string& to)
{
    // The back button fades only when home is entered or left. A move such as pack to story leaves
    // it as it is.
    if (topBarBackButton)
    {
        if (to == "home")
            engine::ui::UiTweens::Fade(topBarBackButton.Get(), 1.f, 0.f, topBarAnimDuration);
        else if (from == "home")
            engine::ui::UiTweens::Fade(topBarBackButton.Get(), 0.f, 1.f, topBarAnimDuration);
    }
    MainMenuManager* m = Menu(*this);
    if (m)
    {
        // These screens are refreshed on arrival, so they show current values rather than those
        // from their last visit.
        if (to == "avatar_select")
            m->UpdateAllCustomizationLists();
        else if (to == "settings_screen")
        {
            m->SetupSoundSliders();
            m->SetupVibrateSetting();
        }
        else if (to == "mpselect")
            m->UpdateMMPlayerProgression();
    }
    if (to == "level") UpdateUI();
    if (to == "single") UpdateArcadeScore();
    // Each switch is recorded by its destination alone, whether or not a menu manager was found.
    QV::Analytics::AddEvent(QV::Analytics::EVENT::NAVIGATION, to);
}

} // namespace lexiclaw
