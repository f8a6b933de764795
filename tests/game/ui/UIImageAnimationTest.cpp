/*
 * Gives sequences of picture names to an image animation and checks, after stepping the world,
 * which name the image carries. The fixture starts the image on a picture that is in none of the
 * sequences, so a change is easy to see. The tests cover the looping rate, sequences of one
 * picture and of none, and a frame longer than a picture's time.
 */
#include "game/ui/UIImageAnimation.h"
#include "tests/support/UiTestKit.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::ui;
using lexiclaw::UIImageAnimation;

namespace
{
struct Fixture
{
    testing_support::HeadlessWorld world;
    Image* image = nullptr;
    UIImageAnimation* anim = nullptr;
    Fixture()
    {
        GameObject* canvas = CreateCanvas(world.scene(), "Canvas");
        image = CreateImage(canvas->transform(), "Preview", "avatars/old", {200, 200});
        anim = image->gameObject().AddComponent<UIImageAnimation>();
    }
};
} // namespace

TEST(UIImageAnimation, FourPicturesAtSixtyFramesChangeAboutEveryFiveFramesAndLoop)
{
    Fixture f;
    std::vector<std::string> seq{"cat/0", "cat/1", "cat/2", "cat/3"};
    f.anim->SetImage(seq);
    std::vector<std::string> shown;
    std::vector<int> changeFrames;
    for (int frame = 1; frame <= 30; ++frame)
    {
        f.world.Step();
        // Records changes only, so each entry holds the first frame on which that picture was
        // seen.
        if (shown.empty() || shown.back() != f.image->sprite)
        {
            shown.push_back(f.image->sprite);
            changeFrames.push_back(frame);
        }
    }
    // Half a second: six changes after the first picture.
    EXPECT_EQ(shown,
              (std::vector<std::string>{"cat/0", "cat/1", "cat/2", "cat/3", "cat/0", "cat/1", "cat/2"}));
    // The gap between the first two pictures is left out. The others may be 5 or 6 frames, because
    // a change can only fall on a whole frame.
    for (size_t i = 2; i < changeFrames.size(); ++i)
    {
        int gap = changeFrames[i] - changeFrames[i - 1];
        EXPECT_TRUE(gap == 5 || gap == 6) << gap;
    }
}

TEST(UIImageAnimation, OnePictureShowsAtTheNextFrameAndStopsStepping)
{
    Fixture f;
    std::vector<std::string> one{"house/still"};
    f.anim->SetImage(one);
    EXPECT_TRUE(f.anim->enabled());
    f.world.Step();
    EXPECT_EQ(f.image->sprite, "house/still");
    EXPECT_FALSE(f.anim->enabled());
}

TEST(UIImageAnimation, EmptySequenceKeepsThePreviousPictureAndStops)
{
    Fixture f;
    std::vector<std::string> seq{"a", "b"};
    f.anim->SetImage(seq);
    f.world.Step(7);
    std::string before = f.image->sprite;
    // The empty list stops the animation but replaces neither the image's picture nor the stored
    // sequence, so both are compared with their state from the first SetImage.
    f.anim->SetImage({});
    EXPECT_FALSE(f.anim->enabled());
    f.world.Step(20);
    EXPECT_EQ(f.image->sprite, before);
    EXPECT_EQ(f.anim->images, seq);
}

TEST(UIImageAnimation, ASlowDeviceAdvancesOnePicturePerFrame)
{
    Fixture f;
    std::vector<std::string> seq{"a", "b", "c"};
    f.anim->SetImage(seq);
    f.world.Step(1, 0.3f); // one long frame: three pictures' worth of time
    // A step moves the index by one at most, here from 0 to 1, however much time it brought. The
    // time left over makes the next step advance at once, though it lasts only 0.001 s.
    EXPECT_EQ(f.anim->currFrame, 1);
    f.world.Step(1, 0.001f); // the rest carries over
    EXPECT_EQ(f.anim->currFrame, 2);
}
