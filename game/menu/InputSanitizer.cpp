/*
 * Turns what a player types into the name shown to others. Enabling a name field downloads the
 * blocked-word list when there is none yet; the list, its shortest entry length and the busy flag
 * are static, so name fields share them. Finishing an edit leads through CheckInput to
 * CheckAcceptable, whose verdict decides whether the text becomes the nickname too or just the
 * local name. Until a list has arrived, typed names are refused as nicknames.
 */
#include "game/menu/InputSanitizer.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/Utf8.h"
#include "engine/ui/TextField.h"
#include "engine/web/WebRequest.h"
#include "game/analytics/QVAnalytics.h"
#include "game/menu/MainMenuManager.h"
#include "game/profile/PlayerLocalData.h"
#include "game/profile/SaveStore.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cwctype>
#include <locale.h>

namespace lexiclaw
{

namespace
{

// Culture-independent lower case, letter by letter.
std::u32string Lower(const std::string& utf8)
{
    // Created once and kept for the run. If the locale cannot be made, letters outside ASCII stay
    // as they are.
    static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    std::u32string s = engine::DecodeUtf8(utf8);
    for (char32_t& c : s)
    {
        if (c >= U'A' && c <= U'Z')
            c = c - U'A' + U'a';
        else if (c >= 0x80 && loc)
            c = static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), loc));
    }
    return s;
}

} // namespace

// ---- InputSanitizer --------------------------------------------------------------

std::unique_ptr<std::unordered_set<std::string>>& InputSanitizer::naughtyList()
{
    static std::unique_ptr<std::unordered_set<std::string>> list;
    return list;
}

int& InputSanitizer::shortestString()
{
    // Starting at 5 means that parts of a name shorter than five characters are not looked up
    // until the list brings a shorter entry.
    static int shortest = 5;
    return shortest;
}

bool& InputSanitizer::downloading()
{
    static bool busy = false;
    return busy;
}

// Entries are stored exactly as they arrive, while CheckAcceptable lowers the name before looking
// it up, so the list has to be in lower case to match. The text after the last line feed counts as
// an entry too.
void InputSanitizer::SetListFromBody(const std::string& body)
{
    auto set = std::make_unique<std::unordered_set<std::string>>();
    size_t start = 0;
    while (true)
    {
        const size_t nl = body.find('\n', start);
        set->insert(body.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    for (const std::string& entry : *set)
    {
        // An empty entry (a trailing line feed) would lower the bound to nothing
        // and match no name anyway, so it does not count.
        const int len = int(engine::DecodeUtf8(entry).size());
        // Length is counted in code points, as in CheckAcceptable. The bound just moves down:
        // entries of 7 and 4 characters turn 5 into 4, and a later list of longer words leaves it
        // at 4.
        if (len > 0 && len < shortestString()) shortestString() = len;
    }
    naughtyList() = std::move(set);
}

void InputSanitizer::ResetShared()
{
    naughtyList().reset();
    shortestString() = 5;
    downloading() = false;
}

std::string InputSanitizer::BlockListUrl()
{
    std::string host = kDefaultWebHost;
    if (engine::Engine* e = engine::Engine::Current())
        host = e->prefs().GetString(kWebHostPref, kDefaultWebHost);
    // Trailing slashes go, so a stored host that ends in one does not give a double slash before
    // the path.
    while (!host.empty() && host.back() == '/')
        host.pop_back();
    return host + "/blacklist";
}

void InputSanitizer::Awake()
{
    inputField = gameObject().GetComponent<engine::ui::TextField>();
}

void InputSanitizer::OnEnable()
{
    if (!HasList()) StartDownload();
}

void InputSanitizer::StartDownload()
{
    if (downloading()) return;
    downloading() = true;
    engine::Web::Get(
        BlockListUrl(), kDownloadTimeout,
        [](engine::WebResponse r)
        {
            // Cleared before the result is looked at, so that after a failure the next field to be
            // enabled can try again. The callback captures no component and still works if the
            // field that asked is gone.
            downloading() = false;
            if (!r.ok())
            {
                engine::Log::Warn(
                    "[InputSanitizer.Download] blocked words not downloaded: {}; names stay local",
                    r.error.empty() ? "HTTP " + std::to_string(r.status) : r.error);
                return;
            }
            SetListFromBody(r.body);
        });
}

void InputSanitizer::Start()
{
    engine::ui::TextField* field = inputField.Get();
    if (!field) return;
    engine::Ref<InputSanitizer> self(this);
    m_endEditId = field->onEndEdit.Add(
        [self](const std::string& text)
        {
            if (self) self->CheckInput(text);
        });
    PlayerLocalData* profile = PlayerLocalData::Instance();
    const std::string local = profile ? profile->LocalName() : std::string();
    // A generated name is just displayed here; this method does not store it in the profile.
    field->SetText(local.empty() ? GenerateCatName() : local);
}

bool InputSanitizer::CheckAcceptable(const std::string& val) const
{
    const std::u32string name = Lower(val);
    const auto& list = naughtyList();
    if (name.size() < 4 || !list) return false;
    if (list->count(engine::EncodeUtf8(name))) return false;
    if (!CheckSubstrings) return true;
    const int n = int(name.size());
    // Tries the parts of the name from long to short; the whole name was looked up above. With
    // "tomcat" and a bound of 5, the parts are "tomca" and "omcat". A name no longer than the
    // bound has no parts to try.
    for (int len = n - 1; len >= shortestString(); --len)
        for (int start = 0; start <= n - len; ++start)
            if (list->count(engine::EncodeUtf8(std::u32string_view(name).substr(size_t(start), size_t(len)))))
                return false;
    return true;
}

void InputSanitizer::CheckInput(const std::string& val)
{
    if (!m_mainMenu) m_mainMenu = MainMenuManager::Instance();
    if (!m_mainMenu)
    {
        engine::Log::Error("[InputSanitizer.CheckInput] main menu missing");
        return;
    }
    PlayerLocalData* profile = PlayerLocalData::Instance();
    const std::string text = inputField ? inputField->text() : val;
    // A cleared field is no name at all: the match would show a blank. The field
    // goes back to the name the player had.
    if (text.find_first_not_of(" \t") == std::string::npos)
    {
        if (inputField && profile) inputField->SetText(profile->LocalName());
        return;
    }
    const bool ok = CheckAcceptable(val);
    if (profile)
    {
        // The typed text is kept locally whatever the verdict. After a refusal the earlier
        // nickname stays in place, so others go on seeing that one.
        profile->SetLocalName(text);
        if (ok) profile->SetNickName(text);
    }
    QV::Analytics::AddEvent(QV::Analytics::EVENT::NAME_CHANGE, (ok ? "1." : "0.") + val);
    // Kept at once: the game does not save when it quits.
    if (SaveStore* store = SaveStore::Instance()) store->SaveAll(true);
}

void InputSanitizer::GenerateNewName()
{
    const std::string name = GenerateCatName();
    if (inputField) inputField->SetText(name);
    if (PlayerLocalData* profile = PlayerLocalData::Instance())
    {
        profile->SetNickName(name);
        profile->SetLocalName(name);
    }
    if (SaveStore* store = SaveStore::Instance()) store->SaveAll(true);
}

} // namespace lexiclaw
