#pragma once
// Scenes are registered by name as builder functions (our scenes are assembled in
// code) and loaded singly (replacing every loaded scene but the persistent one) or
// additively. Loads happen at the end of a frame, never in the middle of a walk.
#include "engine/core/Event.h"
#include "engine/core/Scene.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine
{

enum class LoadSceneMode
{
    Single,
    Additive
};

/// Progress of a background scene load. `progress` runs 0..1; with
/// `allowSceneActivation` false it holds at 0.9 until it is set true.
struct AsyncOperation
{
    float progress = 0.f;
    bool isDone = false;
    bool allowSceneActivation = true;
};

class SceneManager
{
  public:
    using Builder = std::function<void(Scene&)>;

    SceneManager();
    ~SceneManager();

    void Register(const std::string& name, Builder builder);
    bool IsRegistered(const std::string& name) const { return m_builders.count(name) != 0; }
    const std::vector<std::string>& RegisteredNames() const { return m_order; }

    /// Loads at the end of this frame. Unknown names are logged and refused.
    bool LoadScene(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
    bool LoadScene(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
    /// Loads over a few frames, reporting progress; nullptr for an unknown name.
    std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name,
                                                   LoadSceneMode mode = LoadSceneMode::Single);
    void UnloadScene(const std::string& name);
    /// Holds every load of `name` (plain or background) until `ready()` answers true,
    /// asked once a frame; the frames go on meanwhile and a background load's
    /// progress stays below 0.9. For work a scene needs before it is built (the word
    /// lists) that runs off the main thread. Loads asked after a held one wait with it.
    void HoldLoadsUntil(const std::string& name, std::function<bool()> ready);

    /// The scene new objects go into; the most recently loaded one.
    Scene& ActiveScene();
    Scene* GetScene(const std::string& name) const;
    /// The scene that holds objects kept across loads.
    Scene& PersistentScene() { return *m_persistent; }
    /// Loaded scenes, persistent first.
    std::vector<Scene*> LoadedScenes() const;
    /// The same without making a list (the frame's walks and the searches run many
    /// times a frame): `LoadedScene(i)` for i below `LoadedSceneCount()`, persistent
    /// first. Scenes come and go only at the end of a frame.
    size_t LoadedSceneCount() const { return m_scenes.size() + 1; }
    Scene* LoadedScene(size_t i) const { return i == 0 ? m_persistent.get() : m_scenes[i - 1].get(); }

    template <typename T> T* FindObjectOfType(bool includeInactive = false) const
    {
        for (size_t i = 0; i < LoadedSceneCount(); ++i)
            if (T* t = LoadedScene(i)->FindObjectOfType<T>(includeInactive)) return t;
        return nullptr;
    }
    template <typename T> std::vector<T*> FindObjectsOfType(bool includeInactive = false) const
    {
        // Nearly always one scene holds them all: its list is the answer.
        std::vector<T*> out;
        for (size_t i = 0; i < LoadedSceneCount(); ++i)
        {
            std::vector<T*> found = LoadedScene(i)->FindObjectsOfType<T>(includeInactive);
            if (out.empty())
                out = std::move(found);
            else
                out.insert(out.end(), found.begin(), found.end());
        }
        return out;
    }
    GameObject* Find(std::string_view name) const;

    /// Fired after a scene has been built, with its load mode.
    Event<Scene&, LoadSceneMode> sceneLoaded;
    Event<const std::string&> sceneUnloaded;

    // Engine internals: end-of-frame work.
    void EndOfFrame();
    void DestroyEverything();
    void MarkPersistent(GameObject* root);

  private:
    struct Pending
    {
        std::string name;
        LoadSceneMode mode;
        std::shared_ptr<AsyncOperation> op;
        int framesWaited = 0;
    };
    void DoLoad(const std::string& name, LoadSceneMode mode);
    void MovePersistent();

    std::map<std::string, Builder> m_builders;
    std::vector<std::string> m_order;
    std::unique_ptr<Scene> m_persistent;
    std::vector<std::unique_ptr<Scene>> m_scenes;
    std::vector<Pending> m_pending;
    std::map<std::string, std::function<bool()>> m_holds;
    std::vector<Ref<GameObject>> m_toPersist;
};

} // namespace engine
