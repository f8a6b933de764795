// The order in which the engine calls components, and what destruction does.
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "tests/support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace engine;
using testing_support::HeadlessWorld;

namespace
{

// Records every callback it gets, into a shared journal.
class Recorder : public Component
{
  public:
    explicit Recorder(std::vector<std::string>& journal, std::string label = "r")
        : m_j(journal), m_label(label)
    {
    }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

  private:
    void Note(const char* what) { m_j.push_back(m_label + "." + what); }
    std::vector<std::string>& m_j;
    std::string m_label;
};

class SelfDestroyer : public Component
{
  public:
    explicit SelfDestroyer(int& updates) : m_updates(updates) {}
    void Update() override
    {
        ++m_updates;
        Destroy(&gameObject());
    }

  private:
    int& m_updates;
};

} // namespace

TEST(Lifecycle, CallbackOrderInFirstFrame)
{
    std::vector<std::string> j; // outlives the world, which reports to it as it closes
    HeadlessWorld w;
    w.Create()->AddComponent<Recorder>(j);
    EXPECT_EQ(j, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
    j.clear();
    w.Step(1, 0.02f); // exactly one fixed step
    EXPECT_EQ(j, (std::vector<std::string>{"r.Start", "r.FixedUpdate", "r.Update", "r.LateUpdate"}));
}

TEST(Lifecycle, FixedStepsFollowScaledTime)
{
    HeadlessWorld w;
    int fixed = 0;
    struct Counter : Component
    {
        int* n;
        explicit Counter(int* c) : n(c) {}
        void FixedUpdate() override { ++*n; }
    };
    w.Create()->AddComponent<Counter>(&fixed);
    w.Step(10, 0.05f); // 0.5 s at 0.02 s per step
    EXPECT_EQ(fixed, 25);
    Time::SetTimeScale(0.f);
    w.Step(10, 0.05f);
    EXPECT_EQ(fixed, 25);
    Time::SetTimeScale(1.f);
}

TEST(Lifecycle, InactiveObjectWaitsForActivationBeforeAwake)
{
    std::vector<std::string> j; // outlives the world, which reports to it as it closes
    HeadlessWorld w;
    GameObject* go = w.Create();
    go->SetActive(false);
    go->AddComponent<Recorder>(j);
    w.Step();
    EXPECT_TRUE(j.empty());
    go->SetActive(true);
    EXPECT_EQ(j, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
    go->SetActive(false);
    EXPECT_EQ(j.back(), "r.OnDisable");
}

TEST(Lifecycle, ParentDeactivationReachesChildren)
{
    std::vector<std::string> j; // outlives the world, which reports to it as it closes
    HeadlessWorld w;
    GameObject* parent = w.Create("parent");
    GameObject* child = w.scene().CreateObject("child", &parent->transform());
    child->AddComponent<Recorder>(j, "child");
    j.clear();
    parent->SetActive(false);
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_EQ(j, (std::vector<std::string>{"child.OnDisable"}));
    w.Step();
    EXPECT_EQ(j.size(), 1u); // no Update while inactive
}

TEST(Lifecycle, DestroyDuringOwnUpdateFinishesTheFrame)
{
    std::vector<std::string> j; // outlives the world, which reports to it as it closes
    HeadlessWorld w;
    GameObject* go = w.Create("doomed");
    int updates = 0;
    go->AddComponent<SelfDestroyer>(updates);
    go->AddComponent<Recorder>(j);
    Ref<GameObject> ref(go);
    w.Step(2);
    EXPECT_EQ(updates, 1);
    ASSERT_FALSE(ref);
    // Once destroyed, the object gets no more frame callbacks, only its farewells.
    EXPECT_EQ(j, (std::vector<std::string>{"r.Awake", "r.OnEnable", "r.Start", "r.Update", "r.OnDisable",
                                           "r.OnDestroy"}));
    EXPECT_EQ(w.scene().objects().size(), 0u);
}

TEST(Lifecycle, RefReadsEmptyTheFrameAfterDestroy)
{
    HeadlessWorld w;
    GameObject* go = w.Create();
    auto* rec = go->AddComponent<Component>();
    Ref<GameObject> goRef(go);
    Ref<Component> compRef(rec);
    Destroy(go);
    EXPECT_TRUE(goRef); // destruction is deferred to the end of the frame
    w.Step();
    EXPECT_FALSE(goRef);
    EXPECT_FALSE(compRef);
    EXPECT_EQ(goRef.Get(), nullptr);
}

TEST(Lifecycle, DestroyingAParentTakesItsChildren)
{
    HeadlessWorld w;
    GameObject* parent = w.Create("p");
    GameObject* child = w.scene().CreateObject("c", &parent->transform());
    Ref<GameObject> c(child);
    Destroy(parent);
    w.Step();
    EXPECT_FALSE(c);
}

TEST(Lifecycle, DestroyComponentAlone)
{
    std::vector<std::string> j; // outlives the world, which reports to it as it closes
    HeadlessWorld w;
    GameObject* go = w.Create();
    auto* r = go->AddComponent<Recorder>(j);
    w.Step();
    j.clear();
    Destroy(r);
    w.Step();
    EXPECT_EQ(j.back(), "r.OnDestroy");
    EXPECT_EQ(go->GetComponent<Recorder>(), nullptr);
}

TEST(Lifecycle, ObjectsCreatedInUpdateStartNextFrame)
{
    std::vector<std::string> j; // outlives the world, which reports to it as it closes
    HeadlessWorld w;
    struct Spawner : Component
    {
        std::vector<std::string>* j;
        bool done = false;
        explicit Spawner(std::vector<std::string>* jj) : j(jj) {}
        void Update() override
        {
            if (done) return;
            done = true;
            gameObject().scene().CreateObject("spawned")->AddComponent<Recorder>(*j, "s");
        }
    };
    w.Create()->AddComponent<Spawner>(&j);
    w.Step(1, 0.01f);
    EXPECT_EQ(j, (std::vector<std::string>{"s.Awake", "s.OnEnable"}));
    w.Step(1, 0.01f);
    ASSERT_GE(j.size(), 4u);
    EXPECT_EQ(j[2], "s.Start");
    EXPECT_EQ(j.back(), "s.LateUpdate");
}

TEST(Lifecycle, DelayedDestroy)
{
    HeadlessWorld w;
    GameObject* go = w.Create();
    Ref<GameObject> ref(go);
    Destroy(go, 0.5f);
    w.StepSeconds(0.4f);
    EXPECT_TRUE(ref);
    w.StepSeconds(0.2f);
    EXPECT_FALSE(ref);
}

// The frame walks pass over objects whose components define none of the callback
// being run; every component still gets what its class defines, through any base.
TEST(Lifecycle, EachClassGetsTheCallbacksItDefinesWhereverItSits)
{
    struct Counts
    {
        int start = 0, update = 0, fixed = 0, late = 0;
    };
    struct StartOnly : Component
    {
        Counts* n = nullptr;
        void Start() override { ++n->start; }
    };
    struct Base : Component
    {
        Counts* n = nullptr;
        void Update() override { ++n->update; }
    };
    struct FromBase : Base // defines nothing itself: Base's Update still runs
    {
        void Start() override { ++n->start; }
    };
    class Hidden : public Component // overrides kept private still run
    {
      public:
        Counts* n = nullptr;

      private:
        void FixedUpdate() override { ++n->fixed; }
        void LateUpdate() override { ++n->late; }
    };
    HeadlessWorld w;
    Counts a, b, c;
    GameObject* lone = w.Create("start only");
    lone->AddComponent<StartOnly>()->n = &a;
    GameObject* mixed = w.Create("mixed");
    mixed->AddComponent<FromBase>()->n = &b;
    mixed->AddComponent<Hidden>()->n = &c;
    // Added later to an object whose other component needs no frame callbacks.
    GameObject* late = w.Create("late");
    late->AddComponent<StartOnly>()->n = &a;
    w.Step(3, 0.02f);
    late->AddComponent<Base>()->n = &c;
    w.Step(2, 0.02f);
    EXPECT_EQ(a.start, 2);
    EXPECT_EQ(b.start, 1);
    EXPECT_EQ(b.update, 5);
    EXPECT_EQ(c.fixed, 5);
    EXPECT_EQ(c.late, 5);
    EXPECT_EQ(c.update, 2) << "a component added later to a quiet object";
}

// A frame calls components in the order of their objects, then of each object's
// components, however late a component joined; what one callback changes for the
// components still ahead in the walk shows in that same walk, and a component that
// joins during a walk waits for its Start.
TEST(Lifecycle, WalkOrderAndChangesMadeDuringTheWalk)
{
    std::vector<std::string> j; // outlives the world, which reports to it as it closes
    HeadlessWorld w;
    struct Meddler : Component
    {
        std::function<void()> once;
        void Update() override
        {
            if (auto fn = std::exchange(once, nullptr)) fn();
        }
    };
    GameObject* first = w.Create("first");
    GameObject* middle = w.Create("middle");
    GameObject* last = w.Create("last");
    last->AddComponent<Recorder>(j, "c");
    first->AddComponent<Recorder>(j, "a");
    auto* meddler = middle->AddComponent<Meddler>();
    auto* c = last->GetComponent<Recorder>();
    auto* d = last->AddComponent<Recorder>(j, "d");
    auto* e = last->AddComponent<Recorder>(j, "e");
    // Frames far shorter than a fixed step: no FixedUpdate in the journal.
    w.Step(1, 0.001f);
    d->SetEnabled(false);
    meddler->once = [&]
    {
        c->SetEnabled(false);
        d->SetEnabled(true);
        Destroy(e);
        first->AddComponent<Recorder>(j, "a2");
        last->AddComponent<Recorder>(j, "c2");
    };
    j.clear();
    w.Step(2, 0.001f);
    const std::vector<std::string> expected{
        // second frame: the walk has passed a, c is off before the walk reaches it,
        // d is back on in time, e is going, a2 and c2 have not started
        "a.Update", "c.OnDisable", "d.OnEnable", "a2.Awake", "a2.OnEnable", "c2.Awake", "c2.OnEnable",
        "d.Update", "a.LateUpdate", "d.LateUpdate", "e.OnDisable", "e.OnDestroy",
        // third frame: the newcomers start, then take their places beside their objects' others
        "a2.Start", "c2.Start", "a.Update", "a2.Update", "d.Update", "c2.Update", "a.LateUpdate",
        "a2.LateUpdate", "d.LateUpdate", "c2.LateUpdate"};
    EXPECT_EQ(j, expected);
}
