#pragma once
// The app's single save file, "save.json" in the data directory, and the registry of
// components that own its sections. Survives scene changes.
//
// Writes replace the file through "save.json.new" and "save.json.old", so a crash at
// any moment leaves a whole file that the next read recovers. A damaged or
// foreign-version file is set aside as "save.json.discarded" (one copy, the newest)
// and the game starts from defaults.
//
// Threading: main thread only. Every operation does nothing on a duplicate instance.
#include "engine/core/Event.h"
#include "engine/core/Singleton.h"
#include "engine/ui/ScreenManager.h"
#include "game/profile/SaveFile.h"
#include "game/profile/SaveSection.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lexiclaw
{

class SaveStore : public engine::PersistentSingleton<SaveStore>
{
  public:
    static constexpr const char* kFileName = "save.json";

    /// Adds `section` at the end of the list; a second section with the same id is
    /// refused with a warning.
    void Register(SaveSection& section);
    void Unregister(SaveSection& section);
    bool IsRegistered(const SaveSection& section) const;

    /// The section's stored JSON object, or nullopt. Reads the file again when the
    /// in-memory copy lacks the section.
    std::optional<SaveJson> LoadSection(const std::string& id);
    std::optional<SaveJson> LoadSection(const SaveSection& section) { return LoadSection(section.SaveId()); }

    /// Writes every registered section (and carries over stored sections that no
    /// registered component owns). Writes nothing when the body is unchanged. With
    /// `uploadToCloud`, new content is handed to `cloudUploadRequested`.
    void SaveAll(bool uploadToCloud);
    /// LoadSave() on every registered section, in registration order.
    void ReloadAll();
    /// Forgets the in-memory copy and deletes the file and its temporaries. The
    /// cloud hash stays, so the same content is not uploaded again.
    void DeleteSaveFile();
    /// Takes a downloaded copy (header optional). If it reads, it becomes the file
    /// and every section reloads; otherwise nothing changes. Returns whether it read.
    bool ApplyCloudSave(const std::string& text);

    /// The hash of the last content handed to cloud save (zero before any).
    const SaveHash& CloudHash() const { return m_cloudHash; }
    /// The hash of the body last read or written (zero when none).
    const SaveHash& FileHash() const { return m_fileHash; }
    /// The in-memory copy of the body, or null JSON when none.
    const SaveJson& Body() const { return m_body; }

    std::filesystem::path MainPath() const;
    std::filesystem::path NewPath() const { return MainPath().string() + ".new"; }
    std::filesystem::path OldPath() const { return MainPath().string() + ".old"; }
    std::filesystem::path DiscardedPath() const { return MainPath().string() + ".discarded"; }

    /// True once after this run set a damaged save aside, so the player can be told
    /// (the next call returns false).
    bool TakeDiscardNotice() { return std::exchange(m_discardNotice, false); }

    static constexpr const char* kNoticeTitle = "Saved progress";
    static constexpr const char* kUnreadableText =
        "Your saved progress is there but could not be opened, so this game starts fresh. The save "
        "file is left untouched and nothing is saved over it until it can be read again.";
    static constexpr const char* kUnwritableText =
        "Your progress could not be saved: the game's data folder cannot be written to. The game "
        "keeps trying at every save.";
    /// True while the save file exists but cannot be read. Nothing is written
    /// then, so the player's stored progress is never replaced by defaults.
    bool saveUnreadable() const { return m_unreadable; }
    /// True when the last write of the file failed (it is tried again at every save).
    bool lastWriteFailed() const { return m_lastWriteFailed; }

    /// New content for the backend (cloud save subscribes; nothing is sent here).
    engine::Event<const SaveJson&> cloudUploadRequested;

    /// Steps of replacing the file, in order.
    enum class ReplaceStep
    {
        NewWritten,     ///< ".new" holds the new content
        MainMovedToOld, ///< the old main file is now ".old"
        NewMovedToMain, ///< the main file holds the new content; ".old" still there
    };
    /// For crash tests: called after each step; returning false stops the replace
    /// there, as a crash would.
    std::function<bool(ReplaceStep)> replaceStepHook;

    /// Saves (with upload) when the menu leaves the customization ("avatar_select")
    /// or settings ("settings_screen") screen. Watches the loaded scenes' screen manager; done at start and
    /// after every scene load, call again after creating a screen manager later.
    void WatchScreens();

    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

  private:
    struct Entry
    {
        SaveSection* section;
        std::weak_ptr<const int> life;
        std::string id;
    };
    bool IsLive() const;
    /// Recovers an interrupted replace, then reads the main file. True when a body
    /// was loaded into `out`.
    bool ReadFile(savefile::ReadResult& out);
    void RecoverInterruptedReplace();
    void Discard(const std::filesystem::path& file, const std::string& why);
    bool Write(const std::string& json, bool force);

    std::vector<Entry> m_sections;
    bool m_everRegistered = false;
    SaveJson m_body;
    SaveHash m_fileHash;
    SaveHash m_cloudHash;
    bool m_fileLacksHeader = false;
    bool m_discardNotice = false;
    bool m_unreadable = false;
    bool m_lastWriteFailed = false;
    // Told once per run each; shown by the dialog of whichever scene is up.
    bool m_unreadableTold = false;
    bool m_unwritableTold = false;
    std::vector<std::string> m_notices;
    engine::Event<engine::Scene&, engine::LoadSceneMode>::Id m_sceneLoadedId = 0;
    engine::Ref<engine::ui::ScreenManager> m_screens;
    uint32_t m_screenSwitchedId = 0;
};

} // namespace lexiclaw
