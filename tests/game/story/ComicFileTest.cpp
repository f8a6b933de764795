// Comic files with pieces of the wrong JSON type: the comic still builds, the
// broken piece reads as absent (its default place, no words), and what is right
// around it is kept. The same inputs are kept in the comic fuzz corpus.
#include "StoryFixture.h"

#include "engine/core/Resources.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/story/ComicBuilder.h"

#include <functional>
#include <vector>

using namespace lexiclaw::story;
using namespace story_test;
using engine::ui::RectOf;

namespace
{

// Walks the tree depth first and appends to `out`, so one vector serves the whole recursion. A
// parent comes before its children, and children come in sibling order.
void CollectNamed(engine::Transform& t, const std::string& name, std::vector<engine::GameObject*>& out)
{
    if (t.gameObject().name() == name) out.push_back(&t.gameObject());
    for (int i = 0; i < t.childCount(); ++i)
        CollectNamed(*t.GetChild(i), name, out);
}

// The root is tested against the name as well as everything below it, and no match gives an empty
// vector.
std::vector<engine::GameObject*> Named(engine::GameObject& root, const std::string& name)
{
    std::vector<engine::GameObject*> out;
    CollectNamed(root.transform(), name, out);
    return out;
}

int CountNamed(engine::GameObject& root, const std::string& name)
{
    return int(Named(root, name).size());
}

} // namespace

// Each case pairs broken JSON with a check of the tree built from it. All cases share the
// fixture's canvas, one comic at a time.
TEST_F(StoryTest, PiecesOfTheWrongTypeReadAsAbsentAndTheComicStillBuilds)
{
    struct Case
    {
        const char* what;
        const char* text;
        std::function<void(engine::GameObject&)> check;
    };
    const Case cases[] = {
        {"a madlibs row that is not a list of words",
         R"({"pages":[{"miniScene":{"type":"madlibs","options":[{"a":1},"FISH",["ONE","TWO"]]}}]})",
         [](engine::GameObject& comic)
         {
             // Three option rows go in and the two malformed ones still leave a blank. Only the
             // third row is a list, so its two entries give the two "Word" objects.
             EXPECT_EQ(CountNamed(comic, "Blank0"), 1);
             EXPECT_EQ(CountNamed(comic, "Blank2"), 1);
             EXPECT_EQ(CountNamed(comic, "Word"), 2); // only the row that is a list has choices
         }},
        {"a rectangle with a text among its numbers",
         R"({"pages":[{"bubbles":[{"text":"Hi","rect":[10,"20",300,200]}],"panels":[{"art":"x","rect":[1,2,3,4]}]}]})",
         [](engine::GameObject& comic)
         {
             const auto bubbles = Named(comic, "Bubble");
             ASSERT_EQ(bubbles.size(), 1u);
             // One text among the four numbers drops the whole rectangle, not just that number:
             // 300 by 200 would mean the rest had been kept.
             EXPECT_EQ(RectOf(*bubbles[0]).size(), (engine::Vec2{520, 300})); // the default
             const auto panels = Named(comic, "Panel");
             ASSERT_EQ(panels.size(), 1u);
             EXPECT_EQ(RectOf(*panels[0]).size(), (engine::Vec2{3, 4}));
         }},
        {"pieces that are not objects",
         R"({"pages":[{"panels":[7],"captions":["x"],"bubbles":[null,{"text":"kept"}],
             "miniScene":{"type":"mood","bubble":3}}]})",
         [](engine::GameObject& comic) { EXPECT_EQ(CountNamed(comic, "Bubble"), 3); }},
        {"a skip button flag that is a text",
         R"({"skipButton":"yes","pages":[{"captions":[{"text":"one"}]},{"captions":[{"text":"two"}]}]})",
         [](engine::GameObject& comic) { EXPECT_EQ(CountNamed(comic, "Caption"), 2); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const nlohmann::json doc = engine::ParseJson(c.text);
        // The text has to be valid JSON, so that a failure further down belongs to the builder and
        // not to the parser.
        ASSERT_FALSE(doc.is_discarded());
        engine::GameObject* comic = BuildComic(canvas->transform(), doc, "broken");
        ASSERT_NE(comic, nullptr);
        world.Step(3);
        // A failed ASSERT inside the check only returns from its lambda, so the comic is still
        // destroyed below.
        c.check(*comic);
        engine::Destroy(comic);
        // Gives the destroy a frame to take effect before the next case builds.
        world.Step();
    }
}
