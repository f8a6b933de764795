// Every comic's words fit their boxes, and its boxes keep clear of each other and
// of the buttons over the page.
#include "StoryFixture.h"

#include "engine/core/Resources.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/story/ComicBuilder.h"
#include "game/story/FitText.h"
#include "game/story/MadLibs.h"
#include "game/story/MiniScenes.h"
#include "game/story/StoryEvents.h"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>

using namespace lexiclaw::story;
using namespace story_test;
using engine::Rect;
using engine::ui::RectOf;

namespace
{

/// A rectangle in page units from the container's top-left corner, as comic files give them.
Rect PageRect(const Rect& r, const Rect& container)
{
    // World y grows upward and page y downward, so y is measured from the top edges. In a
    // container whose top is at 1800, a box whose top is at 1700 gets y = 100.
    return {r.x - container.x, container.yMax() - r.yMax(), r.w, r.h};
}

// Adds the first text found in the box, hidden ones included, so that a failure message points to
// the words in the comic file.
std::string Describe(engine::GameObject& box)
{
    auto* t = box.GetComponentInChildren<engine::ui::Text>(true);
    return box.name() + (t ? " \"" + t->text() + "\"" : std::string());
}

// Decides which children count as boxes. Anything else, such as a panel's art, may lie under them
// freely.
bool IsBox(const std::string& name)
{
    // "Word" is a review choice; the trout's words ("Word0"...) are lettering over the art.
    if (name == "Word") return true;
    // Matching only at the start of the name lets numbered names through, so "Bubble2" counts as a
    // "Bubble".
    for (const char* prefix : {"Caption", "Bubble", "TurnButton", "StripButton", "OpenButton", "StripView",
                               "SignatureArea", "Mood", "Trout", "ProgressBar", "Two", "Review"})
        if (name.rfind(prefix, 0) == 0) return true;
    return false;
}

/// Boxes directly on `container` must not overlap each other or the reserved rectangles.
void ExpectClear(engine::GameObject& container, const std::vector<std::pair<std::string, Rect>>& reserved,
                 const std::string& where)
{
    const Rect frame = RectOf(container).WorldRect();
    std::vector<std::pair<engine::GameObject*, Rect>> boxes;
    // Only direct children are compared, so a box's own contents never count as overlapping it.
    for (int i = 0; i < container.transform().childCount(); ++i)
    {
        engine::GameObject& child = container.transform().GetChild(i)->gameObject();
        if (IsBox(child.name())) boxes.emplace_back(&child, PageRect(RectOf(child).WorldRect(), frame));
    }
    for (size_t a = 0; a < boxes.size(); ++a)
    {
        const Rect& r = boxes[a].second;
        // Half a unit of slack on every side absorbs rounding in the layout.
        EXPECT_TRUE(r.x >= -0.5f && r.y >= -0.5f && r.xMax() <= frame.w + 0.5f && r.yMax() <= frame.h + 0.5f)
            << where << ": " << Describe(*boxes[a].first) << " leaves the page";
        for (const auto& [name, zone] : reserved)
        {
            const Rect o = Rect::Intersect(r, zone);
            // Both sides of the shared area must exceed half a unit, so boxes that merely touch
            // along an edge pass.
            EXPECT_FALSE(o.w > 0.5f && o.h > 0.5f)
                << where << ": " << Describe(*boxes[a].first) << " lies under " << name;
        }
        // Starting after `a` compares each pair once and never a box with itself.
        for (size_t b = a + 1; b < boxes.size(); ++b)
        {
            const std::string na = boxes[a].first->name(), nb = boxes[b].first->name();
            // The strip's button and the page's own button take turns at one place.
            if ((na == "TurnButton" && nb == "StripButton") || (na == "StripButton" && nb == "TurnButton"))
                continue;
            const Rect o = Rect::Intersect(r, boxes[b].second);
            EXPECT_FALSE(o.w > 0.5f && o.h > 0.5f)
                << where << ": " << Describe(*boxes[a].first) << " overlaps " << Describe(*boxes[b].first);
        }
    }
}

} // namespace

