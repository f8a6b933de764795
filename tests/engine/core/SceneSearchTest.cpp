// Searches by type answer from the scene's per-type registry; they must answer
// exactly as a walk over the scene would, through adds, destroys, deactivation and
// moves into the persistent scene.
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "tests/support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine;
using testing_support::HeadlessWorld;

namespace
{

struct Base : Component
{
};
struct DerivedA : Base
{
};
struct DerivedB : Base
{
};
struct Other : Component
{
};
// Component is not its first base, so a cast to it moves the pointer.
struct Labelled
{
    virtual ~Labelled() = default;
    int label = 7;
};
struct LabelledA : Labelled, DerivedA
{
};

// The answer of a plain walk: objects in scene order, then their components.
template <typename T> std::vector<T*> Walk(const Scene& s, bool includeInactive)
{
    std::vector<T*> out;
    for (auto& o : s.objects())
    {
        if (o->isDestroyPending() || (!includeInactive && !o->activeInHierarchy())) continue;
        for (T* t : o->GetComponents<T>())
            out.push_back(t);
    }
    return out;
}

template <typename T> void ExpectSameAsWalk(SceneManager& scenes, const char* what)
{
    for (bool inactive : {false, true})
    {
        std::vector<T*> walked;
        for (Scene* s : scenes.LoadedScenes())
            for (T* t : Walk<T>(*s, inactive))
                walked.push_back(t);
        EXPECT_EQ(scenes.FindObjectsOfType<T>(inactive), walked) << what << " inactive=" << inactive;
        EXPECT_EQ(scenes.FindObjectOfType<T>(inactive), walked.empty() ? nullptr : walked.front()) << what;
    }
}

} // namespace

TEST(SceneSearch, AnswersAsAWalkOverTheSceneThroughEveryChange)
{
    HeadlessWorld w;
    Random rng(5);
    std::vector<Ref<GameObject>> objects;
    for (int step = 0; step < 400; ++step)
    {
        const int op = rng.Range(0, 8);
        GameObject* target =
            objects.empty() ? nullptr : objects[size_t(rng.Range(0, int(objects.size())))].Get();
        switch (op)
        {
        case 0:
        case 1:
            objects.emplace_back(w.Create(std::to_string(step).insert(0, 1, 'o')));
            break;
        case 2: // components join older objects too, so lists are not only appended to
            if (target) target->AddComponent<DerivedA>();
            break;
        case 3:
            if (target)
                (rng.Range(0, 2) ? static_cast<Component*>(target->AddComponent<DerivedB>())
                                 : target->AddComponent<Other>());
            break;
        case 4:
            if (target) Destroy(target);
            break;
        case 5:
            if (target && !target->components().empty()) Destroy(target->components().front().get());
            break;
        case 6:
            if (target) target->SetActive(!target->activeSelf());
            break;
        case 7:
            if (target && !target->transform().parent()) DontDestroyOnLoad(target);
            break;
        }
        ExpectSameAsWalk<Base>(w.engine().scenes(), "Base, same frame");
        if (step % 7 == 0)
        {
            w.Step();
            ExpectSameAsWalk<Base>(w.engine().scenes(), "Base");
            ExpectSameAsWalk<DerivedB>(w.engine().scenes(), "DerivedB");
            ExpectSameAsWalk<Other>(w.engine().scenes(), "Other");
            ExpectSameAsWalk<Component>(w.engine().scenes(), "Component");
        }
        if (HasFailure()) return;
    }
}

TEST(SceneSearch, ATypeFirstSeenAfterItsQueryIsFound)
{
    HeadlessWorld w;
    EXPECT_EQ(w.engine().scenes().FindObjectOfType<Base>(), nullptr);
    GameObject* a = w.Create("a");
    auto* b = a->AddComponent<DerivedB>();
    EXPECT_EQ(w.engine().scenes().FindObjectOfType<Base>(), b);
    Destroy(b);
    w.Step();
    EXPECT_EQ(w.engine().scenes().FindObjectOfType<Base>(), nullptr);
    auto* again = w.Create("b")->AddComponent<DerivedB>(); // its list was empty when last asked
    EXPECT_EQ(w.engine().scenes().FindObjectOfType<Base>(), again);
}

// Lookups by type on an object remember, per kind of component, whether it is the
// type asked for; asked again and again, in any order, they must keep answering as
// the first time did, with the pointer to the right part of the component.
TEST(SceneSearch, ComponentLookupsByTypeAnswerAlikeEveryTime)
{
    HeadlessWorld w;
    GameObject* o = w.Create("o");
    auto* other = o->AddComponent<Other>();
    auto* labelled = o->AddComponent<LabelledA>();
    auto* b = o->AddComponent<DerivedB>();
    GameObject* child = w.Create("child");
    child->transform().SetParent(&o->transform(), false);
    auto* childA = child->AddComponent<DerivedA>();
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        EXPECT_EQ(o->GetComponent<Other>(), other);
        EXPECT_EQ(o->GetComponent<Base>(), static_cast<Base*>(labelled));
        EXPECT_EQ(o->GetComponent<DerivedA>(), static_cast<DerivedA*>(labelled));
        EXPECT_EQ(o->GetComponent<DerivedB>(), b);
        Labelled* side = o->GetComponent<Labelled>(); // a cast across, not down
        ASSERT_EQ(side, static_cast<Labelled*>(labelled));
        EXPECT_EQ(side->label, 7);
        EXPECT_EQ(o->GetComponents<Base>(), (std::vector<Base*>{labelled, b}));
        EXPECT_EQ(o->GetComponentsInChildren<DerivedA>(), (std::vector<DerivedA*>{labelled, childA}));
        EXPECT_EQ(child->GetComponent<Other>(), nullptr);
        EXPECT_EQ(child->GetComponent<Labelled>(), nullptr);
        EXPECT_EQ(child->GetComponentInParent<Other>(), other);
    }
}
