#pragma once
// One pool of background threads for slow work (building the dictionary, say).
// Work runs on a worker; its result comes back through a queue that the engine
// drains on the main thread at the start of every frame.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace engine
{

class Jobs
{
  public:
    explicit Jobs(unsigned threads);
    ~Jobs(); // waits for running work; results not yet delivered are dropped

    /// Runs `work` on a worker, then `done(result)` on the main thread.
    template <typename R> void Run(std::function<R()> work, std::function<void(R)> done)
    {
        Enqueue(
            [this, work = std::move(work), done = std::move(done)]() mutable
            {
                auto result = std::make_shared<R>(work());
                PostToMain(
                    [done = std::move(done), result]() mutable
                    {
                        if (done) done(std::move(*result));
                    });
            });
    }
    void Run(std::function<void()> work, std::function<void()> done = {})
    {
        Enqueue(
            [this, work = std::move(work), done = std::move(done)]() mutable
            {
                work();
                if (done) PostToMain(std::move(done));
            });
    }
    /// Thread-safe: queues `fn` for the main thread.
    void PostToMain(std::function<void()> fn);
    /// Main thread: runs what the workers have posted. Returns how many ran.
    size_t DrainMainThread();
    /// True when something posted waits for DrainMainThread.
    bool HasMainThreadWork();
    /// `wake` runs on the posting thread after each PostToMain, so a frame loop that
    /// sleeps until it is needed hears of results at once. Empty: no call.
    void SetMainThreadWake(std::function<void()> wake);
    /// Blocks until no work is queued or running (tests).
    void WaitIdle();
    /// True while work is queued or running, or its result waits for the main thread.
    bool Busy();
    unsigned threadCount() const { return unsigned(m_threads.size()); }

  private:
    void Enqueue(std::function<void()> job);
    void WorkerLoop();
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_queue;
    unsigned m_running = 0;
    bool m_stop = false;
    std::mutex m_mainMutex;
    std::vector<std::function<void()>> m_main;
    std::function<void()> m_mainWake; ///< guarded by m_mainMutex
};

} // namespace engine
