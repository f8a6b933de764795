#pragma once
// The message of the day: a titled rich text with at most one link, from the
// remote settings ("motd"). Shown once per message version; the menu decides when.
#include "engine/core/Component.h"
#include "engine/ui/Text.h"

#include <string>

namespace lexiclaw
{

/// The "motd" JSON, read by member name.
struct MOTDJsonObject
{
    /// Shown only while the profile's MOTD_Version is below it.
    int ver = 0;
    std::string title;
    /// Rich text; every "<1>" becomes the link.
    std::string body;
    std::string linktext;
    /// The address the link opens.
    std::string link;
};

class MOTDPanel : public engine::Component
{
  public:
    engine::Ref<engine::ui::Text> titleText;
    engine::Ref<engine::ui::Text> contentText;

    /// Makes the panel visible with the message's title and body.
    void Show(const MOTDJsonObject& json);

    /// `body` with every "<1>" replaced by a blue rich-text link to `link` reading
    /// `linktext`. A link target that could break out of the link tag (it holds
    /// '<', '>', a quote or white space) is not made into a link: the text alone
    /// stands in its place.
    static std::string BodyWithLink(const MOTDJsonObject& json);
};

} // namespace lexiclaw
