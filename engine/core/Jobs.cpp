/*
 * Runs queued jobs on worker threads and hands their results to the main thread. Two locks split
 * the state: m_mutex guards the job queue, running count and stop flag, m_mainMutex the posted
 * callbacks and the wake function. No function here holds both at once.
 */
#include "engine/core/Jobs.h"

namespace engine
{

Jobs::Jobs(unsigned threads)
{
    if (threads == 0) threads = 1;
    for (unsigned i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { WorkerLoop(); });
}

Jobs::~Jobs()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    for (auto& t : m_threads)
        t.join();
}

void Jobs::Enqueue(std::function<void()> job)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void Jobs::WorkerLoop()
{
    for (;;)
    {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            // Stop wins over queued work, so a worker leaves even if jobs remain.
            if (m_stop) return;
            job = std::move(m_queue.front());
            m_queue.pop_front();
            ++m_running;
        }
        // Runs unlocked. A result is posted in here, before m_running drops, so an idle pool has
        // already posted everything.
        job();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            --m_running;
        }
        m_idle.notify_all();
    }
}

void Jobs::PostToMain(std::function<void()> fn)
{
    std::lock_guard<std::mutex> lock(m_mainMutex);
    m_main.push_back(std::move(fn));
    // Called with m_mainMutex held: the wake function must not call back into PostToMain or
    // HasMainThreadWork.
    if (m_mainWake) m_mainWake();
}

bool Jobs::HasMainThreadWork()
{
    std::lock_guard<std::mutex> lock(m_mainMutex);
    return !m_main.empty();
}

void Jobs::SetMainThreadWake(std::function<void()> wake)
{
    std::lock_guard<std::mutex> lock(m_mainMutex);
    m_mainWake = std::move(wake);
}

size_t Jobs::DrainMainThread()
{
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(m_mainMutex);
        // Swapping lets callbacks post again without deadlock; what they post waits for the next
        // drain.
        batch.swap(m_main);
    }
    for (auto& fn : batch)
        fn();
    return batch.size();
}

bool Jobs::Busy()
{
    {
        // Check the pool first: in the reverse order a result posted between the two checks could
        // be missed.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_queue.empty() || m_running != 0) return true;
    }
    return HasMainThreadWork();
}

void Jobs::WaitIdle()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [this] { return m_queue.empty() && m_running == 0; });
}

} // namespace engine
