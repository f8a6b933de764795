/*
 * Fills the two labels of a statistics line; m_set records that real texts arrived, so a Start
 * that runs after SetStatAndValue leaves them alone.
 */
#include "game/profile/StatLineScript.h"

namespace lexiclaw
{

void StatLineScript::Start()
{
    if (m_set) return;
    if (engine::ui::Text* t = statText.Get()) t->SetText("");
    if (engine::ui::Text* t = valueText.Get()) t->SetText("");
}

void StatLineScript::SetStatAndValue(const std::string& sStat, const std::string& sValue)
{
    m_set = true;
    if (engine::ui::Text* t = statText.Get()) t->SetText(sStat);
    if (engine::ui::Text* t = valueText.Get()) t->SetText(sValue);
}

} // namespace lexiclaw
