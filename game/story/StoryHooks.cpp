/*
 * Connects the comic components to the game's managers, profile, save store and sound through one
 * shared set of replaceable functions. The defaults look up the managers and the engine when
 * called, not when the set is built, so the set can exist before them and outlast them. Where such
 * a target is absent, a query answers 0 or an empty id, and an action is skipped or logged.
 */
#include "game/story/StoryHooks.h"

#include "engine/audio/SoundManager.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/match/GameManager.h"
#include "game/match/GameNetworkManager.h"
#include "game/profile/PlayerLocalData.h"
#include "game/profile/SaveStore.h"
#include "game/story/storycanvasui.h"
#include "game/word/GameController.h"
#include "game/word/LevelCatalogue.h"
#include "game/word/LevelData.h"

namespace lexiclaw::story
{

namespace
{
std::shared_ptr<LevelData> CurrentLevelData()
{
    // Null when there is no controller, no current level or no data on that level; the two callers
    // below turn that into level 0 and an empty id.
    GameController* gc = GameController::Instance();
    if (!gc) return nullptr;
    auto level = gc->CurrentLevel();
    return level ? level->levelData : nullptr;
}
} // namespace

StoryHooks DefaultStoryHooks()
{
    StoryHooks h;
    h.currentPackLevelNumber = []
    {
        auto data = CurrentLevelData();
        return data ? data->PackLevelNumber : 0;
    };
    h.currentLevelId = []
    {
        auto data = CurrentLevelData();
        return data ? data->id() : std::string();
    };
    h.lastReadStoryLevelNumber = []
    {
        PlayerLocalData* p = PlayerLocalData::Instance();
        return p ? p->LastReadStoryLevelNumber() : 0;
    };
    h.setLastReadStoryLevelNumber = [](int value)
    {
        if (PlayerLocalData* p = PlayerLocalData::Instance()) p->SetLastReadStoryLevelNumber(value);
    };
    h.saveAllWithCloud = []
    {
        // A missing store is only a warning: TurnToPage carries on after this hook and still
        // starts the match.
        if (SaveStore* s = SaveStore::Instance())
            s->SaveAll(true);
        else
            engine::Log::Warn("[TurnPage.TurnToPage] no save store; read progress not saved");
    };
    h.analytics = [](QV::Analytics::EVENT type, const std::string& info)
    { QV::Analytics::AddEvent(type, info); };
    h.startSinglePlayerMatch = []
    {
        // The comic goes first, whether or not a game manager exists, so it does not stay over the
        // match once the countdown runs.
        storycanvasui::RemoveComic();
        if (GameManager* gm = GameManager::Instance())
            gm->StartSinglePlayerTimer();
        else
            engine::Log::Error("[TurnPage.TurnToPage] no game manager to start the match");
    };
    h.returnToMain = []
    {
        // Leaving the room alone would keep the player in the match scene with
        // nothing to press: the way out goes back to the menu as well.
        if (GameNetworkManager* nm = GameNetworkManager::Instance())
            nm->ExitGame();
        else
            engine::Log::Error("[TurnPage.ReturnToMain] no match network manager");
    };
    h.playSound = [](const std::string& cue, float volume, float pitch)
    {
        if (engine::Engine* e = engine::Engine::Current())
            engine::SoundManager::Of(*e).Play(cue, volume, pitch);
    };
    h.playMusic = [](const std::string& cue)
    {
        if (engine::Engine* e = engine::Engine::Current()) engine::SoundManager::Of(*e).PlayMusic(cue);
    };
    h.stopMusic = [](const std::string& cue)
    {
        if (engine::Engine* e = engine::Engine::Current())
        {
            auto& sm = engine::SoundManager::Of(*e);
            // The cue is compared with the current music, so a different track that has started
            // since is left playing.
            if (sm.currentMusic() == cue) sm.StopMusic();
        }
    };
    return h;
}

StoryHooks& Hooks()
{
    // Built on the first call and handed out by reference, so replacing one function here changes
    // it for all the comic components at once.
    static StoryHooks hooks = DefaultStoryHooks();
    return hooks;
}

void ResetStoryHooks()
{
    // Assigns into the same object, so references obtained earlier from Hooks() see the defaults
    // too.
    Hooks() = DefaultStoryHooks();
}

} // namespace lexiclaw::story
