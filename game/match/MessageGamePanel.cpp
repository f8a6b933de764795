/*
 * Runs the pop-up from a single deadline: ShowMessage sets hideAtTime, and Update starts the
 * shrink once that time has passed.
 */
#include "game/match/MessageGamePanel.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Tween.h"
#include "engine/ui/Text.h"

namespace lexiclaw
{

void MessageGamePanel::ShowMessage(const std::string& txt)
{
    engine::GameObject& go = gameObject();
    go.SetActive(true);
    // A shrink left running from the previous message would fight the new pop-in over the same
    // scale.
    engine::Tweens::Kill(&go);
    go.transform().SetLocalScale({0.f, 0.f});
    engine::Tweens::Scale(&go, {1.f, 1.f}, kPopSeconds).SetEase(engine::Ease::OutBack);
    if (engine::ui::Text* t = msgText.Get()) t->SetText(txt);
    hideAtTime = engine::Time::time() + kShowSeconds;
}

void MessageGamePanel::Update()
{
    if (hideAtTime == -1.f || engine::Time::time() < hideAtTime) return;
    hideAtTime = -1.f;
    engine::Tweens::Scale(&gameObject(), {0.f, 0.f}, kPopSeconds).SetEase(engine::Ease::InBack);
}

} // namespace lexiclaw
