#pragma once
// Timed step sequences as C++20 coroutines.
//
//   engine::Routine Blink(Image* img) {
//       for (int i = 0; i < 3; ++i) { img->SetVisible(false); co_await Wait(0.2f); ... }
//   }
//   StartRoutine(Blink(img));            // from a component
//
// A routine runs on the main thread, is owned by the component that started it and
// ends when that component is disabled or destroyed. A routine may `co_await`
// another Routine, which then runs to its end before the caller goes on.
// Coroutine lambdas must not capture: pass what they need as parameters.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

namespace engine
{

class Routine
{
  public:
    struct promise_type
    {
        std::coroutine_handle<> continuation;
        Routine get_return_object()
        {
            return Routine{std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter
        {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept
            {
                auto c = h.promise().continuation;
                return c ? c : std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };

    Routine() = default;
    explicit Routine(std::coroutine_handle<promise_type> h) : m_handle(h) {}
    Routine(Routine&& o) noexcept : m_handle(std::exchange(o.m_handle, {})) {}
    Routine& operator=(Routine&& o) noexcept
    {
        if (this != &o)
        {
            if (m_handle) m_handle.destroy();
            m_handle = std::exchange(o.m_handle, {});
        }
        return *this;
    }
    ~Routine()
    {
        if (m_handle) m_handle.destroy();
    }

    bool Valid() const { return bool(m_handle); }
    bool Done() const { return !m_handle || m_handle.done(); }
    std::coroutine_handle<promise_type> Handle() const { return m_handle; }

    // Awaiting a routine runs it as a sub-sequence.
    bool await_ready() const noexcept { return !m_handle || m_handle.done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> caller) noexcept
    {
        m_handle.promise().continuation = caller;
        return m_handle;
    }
    void await_resume() noexcept {}

  private:
    std::coroutine_handle<promise_type> m_handle;
};

/// Identifies one started routine, for StopRoutine. 0 is "none".
using RoutineId = uint64_t;

namespace detail
{
enum class WaitKind
{
    None,
    Scaled,
    Realtime,
    Frame,
    PhysicsStep,
    Until
};
struct WaitRequest
{
    WaitKind kind = WaitKind::None;
    double wakeAt = 0;
    std::function<bool()> predicate;
};
/// Records the wait of the routine being resumed and the frame to resume.
void SuspendCurrent(std::coroutine_handle<> h, WaitRequest request);
} // namespace detail

struct WaitAwaiter
{
    detail::WaitRequest request;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) { detail::SuspendCurrent(h, std::move(request)); }
    void await_resume() const noexcept {}
};

/// Waits `seconds` of scaled game time (stops while the time scale is 0).
WaitAwaiter Wait(float seconds);
/// Waits `seconds` of real time, whatever the time scale.
WaitAwaiter WaitRealtime(float seconds);
/// Resumes in the next frame's sequence phase.
WaitAwaiter NextFrame();
/// Resumes right after the next fixed physics step.
WaitAwaiter NextPhysicsStep();
/// Resumes in the first frame in which `predicate` returns true (checked once a frame).
WaitAwaiter Until(std::function<bool()> predicate);

} // namespace engine
