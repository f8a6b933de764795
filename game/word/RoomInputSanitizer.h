#pragma once
// The room-code field of friend rooms takes letters only, shown in upper case.
#include "engine/core/Component.h"

#include <string>

namespace lexiclaw
{

class RoomInputSanitizer : public engine::Component
{
  public:
    /// A letter (any script) comes back in upper case and the caret advances; any
    /// other character is refused (0) and nothing changes.
    static char32_t Validate(const std::u32string& text, int& pos, char32_t ch);

    /// Installs the validator on the text field of this object.
    void Awake() override;
};

} // namespace lexiclaw
