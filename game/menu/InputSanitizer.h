#pragma once
// Player names. A new player gets a random cat name (CatNames); a name the player
// types is tested against a blocked-word list downloaded from our web service
// before it becomes the nickname opponents see. A refused name stays on this
// device only.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "game/profile/CatNames.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace engine
{
class Random;
namespace ui
{
class TextField;
}
} // namespace engine

namespace lexiclaw
{

class MainMenuManager;

class InputSanitizer : public engine::Component
{
  public:
    /// Shared by every name field for the whole run; absent until downloaded.
    static std::unique_ptr<std::unordered_set<std::string>>& naughtyList();
    static int& shortestString();
    static bool HasList() { return naughtyList() != nullptr; }
    /// Replaces the shared list (a download's body, one entry per line feed).
    static void SetListFromBody(const std::string& body);
    /// Forgets the list (tests; a new run).
    static void ResetShared();

    /// The web host of the blocked-word list (a setting: the stored preference
    /// "WebHost", else this default); the list is "/blacklist" under it.
    static constexpr const char* kWebHostPref = "WebHost";
    static constexpr const char* kDefaultWebHost = "http://127.0.0.1:8080";
    static std::string BlockListUrl();
    static constexpr float kDownloadTimeout = 5.f;

    bool CheckSubstrings = true;
    engine::Ref<engine::ui::TextField> inputField;

    void Awake() override;
    void OnEnable() override;
    void Start() override;

    bool CheckAcceptable(const std::string& val) const;
    void CheckInput(const std::string& val);
    void GenerateNewName();

    /// True while a download is on its way (one at a time for all fields).
    static bool& downloading();

  private:
    void StartDownload();
    MainMenuManager* m_mainMenu = nullptr;
    uint32_t m_endEditId = 0;
};

} // namespace lexiclaw
