// Singletons across scene loads, preferences on disk, resources, random, tweens, jobs.
#include "engine/core/Engine.h"
#include "engine/core/FileUtil.h"
#include "engine/core/GameObject.h"
#include "engine/core/Jobs.h"
#include "engine/core/Prefabs.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Singleton.h"
#include "engine/core/Tween.h"
#include "tests/support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <functional>

#include <fstream>

using namespace engine;
using testing_support::HeadlessWorld;
using testing_support::TempDir;
namespace fs = std::filesystem;

namespace
{

// Exercises the engine's shared services one at a time, many through a HeadlessWorld stepped by
// hand, and those that read or write files on a temporary directory. Much of the work is deferred:
// tween progress, held loads and job results move on while frames run, so a test asks for
// something, steps the world and then checks. The two singleton classes below differ in lifetime:
// the scene builders create both, and a second load shows which of them stays.
class Keeper : public PersistentSingleton<Keeper>
{
  public:
    int awakes = 0;
    std::string origin;

  protected:
    void AwakeSingleton() override { ++awakes; }
};

class SceneBoss : public Singleton<SceneBoss>
{
};

void BuildWithKeeper(Scene& s, const std::string& origin)
{
    // The origin is set on the component just added, so it tells which scene's builder made the
    // Keeper that remains.
    s.CreateObject("keeper")->AddComponent<Keeper>()->origin = origin;
    s.CreateObject("boss")->AddComponent<SceneBoss>();
}

} // namespace

TEST(Singleton, FirstAccessFindsTheInstance)
{
    HeadlessWorld w;
    // Asked before one exists, so that a remembered "none" has to give way when one is added
    // below.
    EXPECT_EQ(SceneBoss::Instance(), nullptr);
    GameObject* go = w.Create();
    go->SetActive(false); // inactive objects count too
    auto* boss = go->AddComponent<SceneBoss>();
    EXPECT_EQ(SceneBoss::Instance(), boss);

    // "None" is remembered between asks, and forgotten as soon as one is added again,
    // in this scene or in the next one loaded.
    Destroy(go);
    w.Step();
    EXPECT_EQ(SceneBoss::Instance(), nullptr);
    EXPECT_EQ(SceneBoss::Instance(), nullptr);
    auto* again = w.Create()->AddComponent<SceneBoss>();
    EXPECT_EQ(SceneBoss::Instance(), again);
    w.engine().scenes().Register("next", [](Scene& s) { s.CreateObject("boss")->AddComponent<SceneBoss>(); });
    // A Ref turns false once its object is gone, so it can tell the old instance from a new one at
    // the same address.
    Ref<SceneBoss> first(again);
    w.engine().scenes().LoadScene("next");
    w.Step();
    // The one of the first scene is gone (its memory may hold the new one by now).
    EXPECT_FALSE(first);
    ASSERT_NE(SceneBoss::Instance(), nullptr);
    EXPECT_EQ(SceneBoss::Instance()->gameObject().scene().name(), "next");
}

TEST(Singleton, PersistentSurvivesLoadsAndLaterDuplicatesDestroyThemselves)
{
    HeadlessWorld w;
    auto& scenes = w.engine().scenes();
    scenes.Register("A", [](Scene& s) { BuildWithKeeper(s, "A"); });
    scenes.Register("B", [](Scene& s) { BuildWithKeeper(s, "B"); });
    ASSERT_TRUE(scenes.LoadScene("A"));
    w.Step();
    Keeper* first = Keeper::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->origin, "A");
    Ref<SceneBoss> bossA(SceneBoss::Instance());

    ASSERT_TRUE(scenes.LoadScene("B"));
    w.Step(2);
    EXPECT_FALSE(bossA); // scene-owned managers go with their scene
    EXPECT_EQ(Keeper::Instance(), first);
    EXPECT_EQ(first->origin, "A");
    EXPECT_EQ(first->awakes, 1);
    // Inactive objects are included, so a count of 1 shows that the duplicate is gone and not
    // merely switched off.
    EXPECT_EQ(scenes.FindObjectsOfType<Keeper>(true).size(), 1u);
    EXPECT_EQ(&first->gameObject().scene(), &scenes.PersistentScene());
    ASSERT_NE(SceneBoss::Instance(), nullptr);
}

