/*
 * Collects words from buttons and puts them into a review template that has numbered markers. A
 * button reads its label at Start and hands that text to SetWord on a click; SetWord stores it,
 * and the last blank makes UpdateText run Fill and show the result. The page's way on follows
 * AllChosen after each accepted word.
 */
#include "game/story/MadLibs.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

#include <cctype>

namespace lexiclaw::story
{

const char* const FinalChapterMadLibs::kFullReview =
    "My neighbor is a (word1) (word2) who stinks worse than ten-thousand (word3). He is (aan4) (word4), "
    "(word5) (word6). This neighborhood has no place for (word7) (word8). I hate him more than I hate "
    "(word10). He\u2019s the worst thing to happen to this town since the arrival of (word9).\nHe is the "
    "worst neighbor\nEVER.\n\nOne star.";

namespace
{
void ReplaceAll(std::string& s, const std::string& from, const std::string& to)
{
    // The search resumes behind the inserted text, so a replacement that contains the marker is
    // not expanded again.
    for (size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size()))
        s.replace(pos, from.size(), to);
}

std::string Lower(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
} // namespace

void FinalChapterMadLibs::SetWord(int idx, const std::string& word)
{
    if (idx < 0 || idx >= kBlanks) return;
    words[size_t(idx)] = Lower(word);
    // Only index 9, the tenth blank, writes the review out; the others just store their word.
    if (idx == kBlanks - 1) UpdateText();
    // Checked on each call, so setting a blank back to an empty word hides the button again.
    if (engine::GameObject* b = proceedButton.Get()) b->SetActive(AllChosen());
}

bool FinalChapterMadLibs::AllChosen() const
{
    for (const std::string& w : words)
        if (w.empty()) return false;
    return true;
}

std::string FinalChapterMadLibs::Fill(std::string review, const std::array<std::string, kBlanks>& words)
{
    for (int i = 1; i <= kBlanks; ++i)
    {
        const std::string& w = words[size_t(i - 1)];
        if (!w.empty())
        {
            const char first = char(std::tolower(static_cast<unsigned char>(w[0])));
            const bool vowel = first == 'a' || first == 'e' || first == 'i' || first == 'o' || first == 'u';
            // The article goes by the first letter of the word with the same number: with "apple"
            // as word 4, "(aan4) (word4)" becomes "an apple".
            ReplaceAll(review, "(aan" + std::to_string(i) + ")", vowel ? "an" : "a");
        }
        // The closing bracket is part of the marker, which keeps "(word1)" from matching inside
        // "(word10)".
        ReplaceAll(review, "(word" + std::to_string(i) + ")", w);
    }
    return review;
}

void FinalChapterMadLibs::UpdateText()
{
    // Fill works on a copy, so fullReview keeps its markers and can be filled again.
    const std::string text = Fill(fullReview, words);
    if (displayText) displayText->SetText(text);
}

void ComputerButtonOnClick::Start()
{
    if (!button) button = gameObject().GetComponent<engine::ui::Button>();
    if (!button) return;
    if (button->label) myText = button->label->text();
    // The handler holds a reference instead of a bare this, so a click after the component is gone
    // does nothing.
    const engine::Ref<ComputerButtonOnClick> self(this);
    button->onClick.Add(
        [self]
        {
            if (self) self->OnClick();
        });
}

void ComputerButtonOnClick::OnClick()
{
    if (masterScript) masterScript->SetWord(myIndex, myText);
}

} // namespace lexiclaw::story
