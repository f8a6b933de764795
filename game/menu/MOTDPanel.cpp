/*
 * Fills the message-of-the-day panel, replacing the link marker in the body with rich text.
 */
#include "game/menu/MOTDPanel.h"

#include "engine/core/GameObject.h"

namespace lexiclaw
{

std::string MOTDPanel::BodyWithLink(const MOTDJsonObject& json)
{
    static const std::string kMarker = "<1>";
    // The message comes from outside; its target must stay one tag argument.
    const bool safeTarget =
        !json.link.empty() && json.link.find_first_of("<>\"' \t\r\n") == std::string::npos;
    const std::string link =
        safeTarget ? "<color=#0404F0><link=" + json.link + ">" + json.linktext + "</link></color>"
                   : json.linktext;
    std::string out;
    size_t from = 0;
    for (size_t at = json.body.find(kMarker); at != std::string::npos; at = json.body.find(kMarker, from))
    {
        out.append(json.body, from, at - from);
        out += link;
        // The search goes on behind the marker in the original body, so a "<1>" inside the link
        // text is not replaced again.
        from = at + kMarker.size();
    }
    out.append(json.body, from, std::string::npos);
    return out;
}

void MOTDPanel::Show(const MOTDJsonObject& json)
{
    gameObject().SetActive(true);
    if (engine::ui::Text* t = titleText.Get()) t->SetText(json.title);
    if (engine::ui::Text* t = contentText.Get()) t->SetText(BodyWithLink(json));
}

} // namespace lexiclaw