TEST(SceneManager, AsyncLoadReportsProgressAndWaitsForActivation)
{
    HeadlessWorld w;
    auto& scenes = w.engine().scenes();
    int loaded = 0;
    scenes.Register("Menu", [](Scene& s) { s.CreateObject("menu"); });
    scenes.sceneLoaded.Add([&](Scene& s, LoadSceneMode) { loaded += s.name() == "Menu"; });
    EXPECT_EQ(scenes.LoadSceneAsync("Nowhere"), nullptr);
    auto op = scenes.LoadSceneAsync("Menu");
    ASSERT_TRUE(op);
    op->allowSceneActivation = false;
    float last = -1;
    for (int i = 0; i < 10; ++i)
    {
        w.Step();
        EXPECT_GE(op->progress, last);
        last = op->progress;
    }
    // A load held back this way stops at 0.9; the last tenth is left for the activation, which one
    // step then completes.
    EXPECT_FLOAT_EQ(op->progress, 0.9f);
    EXPECT_FALSE(op->isDone);
    EXPECT_EQ(loaded, 0);
    op->allowSceneActivation = true;
    w.Step();
    EXPECT_TRUE(op->isDone);
    EXPECT_FLOAT_EQ(op->progress, 1.f);
    EXPECT_EQ(loaded, 1);
    EXPECT_NE(scenes.Find("menu"), nullptr);
}

TEST(SceneManager, HeldLoadsWaitWhileFramesGoOnThenRunInOrder)
{
    HeadlessWorld w;
    bool ready = false;
    std::vector<std::string> built;
    auto& scenes = w.engine().scenes();
    scenes.Register("held", [&](Scene&) { built.push_back("held"); });
    scenes.Register("after", [&](Scene&) { built.push_back("after"); });
    scenes.HoldLoadsUntil("held", [&] { return ready; });
    auto op = scenes.LoadSceneAsync("held");
    // Nothing holds this scene itself, but it is queued behind the held one, and loads keep their
    // order.
    scenes.LoadScene("after", LoadSceneMode::Additive);
    w.Step(10);
    EXPECT_TRUE(built.empty());
    EXPECT_FALSE(op->isDone);
    EXPECT_LT(op->progress, 0.9f);
    ready = true;
    w.Step(6);
    EXPECT_EQ(built, (std::vector<std::string>{"held", "after"}));
    EXPECT_TRUE(op->isDone);
}

TEST(Prefs, SurviveReopenAndInterruptedFlush)
{
    TempDir dir;
    fs::path file = dir.path() / "prefs.json";
    {
        // Lives in its own block, so the Prefs opened below has to read the values back from the
        // file.
        Prefs p(file);
        p.SetInt("QVConsent", 1);
        p.SetFloat("volume", 0.5f);
        p.SetString("name", "Whiskers");
        ASSERT_TRUE(p.Save());
    }
    // A crash mid-flush leaves a half-written temporary file beside the real one.
    {
        std::ofstream tmp(file.string() + ".tmp");
        tmp << "{\"QVConsent\": 0, \"trunc";
    }
    // A value of 0 for QVConsent here would mean that the half-written file had been read.
    Prefs p(file);
    EXPECT_EQ(p.GetInt("QVConsent"), 1);
    EXPECT_FLOAT_EQ(p.GetFloat("volume"), 0.5f);
    EXPECT_EQ(p.GetString("name"), "Whiskers");
    EXPECT_EQ(p.GetInt("missing", 7), 7);
    EXPECT_EQ(p.GetString("QVConsent", "x"), "x"); // wrong type reads as the fallback
}

TEST(Prefs, DamagedFileIsKeptAsideAndDefaultsUsed)
{
    TempDir dir;
    fs::path file = dir.path() / "prefs.json";
    // The second text is valid JSON but not an object, and counts as damaged just the same.
    for (const char* bad : {"{not json", "[1,2,3]"})
    {
        {
            std::ofstream out(file);
            out << bad;
        }
        testing_support::HeadlessWorld w(1, dir.path());
        EXPECT_FALSE(w.engine().prefs().HasKey("anything"));
        EXPECT_TRUE(w.log().Contains("damaged preferences file"));
        EXPECT_FALSE(fs::exists(file));
    }
    // The numbers count up, so the second damaged file does not overwrite the first.
    EXPECT_TRUE(fs::exists(file.string() + ".damaged-1"));
    EXPECT_TRUE(fs::exists(file.string() + ".damaged-2"));
}

