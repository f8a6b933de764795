#pragma once
// Comic captions and speech bubbles hold texts of any length in boxes drawn for the
// page. A label with FitText keeps its words inside its rectangle: it is laid out
// at the size the comic asks for and steps down until the wrapped block fits, and
// it fits again whenever its text or width changes (the mood page writes the
// chosen answer into its bubble, the review fills in its blanks).
#include "engine/core/Component.h"

#include <string>

namespace engine::ui
{
class Text;
}

namespace lexiclaw::story
{

class FitText : public engine::Component
{
  public:
    /// The size the comic asks for; the label never grows past it.
    float preferredSize = 46.f;
    /// Below this a phone screen no longer reads the words; a longer text is still
    /// shrunk to fit (nothing is cut off) and the log names it.
    float readableSize = 30.f;

    /// Lays the label out again now; true when it fits at a readable size.
    bool Fit();
    void LateUpdate() override;

  private:
    std::string m_fittedText;
    float m_fittedWidth = -1.f;
    float m_fittedHeight = -1.f;
};

/// Adds FitText to `text` (taking its current size as the preferred one) and fits it.
FitText& FitToBox(engine::ui::Text& text, float readableSize = 30.f);

} // namespace lexiclaw::story
