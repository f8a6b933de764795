#pragma once
// What the level catalogue needs from the player's profile: the number of the last
// completed story level, the story statistic and saving. The profile registers its
// implementation as the engine service `LevelProgress`; without one, progress lives
// in memory for the run (tests, or a profile not yet loaded).
namespace lexiclaw
{

class LevelProgress
{
  public:
    virtual ~LevelProgress() = default;
    virtual int LastCompletedLevelNumber() const = 0;
    virtual void SetLastCompletedLevelNumber(int value) = 0;
    /// Offers `value` as the highest value of the statistic StoryProgression.
    virtual void OfferStoryProgression(int value) = 0;
    /// Saves all profile data, and uploads it to the cloud save when asked.
    virtual void Save(bool uploadToCloud) = 0;
};

class MemoryLevelProgress : public LevelProgress
{
  public:
    int LastCompletedLevelNumber() const override { return lastCompleted; }
    void SetLastCompletedLevelNumber(int value) override { lastCompleted = value; }
    void OfferStoryProgression(int value) override
    {
        if (value > storyProgression) storyProgression = value;
    }
    void Save(bool uploadToCloud) override
    {
        ++saves;
        if (uploadToCloud) ++uploads;
    }

    int lastCompleted = 0;
    int storyProgression = 0;
    int saves = 0;
    int uploads = 0;
};

} // namespace lexiclaw
