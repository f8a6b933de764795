#pragma once
// The level catalogue's view of the profile: story progress lives in the
// statistics of PlayerLocalData and is saved through the SaveStore. Installed as the
// engine service LevelProgress when the profile wakes; while no profile is loaded
// it keeps progress in memory, like the catalogue's own fallback.
#include "game/word/LevelProgress.h"

namespace engine
{
class Engine;
}

namespace lexiclaw
{

class ProfileLevelProgress : public LevelProgress
{
  public:
    int LastCompletedLevelNumber() const override;
    void SetLastCompletedLevelNumber(int value) override;
    void OfferStoryProgression(int value) override;
    void Save(bool uploadToCloud) override;

    /// Registers the service on `engine` unless one is there already.
    static void Install(engine::Engine& engine);

  private:
    MemoryLevelProgress m_fallback;
};

} // namespace lexiclaw
