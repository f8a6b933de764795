/*
 * Keeps one in-memory body and its hash in step with the save file, and gathers the sections that
 * fill it. A load goes through LoadSection, which turns to the file only when the memory copy
 * lacks the id. A save goes through SaveAll: it reads the file again, asks the live sections for
 * their content, adds stored sections without an owner, and hands the text to Write, which swaps
 * files by renaming. ReadFile first repairs a swap that was cut short. Start and WatchScreens
 * subscribe to the events that trigger saves, and LateUpdate shows queued notices to the player.
 */
#include "game/profile/SaveStore.h"

#include "engine/core/FileUtil.h"
#include "engine/core/Log.h"
#include "game/profile/PlayerLocalData.h"
#include "game/ui/DialogPanel.h"

#include <algorithm>

namespace lexiclaw
{

namespace fs = std::filesystem;

namespace
{

bool Exists(const fs::path& p)
{
    std::error_code ec;
    return fs::exists(p, ec);
}

// A file that is not there is no error for fs::remove, so callers may pass paths that do not
// exist; only a real failure is logged.
void Remove(const fs::path& p)
{
    std::error_code ec;
    fs::remove(p, ec);
    if (ec) engine::Log::Warn("[SaveStore.Remove] cannot delete {}: {}", p.string(), ec.message());
}

bool Rename(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec)
    {
        engine::Log::Error("[SaveStore.Rename] cannot rename {} to {}: {}", from.string(), to.string(),
                           ec.message());
        return false;
    }
    return true;
}

} // namespace

bool SaveStore::IsLive() const
{
    return !isDuplicate() && Instance() == this;
}

fs::path SaveStore::MainPath() const
{
    engine::Engine* e = engine::Engine::Current();
    return (e ? e->dataDir() : fs::path()) / kFileName;
}

void SaveStore::Register(SaveSection& section)
{
    if (!IsLive()) return;
    const std::string id = section.SaveId();
    for (const Entry& e : m_sections)
    {
        if (e.life.expired()) continue;
        // The same object and a second object with the same id are both refused. Expired entries
        // were skipped above, so a recreated component can take its id again.
        if (e.section == &section || e.id == id)
        {
            engine::Log::Warn("[SaveStore.Register] save section \"{}\" registered twice", id);
            return;
        }
    }
    std::erase_if(m_sections, [](const Entry& e) { return e.life.expired(); });
    m_sections.push_back({&section, section.LifeToken(), id});
    m_everRegistered = true;
}

void SaveStore::Unregister(SaveSection& section)
{
    if (!IsLive()) return;
    std::erase_if(m_sections, [&](const Entry& e) { return e.life.expired() || e.section == &section; });
}

bool SaveStore::IsRegistered(const SaveSection& section) const
{
    return std::any_of(m_sections.begin(), m_sections.end(),
                       [&](const Entry& e) { return !e.life.expired() && e.section == &section; });
}

// Tells how far Write got from the files it left behind: ".new" beside the main file means it
// stopped before the first rename, ".new" and ".old" without a main file means between the two
// renames, and ".old" beside the main file means after the second.
void SaveStore::RecoverInterruptedReplace()
{
    const fs::path main = MainPath(), neu = NewPath(), old = OldPath();
    // A crash while ".new" itself was being written leaves only its temporary.
    if (const fs::path tmp = neu.string() + ".tmp"; Exists(tmp)) Remove(tmp);
    const bool hasNew = Exists(neu), hasOld = Exists(old);
    if (!hasNew && !hasOld) return;
    if (hasNew && hasOld)
    {
        // The main file was moved aside and ".new" is complete: it is the newest.
        Remove(main);
        Remove(old);
        Rename(neu, main);
    }
    else if (Exists(main))
    {
        // ".new" may be unfinished, ".old" is superseded: the main file wins.
        Remove(hasNew ? neu : old);
    }
    else
    {
        Rename(hasNew ? neu : old, main);
    }
    engine::Log::Info("[SaveStore.Recover] repaired an interrupted save");
}

void SaveStore::Discard(const fs::path& file, const std::string& why)
{
    // Kept beside the save (one copy, the newest) so progress can be rescued by hand.
    engine::Log::Warn("[SaveStore.Read] discarding {} ({}); a copy stays as {}", file.filename().string(),
                      why, DiscardedPath().filename().string());
    if (!Rename(file, DiscardedPath())) Remove(file);
    m_discardNotice = true;
}

