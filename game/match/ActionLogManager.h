#pragma once
// ActionLogManager: a short scrolling log of match events ("Player 1 created.",
// "ENEMY died!"), at most 20 rows, each coloured by its kind. Every line also goes
// to the debug log. One per match scene; rows are made through `rowFactory` when the
// match screen gives a panel. Main thread only.
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Singleton.h"

#include <functional>
#include <string>
#include <vector>

namespace engine
{
class GameObject;
}

namespace lexiclaw
{

enum class ActionLogType
{
    Default = 0,
    Attack = 1,
    Shield = 2,
    PlayerDamage = 3,
};

class ActionLogManager : public engine::Singleton<ActionLogManager>
{
  public:
    struct Message
    {
        std::string text;
        ActionLogType type = ActionLogType::Default;
        engine::Ref<engine::GameObject> textObject;
    };

    int maxMessages = 20;
    engine::Ref<engine::GameObject> chatPanel;
    std::function<engine::GameObject*(engine::GameObject& panel, const std::string& text,
                                      engine::Color color)>
        rowFactory;
    engine::Color logColor_Default{0.95f, 0.95f, 0.95f, 1.f};
    engine::Color logColor_Attack{1.f, 1.f, 1.f, 1.f};
    engine::Color logColor_Shield{0.2f, 0.8f, 1.f, 1.f};
    engine::Color logColor_Damage{0.9f, 0.1f, 0.1f, 1.f};
    std::vector<Message> messageList;

    void SendMessageToActionLog(const std::string& text, ActionLogType type);
    engine::Color ColorOf(ActionLogType type) const;
};

} // namespace lexiclaw
