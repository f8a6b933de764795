/*
 * Numbers each object and empties its shared life record on destruction, which Refs then see.
 */
#include "engine/core/Object.h"

#include <atomic>

namespace engine
{

namespace
{
std::atomic<uint64_t> g_nextId{1};
}

Object::Object() : m_id(g_nextId++), m_life(std::make_shared<ObjectLife>())
{
    m_life->target = this;
}

Object::~Object()
{
    m_life->target = nullptr;
}

} // namespace engine