// Puts each comic into its fullest state first, with all timed pieces in and the longest review
// words chosen. Then it measures texts against their boxes, and boxes against each other and the
// buttons.
TEST_F(StoryTest, EveryCaptionAndBubbleOfEveryComicFitsItsTextAndKeepsClearOfTheOthers)
{
    const std::filesystem::path dir = engine::Resources::Current().root() / "Story";
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    int comics = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
    {
        if (entry.path().extension() != ".json") continue;
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        ++comics;
        engine::GameObject* comic = LoadComic(canvas->transform(), "Story/" + name);
        ASSERT_NE(comic, nullptr);
        world.Step();
        engine::Transform* pages = comic->transform().Find("Pages");
        ASSERT_NE(pages, nullptr);
        // Bring in every timed piece at once.
        std::vector<engine::GameObject*> pageObjects;
        for (int i = 0; i < pages->childCount(); ++i)
            pageObjects.push_back(&pages->GetChild(i)->gameObject());
        for (engine::GameObject* page : pageObjects)
            if (auto* events = page->GetComponent<StoryEvents>())
                for (auto& ev : events->storyEvents)
                    if (ev.storyEventObject) ev.storyEventObject(page->transform());
        // The review at its longest: the longest choice in every blank.
        for (auto* libs : comic->GetComponentsInChildren<FinalChapterMadLibs>(true))
        {
            // Longest means most characters, not drawn width. The entries start empty, and on a
            // tie the first label found stays.
            std::array<std::string, FinalChapterMadLibs::kBlanks> longest{};
            for (auto* pick : comic->GetComponentsInChildren<ComputerButtonOnClick>(true))
            {
                // A choice without a button gives an empty label, which can never replace a longer
                // one.
                const std::string label = pick->button ? pick->button->label->text() : std::string();
                if (pick->myIndex >= 0 && pick->myIndex < FinalChapterMadLibs::kBlanks &&
                    label.size() > longest[size_t(pick->myIndex)].size())
                    longest[size_t(pick->myIndex)] = label;
            }
            for (int i = 0; i < FinalChapterMadLibs::kBlanks; ++i)
                libs->SetWord(i, longest[size_t(i)]);
        }
        // The new words and pieces change sizes, so the layout has to be brought up to date before
        // anything is measured.
        canvas->GetComponent<engine::ui::Canvas>()->RebuildLayout();
        world.Step();

        auto expectFits = [&](const std::string& where)
        {
            for (auto* fit : comic->GetComponentsInChildren<FitText>(true))
            {
                auto* t = fit->gameObject().GetComponent<engine::ui::Text>();
                ASSERT_NE(t, nullptr);
                // Called by hand so the text is fitted at once; the mood loop changes words
                // between checks without stepping the world.
                fit->LateUpdate();
                const Rect box = RectOf(t->gameObject()).WorldRect();
                EXPECT_LE(t->layout().blockSize().y, box.h + 0.5f)
                    << where << ": \"" << t->text() << "\" spills out of its box";
                // Shrinking the font could make nearly any text fit, so the height check means
                // little without this lower limit.
                EXPECT_GE(t->fontSize(), fit->readableSize)
                    << where << ": \"" << t->text() << "\" is shrunk past reading";
            }
        };
        expectFits("as written");
        // The mood page writes each answer into its bubble in turn.
        for (auto* mood : comic->GetComponentsInChildren<SipapisEmotionalState>(true))
            for (auto& label : mood->buttonText)
            {
                ASSERT_TRUE(mood->bubbleText && label);
                // Each answer replaces the one before, and the last one stays in the bubble for
                // the overlap checks below.
                mood->bubbleText->SetText(label->text());
                expectFits("mood answer " + label->text());
            }

        // The pause and quit buttons sit over the page's top-left corner, the skip
        // button over its top-right one.
        std::vector<std::pair<std::string, Rect>> reserved{
            {"the pause and quit buttons", Rect{0, 0, 400, 150}}};
        // The skip button lies outside the pages, so its place is converted using the page stack's
        // frame. The result is in page units and can be held against every page.
        const Rect stackFrame = RectOf(pages->gameObject()).WorldRect();
        // A comic without a skip button reserves only the top-left corner.
        if (engine::Transform* skip = comic->transform().Find("SkipButton"))
            reserved.emplace_back("the skip button",
                                  PageRect(RectOf(skip->gameObject()).WorldRect(), stackFrame));
        for (size_t i = 0; i < pageObjects.size(); ++i)
            ExpectClear(*pageObjects[i], reserved, fmt::format("page {}", i + 1));
        if (engine::Transform* cover = comic->transform().Find("Cover"))
            ExpectClear(cover->gameObject(), reserved, "cover");
        // Strip panels are checked against their own frames, so each box must stay inside its
        // panel. The buttons over the page are not reserved here because the panels scroll.
        for (auto* strip : comic->GetComponentsInChildren<LinearComic>(true))
            for (int i = 0; i < strip->transform().childCount(); ++i)
                ExpectClear(strip->transform().GetChild(i)->gameObject(), {},
                            fmt::format("strip panel {}", i + 1));
        engine::Destroy(comic);
        world.Step();
    }
    // The count keeps the test from passing on an empty folder, and it has to be raised when a
    // comic is added.
    EXPECT_EQ(comics, 14);
}
