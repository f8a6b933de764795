/*
 * Steps a UI image through a list of sprite names, wrapping at the end. SetImage stores a list and
 * enables the component, and Update advances it; a single picture is drawn once, after which the
 * component switches itself off.
 */
#include "game/ui/UIImageAnimation.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace lexiclaw
{

using namespace engine;

void UIImageAnimation::Awake()
{
    imageComp = Ref<ui::Image>(gameObject().GetComponent<ui::Image>());
}

void UIImageAnimation::Show(int frame)
{
    if (!imageComp) imageComp = Ref<ui::Image>(gameObject().GetComponent<ui::Image>());
    if (ui::Image* img = imageComp.Get(); img && frame >= 0 && size_t(frame) < images.size())
        img->sprite = images[size_t(frame)];
}

void UIImageAnimation::SetImage(std::span<const std::string> sprite)
{
    if (sprite.empty())
    {
        SetEnabled(false);
        return;
    }
    images.assign(sprite.begin(), sprite.end());
    currFrame = 0;
    lastFrameChange = 0.f;
    // The first picture shows at once, so a previous sequence never lingers on screen.
    if (images.size() > 1) Show(0);
    SetEnabled(true);
}

void UIImageAnimation::Update()
{
    if (images.empty()) return;
    if (images.size() == 1)
    {
        Show(0);
        SetEnabled(false);
        return;
    }
    lastFrameChange += Time::deltaTime();
    if (lastFrameChange < frameRate) return;
    // The remainder is kept: after 0.1 s, 0.0167 s counts towards the next picture, so small
    // overshoots don't add up to a slower pace.
    lastFrameChange -= frameRate;
    currFrame = (currFrame + 1) % int(images.size());
    Show(currFrame);
}

} // namespace lexiclaw
