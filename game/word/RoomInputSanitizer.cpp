/*
 * Filters typed characters down to upper-case letters. Awake hooks Validate into the text field on
 * the same object, and Validate classifies and converts one character at a time. ASCII is handled
 * by plain comparisons, other scripts through a private locale object.
 */
#include "game/word/RoomInputSanitizer.h"

#include "engine/core/GameObject.h"
#include "engine/ui/TextField.h"

#include <clocale>
#include <cwctype>
#include <locale.h>

namespace lexiclaw
{

namespace
{

// Letters of every script, not only ASCII: the C.UTF-8 character classes, read
// without touching the process-wide locale.
locale_t Utf8Ctype()
{
    // Created once on first use and kept for the life of the process. It is null if neither locale
    // exists; then non-ASCII characters are refused and ASCII letters still work.
    static locale_t loc = []
    {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
        if (!l) l = newlocale(LC_CTYPE_MASK, "en_US.UTF-8", nullptr);
        return l;
    }();
    return loc;
}

bool IsLetter(char32_t c)
{
    if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z')) return true;
    if (c < 0x80) return false;
    locale_t l = Utf8Ctype();
    return l && iswalpha_l(static_cast<wint_t>(c), l);
}

char32_t ToUpper(char32_t c)
{
    if (c >= U'a' && c <= U'z') return c - U'a' + U'A';
    if (c < 0x80) return c;
    locale_t l = Utf8Ctype();
    return l ? static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), l)) : c;
}

} // namespace

char32_t RoomInputSanitizer::Validate(const std::u32string&, int& pos, char32_t ch)
{
    if (!IsLetter(ch)) return 0;
    // Moves only for an accepted letter; 0 tells the field to drop the character.
    ++pos;
    return ToUpper(ch);
}

void RoomInputSanitizer::Awake()
{
    if (auto* field = gameObject().GetComponent<engine::ui::TextField>())
        field->validator = [](const std::u32string& text, int caret, char32_t c)
        {
            // Validate needs an int it can change, so it gets a copy; the advance is not handed
            // back to the field.
            int pos = caret;
            return Validate(text, pos, c);
        };
}

} // namespace lexiclaw
