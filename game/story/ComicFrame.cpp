/*
 * Lays comic pages side by side, slides a strip of panels by its anchored position and hides the
 * cover. One shared reference names the current strip: Awake claims it and OnDestroy gives it up.
 * Start measures the step that ButtonMoveRight uses, so it has to run before the first press.
 */
#include "game/story/ComicFrame.h"

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace lexiclaw::story
{

using engine::ui::RectOf;
using engine::ui::RectTransform;

void StoryPageLayoutGroup::Apply()
{
    const float step = RectOf(gameObject()).rect().w + float(horizontalSpacing);
    int a = 0;
    for (RectTransform* child : LayoutChildren())
    {
        child->anchorMin = {0, 0};
        child->anchorMax = {1, 1};
        child->sizeDelta = {0, 0};
        child->anchoredPosition = {step * float(a), 0};
        ++a;
    }
}

namespace
{
engine::Ref<LinearComic>& LinearInstance()
{
    static engine::Ref<LinearComic> ref;
    return ref;
}
} // namespace

LinearComic* LinearComic::instance()
{
    return LinearInstance().Get();
}

void LinearComic::Awake()
{
    if (LinearInstance() && LinearInstance().Get() != this)
    {
        // A second strip removes its own object and leaves the shared reference with the first.
        engine::Destroy(&gameObject());
        return;
    }
    LinearInstance() = engine::Ref<LinearComic>(this);
}

void LinearComic::Start()
{
    if (!layout)
        layout = engine::Ref<engine::ui::HorizontalLayoutGroup>(
            gameObject().GetComponent<engine::ui::HorizontalLayoutGroup>());
    RectTransform& rt = RectOf(gameObject());
    const engine::Rect r = rt.rect();
    // The step includes the gap: a strip 1000 wide with spacing 20 moves 1020 per press.
    width = int(r.w + (layout ? layout->spacing : 0.f));
    height = int(r.h);
    rt.anchoredPosition = {0, 0};
}

void LinearComic::OnDestroy()
{
    // A rejected duplicate must not clear the first strip's reference when it goes.
    if (LinearInstance().Get() == this) LinearInstance() = {};
}

void LinearComic::ButtonMoveRight()
{
    RectOf(gameObject()).anchoredPosition.x -= float(width);
}

void LinearComic::ResetPosition()
{
    RectOf(gameObject()).anchoredPosition = {0, 0};
}

void Cover::ButtonDisable()
{
    gameObject().SetActive(false);
}

} // namespace lexiclaw::story
