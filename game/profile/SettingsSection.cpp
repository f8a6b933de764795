/*
 * Ties a settings section to the save store: it registers and loads, saves a marked change once
 * the profile is in, and unregisters at the end.
 */
#include "game/profile/SettingsSection.h"

#include "game/profile/PlayerLocalData.h"
#include "game/profile/SaveStore.h"

namespace lexiclaw
{

void SettingsSection::RegisterAndLoad()
{
    SaveStore* store = SaveStore::Instance();
    if (!store) return;
    if (!store->IsRegistered(*this)) store->Register(*this);
    LoadSave();
}

void SettingsSection::SaveIfChanged()
{
    if (!m_dirty) return;
    PlayerLocalData* profile = PlayerLocalData::Instance();
    if (!profile || !profile->PlayerDataLoaded()) return; // kept until the profile is in
    // Cleared first, so a change marked while SaveAll runs is kept for the next call.
    m_dirty = false;
    if (SaveStore* store = SaveStore::Instance()) store->SaveAll(false);
}

void SettingsSection::LeaveStore()
{
    if (SaveStore* store = SaveStore::Instance()) store->Unregister(*this);
}

} // namespace lexiclaw
