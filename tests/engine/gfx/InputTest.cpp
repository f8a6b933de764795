// Input as the window feeds it and readers see it: per-frame edges, the pointer, text, keys.
#include "engine/gfx/Input.h"
#include "tests/support/HeadlessWorld.h"

#include <gtest/gtest.h>

using namespace engine;
using testing_support::HeadlessWorld;

namespace
{
// Reads the pointer during Update, as the UI's pointer system does.
class PointerReader : public Component
{
  public:
    bool down = false, held = false;
    void Update() override
    {
        Input& in = Input::Of(*Engine::Current());
        down = in.pointerDown();
        held = in.pointerHeld();
    }
};
} // namespace

TEST(Input, PointerEdgesLastOneFrameAndHoldLastsUntilRelease)
{
    HeadlessWorld world;
    Input& in = Input::Of(world.engine());
    EXPECT_FALSE(in.pointerPresent());
    auto* reader = world.Create("reader")->AddComponent<PointerReader>();
    world.Step(); // the reader starts
    in.PointerDown({10, 20});
    world.Step();
    EXPECT_TRUE(reader->down);
    EXPECT_TRUE(reader->held);
    EXPECT_FALSE(in.pointerDown()); // cleared at frame end
    EXPECT_TRUE(in.pointerHeld());
    in.PointerMove({40, 60});
    EXPECT_EQ(in.pointerDelta(), Vec2(30, 40));
    world.Step();
    EXPECT_EQ(in.pointerDelta(), Vec2(0, 0));
    in.PointerUp({40, 60});
    EXPECT_TRUE(in.pointerUp());
    EXPECT_FALSE(in.pointerHeld());
    EXPECT_EQ(in.pressPosition(), Vec2(10, 20));
    world.Step();
    EXPECT_FALSE(in.pointerUp());
    // A release with no press (pressed outside the window) is no release.
    in.PointerUp({0, 0});
    EXPECT_FALSE(in.pointerUp());
    // A click within one frame shows both edges.
    in.PointerDown({1, 1});
    in.PointerUp({1, 1});
    EXPECT_TRUE(in.pointerDown());
    EXPECT_TRUE(in.pointerUp());
    EXPECT_FALSE(in.pointerHeld());
}

TEST(Input, TextKeysAndEscapeConsumption)
{
    HeadlessWorld world;
    Input& in = Input::Of(world.engine());
    in.TextInput("ca");
    in.TextInput("t");
    in.KeyDown(Key::Backspace);
    in.KeyDown(Key::Escape);
    EXPECT_EQ(in.text(), "cat");
    EXPECT_TRUE(in.KeyPressed(Key::Backspace));
    EXPECT_TRUE(in.KeyHeld(Key::Escape));
    EXPECT_TRUE(in.escapePressedUnconsumed());
    in.ConsumeEscape();
    EXPECT_FALSE(in.escapePressedUnconsumed());
    EXPECT_TRUE(in.KeyPressed(Key::Escape)); // still visible to those who ask plainly
    world.Step();
    EXPECT_EQ(in.text(), "");
    EXPECT_FALSE(in.KeyPressed(Key::Escape));
    EXPECT_TRUE(in.KeyHeld(Key::Escape));
    in.KeyUp(Key::Escape);
    EXPECT_FALSE(in.KeyHeld(Key::Escape));
    in.KeyDown(Key::Escape);
    EXPECT_TRUE(in.escapePressedUnconsumed()); // consumption lasts one frame
}
