#pragma once
// TroopManager: the single holder of the character models and the character
// template; nothing in the match reads them. A second instance removes its own object.
#include "engine/core/Singleton.h"

#include <string>
#include <vector>

namespace lexiclaw
{

class TroopManager : public engine::Singleton<TroopManager>
{
  public:
    /// Art names of the character models.
    std::vector<std::string> characterTroopModels;
    std::string characterTemplate;

    void Awake() override;
};

} // namespace lexiclaw
