#pragma once
// Single-instance managers. `T::Instance()` finds the one T in the loaded scenes on
// first access (inactive objects included) and remembers it while it lives.
// A persistent one also survives scene loads, and any later duplicate destroys
// itself in Awake before its OnEnable; such classes override AwakeSingleton().
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"

namespace engine
{

template <typename T> class Singleton : public Component
{
  public:
    /// The instance, or nullptr when none is loaded.
    static T* Instance()
    {
        Engine* e = Engine::Current();
        // Several engines may share a process (two devices in one test); a cached
        // instance only answers for the engine it was found in.
        if (T* t = Cache().Get(); t && CacheEngine() == e) return t;
        if (!e) return nullptr;
        T* found = e->scenes().template FindObjectOfType<T>(true);
        Cache() = Ref<T>(found);
        CacheEngine() = e;
        return found;
    }
    static bool HasInstance() { return Instance() != nullptr; }

  protected:
    static Ref<T>& Cache()
    {
        static Ref<T> ref;
        return ref;
    }
    static Engine*& CacheEngine()
    {
        static Engine* engine = nullptr;
        return engine;
    }
};

template <typename T> class PersistentSingleton : public Singleton<T>
{
  public:
    void Awake() final
    {
        T* self = static_cast<T*>(this);
        T* existing =
            Singleton<T>::CacheEngine() == Engine::Current() ? Singleton<T>::Cache().Get() : nullptr;
        if (existing && existing != self)
        {
            m_duplicate = true;
            this->SetEnabled(false);
            Destroy(&this->gameObject());
            return;
        }
        Singleton<T>::Cache() = Ref<T>(self);
        Singleton<T>::CacheEngine() = Engine::Current();
        Transform* root = &this->transform();
        while (root->parent())
            root = root->parent();
        DontDestroyOnLoad(&root->gameObject());
        AwakeSingleton();
    }
    bool isDuplicate() const { return m_duplicate; }

  protected:
    virtual void AwakeSingleton() {}

  private:
    bool m_duplicate = false;
};

} // namespace engine
