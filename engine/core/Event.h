#pragma once
// A multicast callback list. Listeners may add or remove listeners, including
// themselves, while the event is being invoked.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace engine
{

template <typename... Args> class Event
{
  public:
    using Handler = std::function<void(Args...)>;
    using Id = uint32_t;

    /// Returns an id for Remove.
    Id Add(Handler h)
    {
        m_handlers.push_back({++m_next, std::move(h)});
        return m_next;
    }
    void Remove(Id id)
    {
        for (auto& e : m_handlers)
            if (e.id == id) e.id = 0;
        if (m_depth == 0) Compact();
    }
    void Clear()
    {
        for (auto& e : m_handlers)
            e.id = 0;
        if (m_depth == 0) m_handlers.clear();
    }
    void Invoke(Args... args)
    {
        ++m_depth;
        for (size_t i = 0, n = m_handlers.size(); i < n; ++i)
        {
            if (m_handlers[i].id == 0) continue;
            Handler h = m_handlers[i].fn; // the list may grow during the call
            h(args...);
        }
        if (--m_depth == 0) Compact();
    }
    bool Empty() const { return m_handlers.empty(); }
    size_t Count() const
    {
        size_t c = 0;
        for (auto& e : m_handlers)
            c += e.id != 0;
        return c;
    }

  private:
    struct Entry
    {
        Id id;
        Handler fn;
    };
    void Compact()
    {
        std::erase_if(m_handlers, [](const Entry& e) { return e.id == 0; });
    }
    std::vector<Entry> m_handlers;
    Id m_next = 0;
    int m_depth = 0;
};

} // namespace engine
