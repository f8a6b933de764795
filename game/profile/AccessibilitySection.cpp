/*
 * Carries the accessibility settings between the live Accessibility service and the save store. A
 * change reported by the service marks the section changed, and LateUpdate gives it the chance to
 * be saved. Start registers the section, and LoadSave puts stored values back into the service.
 */
#include "game/profile/AccessibilitySection.h"

#include "engine/core/Engine.h"
#include "game/profile/SaveStore.h"
#include "game/ui/Accessibility.h"

namespace lexiclaw
{

void AccessibilitySection::AwakeSingleton()
{
    engine::Engine* e = engine::Engine::Current();
    if (!e) return;
    m_changedId = Accessibility::Of(*e).changed.Add([this] { MarkChanged(); });
}

void AccessibilitySection::Start()
{
    RegisterAndLoad();
}

SaveJson AccessibilitySection::Save()
{
    // Going through text turns the settings' JSON into SaveJson; LoadSave makes the opposite trip.
    return SaveJson::parse(Accessibility::Current().ToJson().dump());
}

bool AccessibilitySection::LoadSave()
{
    SaveStore* store = SaveStore::Instance();
    engine::Engine* e = engine::Engine::Current();
    if (!store || !e) return false;
    std::optional<SaveJson> node = store->LoadSection(*this);
    if (!node) return false;
    return Applying(
        [&]
        {
            Accessibility::Of(*e).Set(AccessibilitySettings::FromJson(nlohmann::json::parse(node->dump())));
            return true;
        });
}

void AccessibilitySection::LateUpdate()
{
    SaveIfChanged();
}

void AccessibilitySection::OnDestroy()
{
    if (isDuplicate()) return;
    // Zero means the subscription was never made. The service is looked up afresh because it may
    // be gone by now.
    if (m_changedId != 0)
        if (engine::Engine* e = engine::Engine::Current())
            if (auto* a = e->GetService<Accessibility>()) a->changed.Remove(m_changedId);
    LeaveStore();
}

} // namespace lexiclaw
