#include "game/profile/SoundSettingsSection.h"

#include "engine/audio/SoundManager.h"
#include "engine/core/Engine.h"
#include "game/profile/PlayerLocalData.h"
#include "game/profile/SaveStore.h"

namespace lexiclaw
{

void SoundSettingsSection::AwakeSingleton()
{
    engine::Engine* e = engine::Engine::Current();
    if (!e) return;
    m_changedId = engine::SoundManager::Of(*e).settingsChanged.Add(
        [this]
        {
            if (!m_loading) m_dirty = true;
        });
}

void SoundSettingsSection::Start()
{
    SaveStore* store = SaveStore::Instance();
    if (!store) return;
    if (!store->IsRegistered(*this)) store->Register(*this);
    LoadSave();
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
    m_loading = true;
    const bool applied = engine::SoundManager::Of(*e).LoadSettings(*node);
    m_loading = false;
    return applied;
}

void SoundSettingsSection::LateUpdate()
{
    if (!m_dirty) return;
    PlayerLocalData* profile = PlayerLocalData::Instance();
    if (!profile || !profile->PlayerDataLoaded()) return; // kept dirty until the profile is in
    m_dirty = false;
    if (SaveStore* store = SaveStore::Instance()) store->SaveAll(false);
}

void SoundSettingsSection::OnDestroy()
{
    if (isDuplicate()) return;
    if (m_changedId != 0)
        if (engine::Engine* e = engine::Engine::Current())
            if (auto* sound = e->GetService<engine::SoundManager>())
                sound->settingsChanged.Remove(m_changedId);
    if (SaveStore* store = SaveStore::Instance()) store->Unregister(*this);
}

} // namespace lexiclaw
