/*
 * Holds the loaded scenes and applies scene loads at the end of a frame. LoadScene and
 * LoadSceneAsync only check the name and queue a request; EndOfFrame first moves persistent
 * objects and flushes destroyed ones, then works through the queue, and DoLoad runs the registered
 * builder. Persistent objects live in a scene of their own outside m_scenes, which is how they
 * survive a Single load.
 */
#include "engine/core/SceneManager.h"

#include "engine/core/Log.h"

#include <algorithm>

namespace engine
{

namespace
{
constexpr const char* kPersistentSceneName = "DontDestroyOnLoad";
constexpr const char* kStartSceneName = "Untitled";
// A background load reports progress over a few frames so a loading bar can move.
constexpr int kAsyncFrames = 3;
} // namespace

SceneManager::SceneManager() : m_persistent(std::make_unique<Scene>(kPersistentSceneName))
{
    m_scenes.push_back(std::make_unique<Scene>(kStartSceneName));
}

SceneManager::~SceneManager()
{
    DestroyEverything();
}

void SceneManager::DestroyEverything()
{
    // Newest scene first and the persistent one last, so OnDestroy in a normal scene can still
    // find persistent objects.
    for (auto it = m_scenes.rbegin(); it != m_scenes.rend(); ++it)
        (*it)->DestroyAll(false);
    m_scenes.clear();
    if (m_persistent) m_persistent->DestroyAll(false);
}

void SceneManager::Register(const std::string& name, Builder builder)
{
    // The place in m_order is the build index. Registering a name again swaps the builder and
    // keeps the index.
    if (!m_builders.count(name)) m_order.push_back(name);
    m_builders[name] = std::move(builder);
}

bool SceneManager::LoadScene(const std::string& name, LoadSceneMode mode)
{
    if (!IsRegistered(name))
    {
        Log::Error("[SceneManager.LoadScene] unknown scene '{}'", name);
        return false;
    }
    // With a null op the progress steps in EndOfFrame do not apply, so the load happens at the
    // next end of frame unless it is held.
    m_pending.push_back({name, mode, nullptr, kAsyncFrames});
    return true;
}

bool SceneManager::LoadScene(int buildIndex, LoadSceneMode mode)
{
    if (buildIndex < 0 || size_t(buildIndex) >= m_order.size())
    {
        Log::Error("[SceneManager.LoadScene] no scene with index {}", buildIndex);
        return false;
    }
    return LoadScene(m_order[size_t(buildIndex)], mode);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name, LoadSceneMode mode)
{
    if (!IsRegistered(name))
    {
        Log::Error("[SceneManager.LoadSceneAsync] unknown scene '{}'", name);
        return nullptr;
    }
    auto op = std::make_shared<AsyncOperation>();
    m_pending.push_back({name, mode, op, 0});
    return op;
}

void SceneManager::HoldLoadsUntil(const std::string& name, std::function<bool()> ready)
{
    // One condition per name, the latest replacing the last. An empty function holds nothing.
    m_holds[name] = std::move(ready);
}

void SceneManager::UnloadScene(const std::string& name)
{
    for (auto it = m_scenes.begin(); it != m_scenes.end(); ++it)
        if ((*it)->name() == name)
        {
            auto scene = std::move(*it);
            m_scenes.erase(it);
            // Marked objects must leave before DestroyAll, or they would be destroyed with the
            // scene.
            MovePersistent();
            scene->DestroyAll(false);
            sceneUnloaded.Invoke(name);
            return;
        }
}

Scene& SceneManager::ActiveScene()
{
    // The active scene is the one added last. A start scene is made when none is left, so the
    // reference is always valid.
    if (m_scenes.empty()) m_scenes.push_back(std::make_unique<Scene>(kStartSceneName));
    return *m_scenes.back();
}

Scene* SceneManager::GetScene(const std::string& name) const
{
    if (name == kPersistentSceneName) return m_persistent.get();
    for (auto& s : m_scenes)
        if (s->name() == name) return s.get();
    return nullptr;
}

std::vector<Scene*> SceneManager::LoadedScenes() const
{
    std::vector<Scene*> out;
    out.reserve(m_scenes.size() + 1);
    // The persistent scene comes first, so Find prefers its objects when names repeat.
    out.push_back(m_persistent.get());
    for (auto& s : m_scenes)
        out.push_back(s.get());
    return out;
}

GameObject* SceneManager::Find(std::string_view name) const
{
    for (Scene* s : LoadedScenes())
        if (GameObject* o = s->Find(name)) return o;
    return nullptr;
}

void SceneManager::MarkPersistent(GameObject* root)
{
    root->m_persistent = true;
    // The move waits for MovePersistent, and the object may be destroyed before then, so that
    // method checks the Ref again.
    if (&root->scene() != m_persistent.get()) m_toPersist.push_back(Ref<GameObject>(root));
}

void SceneManager::MovePersistent()
{
    auto moving = std::move(m_toPersist);
    m_toPersist.clear();
    for (auto& ref : moving)
    {
        GameObject* o = ref.Get();
        if (!o || o->isDestroyPending() || &o->scene() == m_persistent.get()) continue;
        // Move the object and its whole subtree.
        std::vector<GameObject*> subtree{o};
        // The list grows while it is read, level by level. Parents come before their children, so
        // Adopt gives them the lower order numbers.
        for (size_t i = 0; i < subtree.size(); ++i)
            for (Transform* ch : subtree[i]->transform().children())
                subtree.push_back(&ch->gameObject());
        for (GameObject* g : subtree)
        {
            Scene& from = g->scene();
            if (auto owned = from.Release(g)) m_persistent->Adopt(std::move(owned));
        }
    }
}

void SceneManager::EndOfFrame()
{
    MovePersistent();
    m_persistent->FlushDestroyed();
    for (size_t i = 0; i < m_scenes.size(); ++i)
        m_scenes[i]->FlushDestroyed();

    if (m_pending.empty()) return;
    // Taken out first, because callbacks in DoLoad may queue further loads; those wait for the
    // next end of frame.
    auto pending = std::move(m_pending);
    m_pending.clear();
    bool held = false;
    for (auto& p : pending)
    {
        // One held load also holds those queued behind it, which keeps their order. A load that is
        // merely counting frames lets later ones pass.
        if (!held)
            if (auto hold = m_holds.find(p.name); hold != m_holds.end() && hold->second && !hold->second())
                held = true;
        if (held)
        {
            if (p.op && p.framesWaited < kAsyncFrames)
            {
                ++p.framesWaited;
                // The larger divisor keeps a held load short of 0.9: it shows 0.225, 0.45 and
                // 0.675, then stays there.
                p.op->progress = 0.9f * float(p.framesWaited) / float(kAsyncFrames + 1);
            }
            m_pending.push_back(std::move(p));
            continue;
        }
        if (p.op && p.framesWaited < kAsyncFrames)
        {
            ++p.framesWaited;
            // Gives 0.3, 0.6 and 0.9 over three ends of frame; the load itself can run on the
            // fourth.
            p.op->progress = 0.9f * float(p.framesWaited) / float(kAsyncFrames);
            m_pending.push_back(std::move(p));
            continue;
        }
        if (p.op && !p.op->allowSceneActivation)
        {
            // Stays queued at 0.9 until allowSceneActivation is set.
            p.op->progress = 0.9f;
            m_pending.push_back(std::move(p));
            continue;
        }
        DoLoad(p.name, p.mode);
        if (p.op)
        {
            // Set after DoLoad, so whoever sees isDone finds the scene built and sceneLoaded
            // already invoked.
            p.op->progress = 1.f;
            p.op->isDone = true;
        }
    }
}

void SceneManager::DoLoad(const std::string& name, LoadSceneMode mode)
{
    if (mode == LoadSceneMode::Single)
    {
        MovePersistent();
        // The local keeps the old scenes alive until their names have been passed to
        // sceneUnloaded, while m_scenes is already empty for the callbacks.
        auto old = std::move(m_scenes);
        m_scenes.clear();
        for (auto it = old.rbegin(); it != old.rend(); ++it)
        {
            (*it)->DestroyAll(false);
            sceneUnloaded.Invoke((*it)->name());
        }
    }
    // Added before the builder runs, so ActiveScene gives this scene during the build.
    m_scenes.push_back(std::make_unique<Scene>(name));
    Scene& scene = *m_scenes.back();
    Log::Info("[SceneManager.Load] building scene '{}'", name);
    m_builders[name](scene);
    // Objects the builder marked persistent move out before sceneLoaded listeners run.
    MovePersistent();
    sceneLoaded.Invoke(scene, mode);
}

} // namespace engine
