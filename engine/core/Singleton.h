#pragma once
// Single-instance managers. `T::Instance()` finds the one T in the loaded scenes on
// first access (inactive objects included) and remembers it while it lives.
// A persistent one also survives scene loads, and any later duplicate destroys
// itself in Awake before its OnEnable; such classes override AwakeSingleton().
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"

#include <cstdint>

namespace engine
{

/// How many components have been attached to objects in this process so far; a
/// search that found nothing holds until it changes.
uint64_t ComponentsAttached();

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
        // "None" is remembered too, until a component is next attached anywhere:
        // code that works with or without a manager asks every frame, and each miss
        // would search every object of the scene again.
        const uint64_t attached = ComponentsAttached();
        if (MissEngine() == e && MissAt() == attached) return nullptr;
        T* found = e->scenes().template FindObjectOfType<T>(true);
        Cache() = Ref<T>(found);
        CacheEngine() = e;
        MissEngine() = found ? nullptr : e;
        MissAt() = attached;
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

  private:
    static Engine*& MissEngine()
    {
        static Engine* engine = nullptr;
        return engine;
    }
    static uint64_t& MissAt()
    {
        static uint64_t at = 0;
        return at;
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
