#pragma once
// Small helpers for UI tests: a canvas in a headless world and a pointer driven
// through the engine's Input, one frame per step, as the window would.
#include "engine/gfx/Input.h"
#include "engine/ui/UiFactory.h"
#include "tests/support/HeadlessWorld.h"

namespace ui_test
{

inline engine::Input& In(testing_support::HeadlessWorld& w)
{
    return engine::Input::Of(w.engine());
}

inline void Move(testing_support::HeadlessWorld& w, engine::Vec2 p)
{
    In(w).PointerMove(p);
    w.Step();
}

inline void Click(testing_support::HeadlessWorld& w, engine::Vec2 p)
{
    In(w).PointerMove(p);
    In(w).PointerDown(p);
    w.Step();
    In(w).PointerUp(p);
    w.Step();
}

/// Press at `from`, move to `to` in `steps` frames, release there.
inline void Drag(testing_support::HeadlessWorld& w, engine::Vec2 from, engine::Vec2 to, int steps = 6)
{
    In(w).PointerMove(from);
    In(w).PointerDown(from);
    w.Step();
    for (int i = 1; i <= steps; ++i)
    {
        In(w).PointerMove(engine::Vec2::Lerp(from, to, float(i) / float(steps)));
        w.Step();
    }
    In(w).PointerUp(to);
    w.Step();
}

inline void Type(testing_support::HeadlessWorld& w, const std::string& utf8)
{
    In(w).TextInput(utf8);
    w.Step();
}

inline void Key(testing_support::HeadlessWorld& w, engine::Key k)
{
    In(w).KeyDown(k);
    w.Step();
    In(w).KeyUp(k);
}

} // namespace ui_test
