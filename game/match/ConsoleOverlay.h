#pragma once
// The developer console over the match screen (GameUIManager::ToggleConsole): a
// text block refreshed a few times a second with the live match state - lanes,
// every troop group with its health and travel, both houses' health, the room's
// properties and the last RPCs this device sent. Main thread only.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

#include <deque>
#include <string>

namespace engine::ui
{
class Text;
}

namespace lexiclaw
{

class ConsoleOverlay : public engine::Component
{
  public:
    static constexpr size_t kRecentRpcs = 8;
    float refreshSeconds = 0.25f;
    engine::Ref<engine::ui::Text> text;
    std::deque<std::string> recentRpcs;

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;
    void Update() override;

    /// The console's text for the current match state.
    std::string Describe() const;
    void NoteRpc(const std::string& name);

  private:
    float m_nextRefresh = 0.f;
    bool m_tapped = false;
};

} // namespace lexiclaw
