#pragma once
// The look of a comic page turning over. The page that was on show is lifted off
// the page stack onto a leaf; its right edge peels up and folds over to the left:
// the fold line sweeps from the right edge to the spine, the page's back (the
// flap) lies over what is left of it, and the next page comes into view to the
// right of the fold under the turning page's shadow. Presentation only: when a turn starts, TurnPage has
// already put the next page first and started its events, so the page's timed
// events and automatic turn run on as they would without the animation.
//
// A press anywhere on the comic while a page is turning only finishes that turn
// (one action per press: a quick double tap never flips past a page unseen). A
// turn asked for while another runs (an automatic turn, a script) finishes the
// running one at once and starts its own.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/ui/PointerEvents.h"

namespace engine
{
class GameObject;
class Transform;
namespace ui
{
class Image;
}
} // namespace engine

namespace lexiclaw::story
{

class PageTurnAnimation : public engine::Component
{
  public:
    /// Seconds one turn takes (scaled time: a paused game holds the page mid-turn).
    float turnTime = 0.45f;
    /// The part of the turning page still lying flat: clips it at the fold line.
    engine::Ref<engine::GameObject> leaf;
    /// Over the comic while a page turns; takes the presses that finish the turn.
    engine::Ref<engine::GameObject> overlay;
    /// Shades the flat part of the page where it bends into the fold.
    engine::Ref<engine::ui::Image> crease;
    /// The page's back, folded over the flat part.
    engine::Ref<engine::ui::Image> flap;
    /// The turning page's shadow on the page beneath.
    engine::Ref<engine::ui::Image> shadow;

    /// Turns `outgoing` (a page of this stack, the one that was on show) away.
    void Turn(engine::GameObject& outgoing);
    /// Ends a running turn at once: the page goes back into the stack.
    void Finish();
    bool isTurning() const { return bool(m_page); }
    /// 0 when the turn starts, 1 when the page lies flat on the left.
    float progress() const { return m_t; }
    /// Holds a running turn at `t` (0..1), for stills.
    void SetProgress(float t);
    /// The page on the leaf; empty between turns.
    engine::GameObject* turningPage() const { return m_page.Get(); }

    void Update() override;
    void OnDisable() override;

  private:
    void Apply();
    engine::Ref<engine::GameObject> m_page;
    engine::Vec2 m_pagePivot{0.5f, 0.5f};
    float m_t = 0.f;
    bool m_held = false;
};

/// The overlay's press handler: a press during a turn finishes it.
class PageTurnCatcher : public engine::Component, public engine::ui::IPointerDownHandler
{
  public:
    engine::Ref<PageTurnAnimation> animation;
    void OnPointerDown(engine::ui::PointerEventData& e) override;
};

/// Builds the overlay, leaf, crease, flap and shadow for the page stack `pages`
/// (which must sit in `comicRoot`) and the animation on `pages`. The overlay is
/// placed right after `pages`, so objects added to the comic later (skip button,
/// cover) stay above it.
PageTurnAnimation* AddPageTurn(engine::GameObject& comicRoot, engine::GameObject& pages);

} // namespace lexiclaw::story
