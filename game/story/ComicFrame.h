#pragma once
// The comic's frame: the page stack's side-by-side layout, the scrolling strip,
// the cover and the comic marker.
#include "engine/core/Object.h"
#include "engine/ui/LayoutGroup.h"

#include <string>

namespace lexiclaw::story
{

/// Every page fills the group's rectangle; page a sits (width + spacing) × a to the
/// right, so the first sibling is the one on show.
class StoryPageLayoutGroup : public engine::ui::LayoutGroup
{
  public:
    int horizontalSpacing = 0;
    void Apply() override;
};

/// A strip of panels that scrolls one panel to the left per press.
class LinearComic : public engine::Component
{
  public:
    int width = 0;
    int height = 0;
    engine::Ref<engine::ui::HorizontalLayoutGroup> layout;

    static LinearComic* instance();
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void ButtonMoveRight();
    void ResetPosition();
};

class Cover : public engine::Component
{
  public:
    void ButtonDisable();
};

/// Marks a comic's root object.
class Comic : public engine::Component
{
  public:
    std::string resourceName;
};

} // namespace lexiclaw::story
