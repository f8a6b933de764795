/*
 * Fills and drives one entry of the story level list. Setup derives the locked and completed
 * states from LevelDataController, and these decide the icon, whether the button reacts and
 * whether Update pulses the entry. A click passes the entry's index to the controller and then
 * asks UIController to start the level.
 */
#include "game/menu/LevelItemUI.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "game/menu/UIController.h"
#include "game/word/LevelData.h"
#include "game/word/LevelDataController.h"

#include <cmath>

namespace lexiclaw
{

void LevelItemUI::Awake()
{
    if (!button) button = gameObject().GetComponent<engine::ui::Button>();
    if (button)
    {
        engine::Ref<LevelItemUI> self(this);
        m_clickId = button->onClick.Add(
            [self]
            {
                if (self) self->ClickButton();
            });
    }
}

void LevelItemUI::Setup(const std::shared_ptr<LevelData>& levelData, engine::Color packColor, int idx)
{
    index = idx;
    m_level = levelData;
    const LevelDataController* c = LevelDataController::Instance();
    // Without level data or a controller both states are false, so such an entry is clickable and
    // pulses.
    m_locked = levelData && c && c->IsLevelLocked(*levelData);
    m_completed = levelData && c && c->IsLevelCompleted(*levelData);
    if (completedCheck) completedCheck->SetActive(m_completed);

    if (levelIcon)
    {
        std::string icon = defaultIcon;
        if (m_locked)
            icon = lockedIcon;
        else if (levelData && c && !levelData->chapterIconImage().empty())
        {
            const std::string story = c->GetStoryIcon(levelData->chapterIconImage()).value_or("");
            // The star stays when the chapter has no story icon or its art is not there.
            if (UIController::ArtExists(story)) icon = story;
        }
        levelIcon->SetSprite(icon);
    }
    if (button) button->interactable = !m_locked;
    if (displayNameText && levelData) displayNameText->SetText(levelData->gameLevelName());
    if (numberText && levelData) numberText->SetText(std::to_string(levelData->GameLevelNumber));
    for (auto& g : coloredGraphics)
        if (g) g->color = packColor;

    m_animating = !m_locked && !m_completed;
    m_animTime = 0.f;
    // An entry set up again may have stopped in the middle of a pulse, so its scale is put back to
    // 1.
    if (!m_animating) gameObject().transform().SetLocalScale({1.f, 1.f});
}

void LevelItemUI::Update()
{
    if (!m_animating) return;
    m_animTime += engine::Time::unscaledDeltaTime();
    // The scale swings between 0.955 and 1.045, one swing taking about 1.5 seconds (2 pi / 4.2).
    const float s = 1.f + 0.045f * std::sin(m_animTime * 4.2f);
    gameObject().transform().SetLocalScale({s, s});
}

void LevelItemUI::ClickButton()
{
    // ClickButton is public, so the lock is tested here as well as through the button's
    // interactable state.
    if (m_locked) return;
    if (LevelDataController* c = LevelDataController::Instance()) c->SetCurrentSelectedLevel(index);
    if (UIController* ui = UIController::Instance())
    {
        // A second tap while the first level is starting must not start another match.
        ui->SetLevelListInteractable(false);
        ui->StartStoryLevel();
    }
}

} // namespace lexiclaw