TEST(Resources, MissingMalformedAndRefusedPaths)
{
    TempDir dir;
    {
        // Each stream is a temporary that closes at the end of its statement, so the files are
        // complete before Resources reads them.
        std::ofstream(dir.path() / "good.json") << R"({"a": 1})";
        std::ofstream(dir.path() / "bad.json") << R"({"a": )";
        std::ofstream(dir.path() / "list.txt") << "cat\ndog\n";
    }
    engine::LogCapture log;
    Resources r(dir.path());
    // The extension may be left out: good finds good.json and list finds list.txt.
    EXPECT_EQ(r.LoadJson("good")["a"], 1);
    EXPECT_EQ(*r.LoadText("list"), "cat\ndog\n");

    auto bad = r.LoadJson("bad.json");
    // A parse failure gives nlohmann's discarded value and a log entry, not an exception.
    EXPECT_TRUE(bad.is_discarded());
    EXPECT_TRUE(log.Contains("bad.json"));

    EXPECT_FALSE(r.LoadText("nothing/here").has_value());
    EXPECT_TRUE(log.Contains("nothing/here"));

    // The last path starts inside the root, but its two steps up outnumber its one step down, so
    // it ends outside.
    for (const char* escape : {"../secret", "/etc/passwd", "a/../../b"})
    {
        EXPECT_FALSE(r.LoadText(escape).has_value()) << escape;
    }
    EXPECT_TRUE(log.Contains("refused resource path"));
}

TEST(Random, BoundsAndReplay)
{
    Random a(42), b(42);
    bool sawLo = false, sawTopInt = false;
    for (int i = 0; i < 10000; ++i)
    {
        // The integer range leaves out its upper end, so 3 to 7 gives 3, 4, 5 or 6; the float
        // range below may reach its top.
        int n = a.Range(3, 7);
        ASSERT_GE(n, 3);
        ASSERT_LT(n, 7);
        sawLo |= n == 3;
        sawTopInt |= n == 6;
        ASSERT_EQ(n, b.Range(3, 7));
        float f = a.Range(-1.f, 1.f);
        ASSERT_GE(f, -1.f);
        ASSERT_LE(f, 1.f);
        // The result is not needed, but the draw is: without it b would fall behind a and the next
        // integers could differ.
        b.Range(-1.f, 1.f);
    }
    EXPECT_TRUE(sawLo && sawTopInt);
    // An empty or reversed range gives its first argument.
    EXPECT_EQ(a.Range(5, 5), 5);
    EXPECT_EQ(a.Range(5, 2), 5);
}

TEST(Tween, MoveScaleKillAndTargetDestroyed)
{
    HeadlessWorld w;
    GameObject* go = w.Create();
    bool done = false;
    Tweens::Move(go, {100, 0}, 0.5f).SetEase(Ease::Linear).OnComplete([&] { done = true; });
    // Linear motion covers half of 100 in half of 0.5 s; the tolerance of 2 leaves room for whole
    // frames.
    w.StepSeconds(0.25f);
    EXPECT_NEAR(go->transform().position().x, 50.f, 2.f);
    w.StepSeconds(0.3f);
    EXPECT_TRUE(done);
    EXPECT_FLOAT_EQ(go->transform().position().x, 100.f);

    Tweens::Scale(go, {2, 2}, 1.f);
    w.Step();
    // Kill returns how many tweens it stopped; the finished move no longer counts.
    EXPECT_EQ(Tweens::Kill(go), 1);
    Vec2 s = go->transform().localScale();
    w.Step(5);
    EXPECT_EQ(go->transform().localScale(), s);

    // Punch ends where it began; a destroyed target stops its tween quietly.
    Tweens::PunchScale(go, {0.3f, 0.3f}, 0.3f);
    w.StepSeconds(0.4f);
    EXPECT_NEAR(go->transform().localScale().x, s.x, 1e-4);
    Tweens::Move(go, {0, 0}, 1.f);
    Destroy(go);
    w.Step(3);
    EXPECT_EQ(w.engine().tweens().Count(), 0u);
}