bool SaveStore::ReadFile(savefile::ReadResult& out)
{
    RecoverInterruptedReplace();
    const fs::path main = MainPath();
    if (!Exists(main)) return false;
    std::error_code ec;
    std::optional<std::string> text =
        fs::is_regular_file(main, ec) ? engine::ReadFile(main) : std::optional<std::string>();
    if (!text)
    {
        // There but not readable (access rights, a folder in its place): it may hold
        // the player's whole progress, so it is neither discarded nor written over.
        engine::Log::Error("[SaveStore.Read] cannot read {}; it is kept and nothing is saved over it",
                           main.string());
        m_unreadable = true;
        if (!std::exchange(m_unreadableTold, true)) m_notices.emplace_back(kUnreadableText);
        return false;
    }
    m_unreadable = false;
    out = savefile::Read(*text);
    switch (out.status)
    {
    case savefile::ReadStatus::Loaded:
        // Makes the next Write go ahead even when the hash is the same, so an old bare file gains
        // its header.
        m_fileLacksHeader = !out.hadHeader;
        return true;
    case savefile::ReadStatus::Nothing:
        return false;
    case savefile::ReadStatus::Discard:
        if (out.parseError) engine::Log::Error("[SaveStore.Read] Save file load error: {}", out.error);
        Discard(main, out.error);
        return false;
    }
    return false;
}

std::optional<SaveJson> SaveStore::LoadSection(const std::string& id)
{
    if (!IsLive()) return std::nullopt;
    if (m_body.is_object())
        if (auto it = m_body.find(id); it != m_body.end()) return *it;
    // A read replaces the whole body, not just this section, and a failed one empties body and
    // hash together. Absence is not remembered, so asking for a section the file lacks reads the
    // file each time.
    savefile::ReadResult r;
    if (ReadFile(r))
    {
        m_body = std::move(r.body);
        m_fileHash = r.hash;
    }
    else
    {
        m_body = SaveJson();
        m_fileHash = {};
    }
    if (m_body.is_object())
        if (auto it = m_body.find(id); it != m_body.end()) return *it;
    return std::nullopt;
}

bool SaveStore::Write(const std::string& json, bool force)
{
    const SaveHash h = savefile::Hash(json);
    if (!force && h == m_fileHash && !m_fileLacksHeader) return true;

    // Kept for fail(), which puts both back; otherwise a later save could take the unwritten text
    // for the stored one and skip it.
    const SaveJson previousBody = m_body;
    const SaveHash previousHash = m_fileHash;
    try
    {
        m_body = SaveJson::parse(json);
    }
    catch (const std::exception& e)
    {
        engine::Log::Error("[SaveStore.Write] refusing to write an unreadable body: {}", e.what());
        return false;
    }
    m_fileHash = h;

    auto fail = [&](const std::string& why)
    {
        engine::Log::Error("[SaveStore.Write] save not written: {}", why);
        m_lastWriteFailed = true;
        if (!std::exchange(m_unwritableTold, true)) m_notices.emplace_back(kUnwritableText);
        // The file on disk still holds the previous body; the next save tries again.
        m_body = previousBody;
        m_fileHash = previousHash;
        return false;
    };
    auto step = [&](ReplaceStep s) { return !replaceStepHook || replaceStepHook(s); };

    const fs::path main = MainPath(), neu = NewPath(), old = OldPath();
    std::string error;
    // The complete text lies in ".new" before the main file is touched, and ".old" is deleted only
    // after the new file is in place, so a whole copy exists at every step.
    if (!engine::WriteFileAtomic(neu, savefile::Compose(json, h), &error)) return fail(error);
    if (!step(ReplaceStep::NewWritten)) return false;
    if (Exists(main))
    {
        if (!Rename(main, old)) return fail("cannot move the previous save aside");
        if (!step(ReplaceStep::MainMovedToOld)) return false;
    }
    if (!Rename(neu, main)) return fail("cannot move the new save into place");
    if (!step(ReplaceStep::NewMovedToMain)) return false;
    if (Exists(old)) Remove(old);
    m_fileLacksHeader = false;
    m_lastWriteFailed = false;
    return true;
}

void SaveStore::SaveAll(bool uploadToCloud)
{
    if (!IsLive() || !m_everRegistered) return;
    // Saving a profile that was never loaded would write its defaults over the stored one.
    if (PlayerLocalData* profile = PlayerLocalData::Instance();
        profile && IsRegistered(*profile) && !profile->PlayerDataLoaded())
    {
        engine::Log::Warn("[SaveStore.SaveAll] save skipped: the profile has not been loaded yet");
        return;
    }

    // Remembered before ReadFile updates the flag, to notice when an unreadable file has become
    // readable.
    const bool wasUnreadable = m_unreadable;
    savefile::ReadResult r;
    // Read again before saving, so that sections carried over below come from the file as it is
    // now.
    if (ReadFile(r))
    {
        m_body = std::move(r.body);
        m_fileHash = r.hash;
    }
    if (m_unreadable)
    {
        engine::Log::Warn("[SaveStore.SaveAll] save skipped: {} cannot be read and is kept as it is",
                          MainPath().filename().string());
        return;
    }
    if (wasUnreadable)
    {
        // The stored progress can be read again: it wins over the defaults this run
        // started from.
        engine::Log::Info("[SaveStore.SaveAll] {} can be read again; loading it",
                          MainPath().filename().string());
        ReloadAll();
    }

    SaveJson map = SaveJson::object();
    // Live sections come first, in registration order, then the stored ones that none of them
    // wrote. With "a" registered and a stored body holding "a" and "b", "a" is asked for its
    // content anew and "b" is copied. Member order is part of the text, so a different
    // registration order changes the hash and causes a write.
    for (const Entry& e : m_sections)
    {
        if (e.life.expired()) continue;
        map[e.id] = e.section->Save();
    }
    if (m_body.is_object())
        for (auto it = m_body.begin(); it != m_body.end(); ++it)
            if (!map.contains(it.key())) map[it.key()] = it.value();

    const std::string json = savefile::WriteCompact(map);
    Write(json, false);

    if (uploadToCloud)
    {
        const SaveHash h = savefile::Hash(json);
        if (h != m_cloudHash)
        {
            // Set before the event, so a handler that calls SaveAll again with the same content
            // does not request a second upload.
            m_cloudHash = h;
            cloudUploadRequested.Invoke(map);
        }
    }
}

