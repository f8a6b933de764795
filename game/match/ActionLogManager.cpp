/*
 * Appends each message to a capped list, colours its row by type, and removes the oldest row
 * together with its entry so the panel and the list stay in step.
 */
#include "game/match/ActionLogManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace lexiclaw
{

engine::Color ActionLogManager::ColorOf(ActionLogType type) const
{
    switch (type)
    {
    case ActionLogType::Attack:
        return logColor_Attack;
    case ActionLogType::Shield:
        return logColor_Shield;
    case ActionLogType::PlayerDamage:
        return logColor_Damage;
    case ActionLogType::Default:
        break;
    }
    return logColor_Default;
}

void ActionLogManager::SendMessageToActionLog(const std::string& text, ActionLogType type)
{
    // Room is made before the append: with a cap of 20, the 21st message drops the first. A cap of
    // zero or less turns trimming off.
    if (maxMessages > 0 && int(messageList.size()) >= maxMessages)
    {
        if (engine::GameObject* go = messageList.front().textObject.Get()) engine::Destroy(go);
        messageList.erase(messageList.begin());
    }
    Message m{text, type, {}};
    if (engine::GameObject* panel = chatPanel.Get(); panel && rowFactory)
        m.textObject = rowFactory(*panel, text, ColorOf(type));
    messageList.push_back(std::move(m));
    engine::Log::Info("[ActionLogManager.SendMessageToActionLog] {}", text);
}

} // namespace lexiclaw
