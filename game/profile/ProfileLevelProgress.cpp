/*
 * Routes story progress to the loaded profile, or to an in-memory fallback when there is none. The
 * choice is made anew on each call, and nothing here copies values from one to the other.
 */
#include "game/profile/ProfileLevelProgress.h"

#include "engine/core/Engine.h"
#include "game/profile/PlayerLocalData.h"
#include "game/profile/SaveStore.h"

#include <memory>

namespace lexiclaw
{

int ProfileLevelProgress::LastCompletedLevelNumber() const
{
    if (auto* p = PlayerLocalData::Instance()) return p->LastCompletedLevelNumber();
    return m_fallback.LastCompletedLevelNumber();
}

void ProfileLevelProgress::SetLastCompletedLevelNumber(int value)
{
    if (auto* p = PlayerLocalData::Instance())
        p->SetLastCompletedLevelNumber(value);
    else
        m_fallback.SetLastCompletedLevelNumber(value);
}

void ProfileLevelProgress::OfferStoryProgression(int value)
{
    auto* p = PlayerLocalData::Instance();
    if (!p)
    {
        m_fallback.OfferStoryProgression(value);
        return;
    }
    PlayerStats& stats = p->Stats();
    // Progress only moves up: with 7 stored, an offer of 5 or 7 is ignored and 8 is stored.
    if (value > stats.GetStat(PlayerStats::Category::StoryProgression))
        stats.Set(PlayerStats::Category::StoryProgression, value);
}

void ProfileLevelProgress::Save(bool uploadToCloud)
{
    // Saving depends on the store being there, not on the profile.
    if (auto* store = SaveStore::Instance())
        store->SaveAll(uploadToCloud);
    else
        m_fallback.Save(uploadToCloud);
}

void ProfileLevelProgress::Install(engine::Engine& engine)
{
    // The first registration wins, so a repeated call keeps the existing service and its in-memory
    // progress.
    if (!engine.GetService<LevelProgress>())
        engine.SetService<LevelProgress>(std::make_shared<ProfileLevelProgress>());
}

} // namespace lexiclaw
