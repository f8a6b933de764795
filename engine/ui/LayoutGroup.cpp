/*
 * Sizes and places a group's children by writing their anchors, size and position. Both Apply
 * methods gather the children, work out the content's extent, resize the group if asked, and then
 * read its rectangle to align and place. That order matters: a rectangle read earlier would be the
 * one before the resize. Positions are reckoned down from the top-left corner and turned into y-up
 * coordinates only in PlaceTopLeft.
 */
#include "engine/ui/LayoutGroup.h"

#include "engine/core/GameObject.h"

#include <cmath>

namespace engine::ui
{

namespace
{
// 0, 0.5 or 1 along x and y for an alignment (y measured from the top).
Vec2 AlignFactors(Alignment a)
{
    // Depends on the enumerators' order, three to a row: MiddleRight is 5, so x is 5 % 3 * 0.5 = 1
    // and y is 5 / 3 * 0.5 = 0.5.
    int i = int(a);
    return {float(i % 3) * 0.5f, float(i / 3) * 0.5f};
}

// Places `child` with its top-left corner at (x, y) below the parent's top-left
// corner, with size `size`.
void PlaceTopLeft(RectTransform& child, float x, float y, Vec2 size)
{
    // With both anchors on one point the span is zero, so sizeDelta is the whole size.
    child.anchorMin = child.anchorMax = {0.f, 1.f};
    child.sizeDelta = size;
    // anchoredPosition places the pivot, not the corner: x 10, y 20, size 100 by 40 and a centred
    // pivot give (60, -40).
    child.anchoredPosition = {x + child.pivot.x * size.x, -(y + (1.f - child.pivot.y) * size.y)};
}

Vec2 Preferred(RectTransform& child)
{
    Vec2 s = child.size();
    if (auto* le = child.gameObject().GetComponent<LayoutElement>())
    {
        if (le->preferredWidth > 0) s.x = le->preferredWidth;
        if (le->preferredHeight > 0) s.y = le->preferredHeight;
    }
    return s;
}
} // namespace

std::vector<RectTransform*> LayoutGroup::LayoutChildren() const
{
    std::vector<RectTransform*> out;
    for (Transform* t : gameObject().transform().children())
    {
        GameObject& go = t->gameObject();
        if (!go.activeSelf() || go.isDestroyPending()) continue;
        auto* rt = go.GetComponent<RectTransform>();
        if (!rt) continue;
        if (auto* le = go.GetComponent<LayoutElement>(); le && le->ignoreLayout) continue;
        out.push_back(rt);
    }
    return out;
}

void LinearLayoutGroup::Apply()
{
    RectTransform& self = RectOf(gameObject());
    auto children = LayoutChildren();
    const int main = m_vertical ? 1 : 0;
    auto get = [](Vec2 v, int axis) { return axis ? v.y : v.x; };

    std::vector<Vec2> sizes;
    float total = 0.f, flexTotal = 0.f;
    for (RectTransform* c : children)
    {
        Vec2 s = Preferred(*c);
        sizes.push_back(s);
        total += get(s, main);
        if (auto* le = c->gameObject().GetComponent<LayoutElement>())
            flexTotal += m_vertical ? le->flexibleHeight : le->flexibleWidth;
    }
    float padMain = m_vertical ? padding.top + padding.bottom : padding.left + padding.right;
    float padCross = m_vertical ? padding.left + padding.right : padding.top + padding.bottom;
    // The guard also keeps size() - 1 from wrapping round when there are no children.
    if (!children.empty()) total += spacing * float(children.size() - 1);

    if (fitToContent)
    {
        Vec2 size = self.size();
        (m_vertical ? size.y : size.x) = total + padMain;
        self.SetSize(size);
    }
    Rect r = self.rect();
    float availMain = (m_vertical ? r.h : r.w) - padMain;
    float availCross = (m_vertical ? r.w : r.h) - padCross;

    float spare = availMain - total;
    // Spare 90 over flexible shares 1 and 2 adds 30 and 60. Nothing is left for childAlignment
    // along the main direction afterwards.
    if (expandFlexible && spare > 0.f && flexTotal > 0.f)
    {
        for (size_t i = 0; i < children.size(); ++i)
            if (auto* le = children[i]->gameObject().GetComponent<LayoutElement>())
            {
                float f = m_vertical ? le->flexibleHeight : le->flexibleWidth;
                (m_vertical ? sizes[i].y : sizes[i].x) += spare * f / flexTotal;
            }
        total += spare;
        spare = 0.f;
    }

    Vec2 align = AlignFactors(childAlignment);
    float alignMain = m_vertical ? align.y : align.x;
    float alignCross = m_vertical ? align.x : align.y;
    // Children that overrun the group start at the padding and run past the far end; they are not
    // shrunk.
    float pos = (m_vertical ? padding.top : padding.left) + std::max(0.f, spare) * alignMain;
    for (size_t i = 0; i < children.size(); ++i)
    {
        Vec2 s = sizes[i];
        float cross = controlCrossSize ? availCross : get(s, 1 - main);
        (m_vertical ? s.x : s.y) = cross;
        float crossPos = (m_vertical ? padding.left : padding.top) + (availCross - cross) * alignCross;
        if (m_vertical)
            PlaceTopLeft(*children[i], crossPos, pos, s);
        else
            PlaceTopLeft(*children[i], pos, crossPos, s);
        pos += get(s, main) + spacing;
    }
}

int GridLayoutGroup::ColumnCount() const
{
    if (columns > 0) return columns;
    float avail = RectOf(const_cast<GameObject&>(gameObject())).rect().w - padding.left - padding.right;
    // n columns need n cells but n - 1 gaps, so one gap is added to the width: (320 + 10) / (100 +
    // 10) gives 3.
    int n = int(std::floor((avail + spacing.x) / (cellSize.x + spacing.x)));
    return std::max(1, n);
}

void GridLayoutGroup::Apply()
{
    RectTransform& self = RectOf(gameObject());
    auto children = LayoutChildren();
    int cols = ColumnCount();
    int n = int(children.size());
    int rows = n == 0 ? 0 : (n + cols - 1) / cols;
    // Fewer children than columns make a narrower block, so two cells in a four-column grid are
    // centred as two.
    int usedCols = std::min(cols, std::max(n, 1));
    float blockW = float(usedCols) * cellSize.x + float(std::max(usedCols - 1, 0)) * spacing.x;
    float blockH = float(rows) * cellSize.y + float(std::max(rows - 1, 0)) * spacing.y;
    if (fitToContent)
    {
        Vec2 size = self.size();
        // Only the height is fitted, since the column count was taken from the width.
        size.y = blockH + padding.top + padding.bottom;
        self.SetSize(size);
    }
    Rect r = self.rect();
    Vec2 align = AlignFactors(childAlignment);
    float x0 = padding.left + std::max(0.f, r.w - padding.left - padding.right - blockW) * align.x;
    float y0 = padding.top + std::max(0.f, r.h - padding.top - padding.bottom - blockH) * align.y;
    for (int i = 0; i < n; ++i)
    {
        int col = i % cols, row = i / cols;
        PlaceTopLeft(*children[size_t(i)], x0 + float(col) * (cellSize.x + spacing.x),
                     y0 + float(row) * (cellSize.y + spacing.y), cellSize);
    }
}

} // namespace engine::ui
