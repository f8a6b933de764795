#pragma once
// The base of everything a scene owns (game objects and components) and the weak
// handle `Ref<T>` that other objects keep instead of pointers.
#include <cstdint>
#include <memory>
#include <string>

namespace engine
{

class Object;

/// Shared between an object and every Ref to it; cleared when the object is
/// really destroyed (at the end of the frame in which Destroy was asked for).
struct ObjectLife
{
    Object* target = nullptr;
};

class Object
{
  public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    /// Unique within the process, never reused.
    uint64_t InstanceId() const { return m_id; }
    const std::shared_ptr<ObjectLife>& Life() const { return m_life; }

  private:
    uint64_t m_id;
    std::shared_ptr<ObjectLife> m_life;
};

/// A weak handle to a game object or component. It reads empty once its target is
/// destroyed, so a stale handle is a state to test for, not a crash. Main thread only.
template <typename T> class Ref
{
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target)
    {
        if (target) m_life = static_cast<const Object*>(target)->Life();
        m_ptr = target;
    }
    template <typename U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : Ref(other.Get()) {}

    /// The target, or nullptr once it has been destroyed.
    T* Get() const { return (m_life && m_life->target) ? m_ptr : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    bool operator==(const T* p) const { return Get() == p; }
    void Reset()
    {
        m_life.reset();
        m_ptr = nullptr;
    }

  private:
    std::shared_ptr<ObjectLife> m_life;
    T* m_ptr = nullptr;
};

} // namespace engine
