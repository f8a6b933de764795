#pragma once
// A two-label line of the statistics screen: the statistic's name and its value.
#include "engine/core/Component.h"
#include "engine/ui/Text.h"

#include <string>

namespace lexiclaw
{

class StatLineScript : public engine::Component
{
  public:
    engine::Ref<engine::ui::Text> statText;
    engine::Ref<engine::ui::Text> valueText;

    /// Clears the template's placeholder texts, unless a value was already set.
    void Start() override;
    void SetStatAndValue(const std::string& sStat, const std::string& sValue);

  private:
    bool m_set = false;
};

} // namespace lexiclaw
