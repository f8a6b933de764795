#pragma once
// The app's one modal dialog: a title, a text and at most two buttons. Any
// component asks the player a question through DialogPanel::Instance()->Show(...).
// A press on a dialog button always closes the dialog first, then runs the
// caller's action.
#include "engine/core/Singleton.h"
#include "engine/ui/Selectable.h"

#include <functional>
#include <optional>
#include <string>

namespace lexiclaw
{

/// One button of the dialog: its label and what a press does (may be empty: the
/// press only closes the dialog).
struct DialogButton
{
    DialogButton(std::string title_, std::function<void()> handler_)
        : title(std::move(title_)), handler(std::move(handler_))
    {
    }
    std::string title;
    std::function<void()> handler;
};

class DialogPanel : public engine::Singleton<DialogPanel>
{
  public:
    engine::Ref<engine::ui::Text> titleText;
    engine::Ref<engine::ui::Text> contentText;
    engine::Ref<engine::ui::Button> primaryButton;
    engine::Ref<engine::ui::Button> closeButton;
    /// The visible panel: this object's first child (none without children).
    engine::Ref<engine::GameObject> dialogPanelObject;
    engine::Ref<engine::ui::Text> primaryButtonText;
    engine::Ref<engine::ui::Text> closeButtonText;

    void Start() override;

    /// Shows the dialog; a button given as none stays hidden. A second Show while
    /// shown replaces the texts and buttons.
    void Show(const std::string& title, const std::string& content, std::optional<DialogButton> primary,
              std::optional<DialogButton> close);
    void ClosePanel();
    bool isShown() const;

  private:
    // The scene is assembled after the component is added, so the panel and the
    // button labels are looked up on first use rather than in Awake.
    void EnsureSetUp();
    void SetUpButton(engine::ui::Button* button, engine::ui::Text* label,
                     const std::optional<DialogButton>& record);
    bool m_setUp = false;
};

/// Builds a dialog (backdrop, panel, title, text, two buttons) on `canvas` in the
/// game's look, wired to a DialogPanel, hidden. Returns the DialogPanel.
DialogPanel* CreateDialogPanel(engine::GameObject& canvas);

} // namespace lexiclaw
