#pragma once
// Layout groups place their active children (those with a RectTransform and no
// LayoutElement that ignores layout) in a column, a row or a grid inside the
// group's rectangle, minus padding. They run before drawing and before the pointer
// system looks, parents first (Canvas::RebuildLayout).
#include "engine/core/Component.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui
{

struct Padding
{
    float left = 0, right = 0, top = 0, bottom = 0;
};

/// Where children sit when they do not fill the group.
enum class Alignment
{
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

/// A child's wishes: its preferred size (values <= 0 keep its current size), a
/// share of spare room, or no part in the layout at all.
class LayoutElement : public Component
{
  public:
    bool ignoreLayout = false;
    float preferredWidth = -1.f;
    float preferredHeight = -1.f;
    float flexibleWidth = 0.f;
    float flexibleHeight = 0.f;
};

class LayoutGroup : public Component
{
  public:
    Padding padding;
    Alignment childAlignment = Alignment::UpperLeft;
    /// Grow or shrink this element along the layout's direction to fit its children
    /// (a scroll list's content).
    bool fitToContent = false;

    virtual void Apply() = 0;

  protected:
    std::vector<RectTransform*> LayoutChildren() const;
};

/// A column (vertical) or a row (horizontal).
class LinearLayoutGroup : public LayoutGroup
{
  public:
    float spacing = 0.f;
    /// Set the children's cross size to the group's (minus padding).
    bool controlCrossSize = true;
    /// Hand spare room along the main direction to children with flexible sizes.
    bool expandFlexible = true;

    void Apply() override;

  protected:
    explicit LinearLayoutGroup(bool vertical) : m_vertical(vertical) {}

  private:
    bool m_vertical;
};

class VerticalLayoutGroup : public LinearLayoutGroup
{
  public:
    VerticalLayoutGroup() : LinearLayoutGroup(true) {}
};

class HorizontalLayoutGroup : public LinearLayoutGroup
{
  public:
    HorizontalLayoutGroup() : LinearLayoutGroup(false) {}
};

/// Cells of one size in rows, filled left to right, top to bottom.
class GridLayoutGroup : public LayoutGroup
{
  public:
    Vec2 cellSize{100.f, 100.f};
    Vec2 spacing{0.f, 0.f};
    /// Columns; 0 fits as many as the width allows.
    int columns = 0;

    void Apply() override;
    /// The column count Apply uses for the current width.
    int ColumnCount() const;
};

} // namespace engine::ui
