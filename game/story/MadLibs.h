#pragma once
// The final chapter's fill-in-the-blanks review: ten blanks, each filled by one of
// the computer's word buttons; the review is written out once the tenth is chosen.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

#include <array>
#include <string>

namespace engine::ui
{
class Button;
class Text;
} // namespace engine::ui

namespace lexiclaw::story
{

class FinalChapterMadLibs : public engine::Component
{
  public:
    static constexpr int kBlanks = 10;
    static const char* const kFullReview;

    std::array<std::string, kBlanks> words{};
    std::string fullReview = kFullReview;
    engine::Ref<engine::ui::Text> displayText;
    /// The page's way on: shown only once every blank has its word, so the review
    /// never goes to print with holes in it.
    engine::Ref<engine::GameObject> proceedButton;

    void SetWord(int idx, const std::string& word);
    /// Whether every blank has a word.
    bool AllChosen() const;
    void UpdateText();
    /// The review with `words` filled in (an unset word is empty).
    static std::string Fill(std::string review, const std::array<std::string, kBlanks>& words);
};

class ComputerButtonOnClick : public engine::Component
{
  public:
    int myIndex = 0;
    engine::Ref<FinalChapterMadLibs> masterScript;
    engine::Ref<engine::ui::Button> button;
    std::string myText;

    void Start() override;
    void OnClick();
};

} // namespace lexiclaw::story
