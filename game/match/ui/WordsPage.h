#pragma once
// The end screen's Words page: a scrolling card over the end screen listing every
// deal of the match, the words played in it with their short definitions, and the
// best words nobody found (see WordsReview). Opened by the end screen's "Words"
// button, closed by its "Back" button; its rows are built anew at each opening, so
// it shows the match as it ended.
#include "engine/core/Singleton.h"
#include "engine/ui/ScrollList.h"
#include "engine/ui/Text.h"
#include "game/match/WordsReview.h"

namespace lexiclaw
{

class WordsPage : public engine::Singleton<WordsPage>
{
  public:
    engine::Ref<engine::ui::ScrollList> list;
    /// The line under the title: whose words are whose, or why the list is empty.
    engine::Ref<engine::ui::Text> summary;

    /// Fills the list from the current match and shows the page at its top.
    void Open();
    void Close();
    bool IsOpen() const;
    /// The review the page shows (kept from the last Open).
    const std::vector<ReviewDeal>& review() const { return m_review; }
    /// The rows' texts in order, as a player reads them.
    std::vector<std::string> RowTexts() const;

  private:
    void Fill();
    std::vector<ReviewDeal> m_review;
};

/// Builds the page (hidden) over `endScreen`, and the "Words" button under
/// `buttonRow` at `buttonPos` with `buttonSize`; returns the button's object.
engine::GameObject* BuildWordsPage(engine::Transform& endScreen, engine::Transform& buttonRow,
                                   engine::Vec2 buttonSize, engine::Vec2 buttonPos);

} // namespace lexiclaw