void SaveStore::ReloadAll()
{
    if (!IsLive()) return;
    // A section's LoadSave may register or unregister others; walk a snapshot.
    const std::vector<Entry> sections = m_sections;
    // The token is checked right before the call, as an earlier LoadSave may have destroyed a
    // later section of the snapshot.
    for (const Entry& e : sections)
        if (!e.life.expired()) e.section->LoadSave();
}

void SaveStore::DeleteSaveFile()
{
    if (!IsLive()) return;
    m_body = SaveJson();
    m_fileHash = {};
    m_fileLacksHeader = false;
    // The main file goes last: were it deleted first, a stop in between could leave ".old" or
    // ".new" alone, and RecoverInterruptedReplace would rename it back into a save. The discarded
    // copy is not touched.
    Remove(OldPath());
    Remove(NewPath());
    Remove(MainPath());
}

bool SaveStore::ApplyCloudSave(const std::string& text)
{
    if (!IsLive()) return false;
    savefile::ReadResult r = savefile::Read(text);
    if (r.status != savefile::ReadStatus::Loaded)
    {
        if (r.status == savefile::ReadStatus::Discard)
            engine::Log::Warn("[SaveStore.ApplyCloudSave] cloud copy ignored: {}", r.error);
        return false;
    }
    m_body = std::move(r.body);
    m_fileHash = r.hash;
    // Counts the copy as already uploaded, so a later save that gives the same text is not sent
    // back.
    m_cloudHash = r.hash;
    // Forced, because m_fileHash was just set to the incoming hash and Write could otherwise see
    // no change and skip the file. The sections reload afterwards from m_body, which already holds
    // the new content.
    Write(savefile::WriteCompact(m_body), true);
    ReloadAll();
    return true;
}

void SaveStore::Start()
{
    if (!IsLive()) return;
    engine::Engine* e = engine::Engine::Current();
    if (!e) return;
    m_sceneLoadedId = e->scenes().sceneLoaded.Add(
        [this](engine::Scene& scene, engine::LoadSceneMode)
        {
            WatchScreens();
            if (scene.name() == "MenuScene") SaveAll(true);
        });
    WatchScreens();
}

void SaveStore::WatchScreens()
{
    if (!IsLive()) return;
    engine::ui::ScreenManager* screens = engine::ui::ScreenManager::Instance();
    // The same manager keeps its one subscription, so repeated calls do not make one screen change
    // save twice.
    if (screens == m_screens.Get()) return;
    if (engine::ui::ScreenManager* old = m_screens.Get()) old->screenSwitched.Remove(m_screenSwitchedId);
    m_screens = engine::Ref<engine::ui::ScreenManager>(screens);
    m_screenSwitchedId = 0;
    if (!screens) return;
    m_screenSwitchedId = screens->screenSwitched.Add(
        [this](const std::string& from, const std::string&)
        {
            // However the player leaves (Back, Escape, another screen), what was
            // chosen there is kept.
            if (from == "avatar_select" || from == "settings_screen") SaveAll(true);
        });
}

// Shows one notice per call, and only while no other dialog is up; the rest stay queued, also
// while there is no dialog panel.
void SaveStore::LateUpdate()
{
    if (m_notices.empty() || !IsLive()) return;
    DialogPanel* dialog = DialogPanel::Instance();
    if (!dialog || dialog->isShown()) return;
    dialog->Show(kNoticeTitle, m_notices.front(), DialogButton("OK", {}), std::nullopt);
    m_notices.erase(m_notices.begin());
}

// Both handlers capture this, so they must be removed before the store is gone. A zero scene id
// means Start did not subscribe.
void SaveStore::OnDestroy()
{
    if (engine::ui::ScreenManager* screens = m_screens.Get())
        screens->screenSwitched.Remove(m_screenSwitchedId);
    m_screens.Reset();
    if (m_sceneLoadedId == 0) return;
    if (engine::Engine* e = engine::Engine::Current()) e->scenes().sceneLoaded.Remove(m_sceneLoadedId);
    m_sceneLoadedId = 0;
}

} // namespace lexiclaw
