#include "game/profile/AccessibilitySection.h"

#include "engine/core/Engine.h"
#include "game/profile/PlayerLocalData.h"
#include "game/profile/SaveStore.h"
#include "game/ui/Accessibility.h"

namespace lexiclaw
{

void AccessibilitySection::AwakeSingleton()
{
    engine::Engine* e = engine::Engine::Current();
    if (!e) return;
    m_changedId = Accessibility::Of(*e).changed.Add(
        [this]
        {
            if (!m_loading) m_dirty = true;
        });
}

void AccessibilitySection::Start()
{
    SaveStore* store = SaveStore::Instance();
    if (!store) return;
    if (!store->IsRegistered(*this)) store->Register(*this);
    LoadSave();
}

SaveJson AccessibilitySection::Save()
{
    return SaveJson::parse(Accessibility::Current().ToJson().dump());
}

bool AccessibilitySection::LoadSave()
{
    SaveStore* store = SaveStore::Instance();
    engine::Engine* e = engine::Engine::Current();
    if (!store || !e) return false;
    std::optional<SaveJson> node = store->LoadSection(*this);
    if (!node) return false;
    m_loading = true;
    Accessibility::Of(*e).Set(AccessibilitySettings::FromJson(nlohmann::json::parse(node->dump())));
    m_loading = false;
    return true;
}

void AccessibilitySection::LateUpdate()
{
    if (!m_dirty) return;
    PlayerLocalData* profile = PlayerLocalData::Instance();
    if (!profile || !profile->PlayerDataLoaded()) return;
    m_dirty = false;
    if (SaveStore* store = SaveStore::Instance()) store->SaveAll(false);
}

void AccessibilitySection::OnDestroy()
{
    if (isDuplicate()) return;
    if (m_changedId != 0)
        if (engine::Engine* e = engine::Engine::Current())
            if (auto* a = e->GetService<Accessibility>()) a->changed.Remove(m_changedId);
    if (SaveStore* store = SaveStore::Instance()) store->Unregister(*this);
}

} // namespace lexiclaw
