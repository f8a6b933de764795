#pragma once
// The match screen's word on an online connection in trouble: while the other
// device has dropped and the service keeps its seat, "Opponent reconnecting…"
// with the seconds it has left; while this device is getting its own connection
// back, "Reconnecting…". Hidden otherwise, offline included. It reads the Network
// each frame, so it also goes when the seat is given up and the match ends.
//
// Main thread only.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

#include <string>

namespace engine
{
class Transform;
namespace net
{
class Network;
}
namespace ui
{
class Text;
}
} // namespace engine

namespace lexiclaw
{

class ConnectionNotice : public engine::Component
{
  public:
    engine::Ref<engine::GameObject> panel;
    engine::Ref<engine::ui::Text> text;

    void LateUpdate() override;

    /// What the notice says for the network's state now; empty when it is hidden.
    static std::string TextFor(const engine::net::Network& network);
};

/// Adds the notice (hidden) under `root`, over the top of the board.
ConnectionNotice* BuildConnectionNotice(engine::Transform& root);

} // namespace lexiclaw