TEST(Tweens, ReducedMotionKeepsObjectsStillButTheirTiming)
{
    HeadlessWorld w;
    w.engine().tweens().reducedMotion = true;
    GameObject* go = w.Create();
    struct Case
    {
        const char* name;
        std::function<Tween&()> start;
    };
    const Case cases[] = {
        {"punch scale",
         [go]() -> Tween& {
             return Tweens::PunchScale(go, {0.5f, 0.5f}, 0.4f);
         }},
        {"punch position",
         [go]() -> Tween& {
             return Tweens::PunchPosition(go, {30.f, 0.f}, 0.4f);
         }},
        {"punch rotation", [go]() -> Tween& { return Tweens::PunchRotation(go, 20.f, 0.4f); }},
        {"shake position",
         [go]() -> Tween& {
             return Tweens::ShakePosition(go, {30.f, 30.f}, 0.4f);
         }},
        {"shake rotation", [go]() -> Tween& { return Tweens::ShakeRotation(go, 20.f, 0.4f); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        bool done = false;
        c.start().OnComplete([&] { done = true; });
        // Looks at each small step, since a punch ends where it began and its end alone would show
        // nothing. Ten steps of 0.03 s make 0.3 s, short of the 0.4 s duration; the 0.2 s after
        // the loop passes it.
        for (int i = 0; i < 10; ++i)
        {
            w.StepSeconds(0.03f);
            EXPECT_EQ(go->transform().localScale(), Vec2(1.f, 1.f));
            EXPECT_EQ(go->transform().localPosition(), Vec2());
            EXPECT_EQ(go->transform().localRotation(), 0.f);
        }
        EXPECT_FALSE(done) << "what waits on the motion still waits as long";
        w.StepSeconds(0.2f);
        EXPECT_TRUE(done);
    }
    // A plain move is no flourish: it still travels.
    Tweens::Move(go, {100, 0}, 0.5f).SetEase(Ease::Linear);
    w.StepSeconds(0.25f);
    EXPECT_NEAR(go->transform().position().x, 50.f, 2.f);
}

TEST(Ease, CurvesMeetTheirEndsAndParseByName)
{
    // Runs through the enum by number, so a new curve is covered only if its value lies between
    // Linear and InOutBounce.
    for (int e = int(Ease::Linear); e <= int(Ease::InOutBounce); ++e)
    {
        EXPECT_FLOAT_EQ(Evaluate(Ease(e), 0.f), 0.f) << e;
        EXPECT_FLOAT_EQ(Evaluate(Ease(e), 1.f), 1.f) << e;
    }
    EXPECT_LT(Evaluate(Ease::InBack, 0.2f), 0.f);  // back pulls away first
    EXPECT_GT(Evaluate(Ease::OutBack, 0.8f), 1.f); // and overshoots
    // Names match without regard to case or hyphens, and a leading "ease" may be present or not.
    EXPECT_EQ(EaseFromName("easeInOutElastic"), Ease::InOutElastic);
    EXPECT_EQ(EaseFromName("out-back"), Ease::OutBack);
    EXPECT_EQ(EaseFromName("wobble"), std::nullopt);
}

TEST(Jobs, ResultsArriveOnTheMainThreadDuringAFrame)
{
    HeadlessWorld w;
    std::thread::id mainId = std::this_thread::get_id(), workerId, doneId;
    int result = 0;
    w.engine().jobs().Run<int>(
        [&]
        {
            workerId = std::this_thread::get_id();
            return 6 * 7;
        },
        [&](int r)
        {
            doneId = std::this_thread::get_id();
            result = r;
        });
    // Waits for the worker only; the callback with the result stays queued until a frame runs on
    // this thread.
    w.engine().jobs().WaitIdle();
    EXPECT_EQ(result, 0); // not until the next frame
    w.Step();
    EXPECT_EQ(result, 42);
    EXPECT_NE(workerId, mainId);
    EXPECT_EQ(doneId, mainId);
}

TEST(Prefabs, InstantiateByNameAndUnknownName)
{
    HeadlessWorld w;
    struct Marker : Component
    {
        // Becomes true only if value was already 5 in Awake, which shows that Awake runs after the
        // factory has set it.
        bool awoke = false;
        int value = 0;
        void Awake() override { awoke = value == 5; } // sees what the factory set
    };
    w.engine().prefabs().Register("Thing", [](GameObject& go) { go.AddComponent<Marker>()->value = 5; });
    GameObject* go = w.engine().prefabs().Instantiate("Thing", {10, 20});
    ASSERT_NE(go, nullptr);
    EXPECT_TRUE(go->GetComponent<Marker>()->awoke);
    EXPECT_EQ(go->transform().position(), (Vec2{10, 20}));
    EXPECT_EQ(w.engine().prefabs().Instantiate("Nope"), nullptr);
    EXPECT_TRUE(w.log().Contains("unknown prefab 'Nope'"));
}

TEST(FileUtil, AtomicWriteReplacesWholeFile)
{
    TempDir dir;
    // The sub directory does not exist yet; the first write has to create it.
    fs::path f = dir.path() / "sub" / "x.txt";
    ASSERT_TRUE(WriteFileAtomic(f, "one"));
    ASSERT_TRUE(WriteFileAtomic(f, "two"));
    EXPECT_EQ(*ReadFile(f), "two");
    EXPECT_FALSE(fs::exists(f.string() + ".tmp"));
    std::string err;
    // x.txt is a file, so nothing can be created beneath it: the write fails and err says why.
    EXPECT_FALSE(WriteFileAtomic(dir.path() / "sub" / "x.txt" / "under-a-file", "z", &err));
    EXPECT_FALSE(err.empty());
}
