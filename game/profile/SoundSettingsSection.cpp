/*
 * Carries the engine's sound settings to and from the save file: AwakeSingleton listens for
 * changes, Start registers and loads, LateUpdate saves a marked change, and OnDestroy takes both
 * links down.
 */
#include "game/profile/SoundSettingsSection.h"

#include "engine/audio/SoundManager.h"
#include "engine/core/Engine.h"
#include "game/profile/SaveStore.h"

namespace lexiclaw
{

void SoundSettingsSection::AwakeSingleton()
{
    engine::Engine* e = engine::Engine::Current();
    if (!e) return;
    m_changedId = engine::SoundManager::Of(*e).settingsChanged.Add([this] { MarkChanged(); });
}

void SoundSettingsSection::Start()
{
    RegisterAndLoad();
}

SaveJson SoundSettingsSection::Save()
{
    engine::Engine* e = engine::Engine::Current();
    return e ? SaveJson(engine::SoundManager::Of(*e).SaveSettings()) : SaveJson::object();
}

bool SoundSettingsSection::LoadSave()
{
    SaveStore* store = SaveStore::Instance();
    engine::Engine* e = engine::Engine::Current();
    if (!store || !e) return false;
    std::optional<SaveJson> node = store->LoadSection(*this);
    if (!node) return false;
    // If LoadSettings raises settingsChanged, MarkChanged ignores it inside Applying, so loading
    // does not cause a save.
    return Applying([&] { return engine::SoundManager::Of(*e).LoadSettings(*node); });
}

void SoundSettingsSection::LateUpdate()
{
    SaveIfChanged();
}

void SoundSettingsSection::OnDestroy()
{
    if (isDuplicate()) return;
    // Zero means that no handler was added. One that was added captures this and must not outlive
    // the section.
    if (m_changedId != 0)
        if (engine::Engine* e = engine::Engine::Current())
            if (auto* sound = e->GetService<engine::SoundManager>())
                sound->settingsChanged.Remove(m_changedId);
    LeaveStore();
}

} // namespace lexiclaw
