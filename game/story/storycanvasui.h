#pragma once
// The story canvas that holds the comic during a story level and shows its pause
// and quit buttons.
#include "engine/core/Object.h"
#include "engine/core/Singleton.h"

#include <string>

namespace engine
{
class GameObject;
class Scene;
class Transform;
} // namespace engine

namespace lexiclaw
{
class GameManager;
struct MatchLaunch;
} // namespace lexiclaw

namespace lexiclaw::story
{
/// The story canvas sits over the match screen, so while a comic is up the match's
/// pause panel would open out of sight beneath it, stopping the game with no way
/// on. While a comic is on show the canvas therefore hosts the pause panel above the
/// comic whenever it is open (and gives it back when it closes), the Escape key
/// pauses and resumes the comic as it does a match, and the match's item grid (drawn
/// over all canvases) is kept out of the comic's way.
class storycanvasui : public engine::Singleton<storycanvasui>
{
  public:
    engine::Ref<engine::GameObject> storyPanelPauseButton;
    engine::Ref<engine::GameObject> storyPanelQuitButton;
    /// The comic on show (the match flow's story panels).
    engine::Ref<engine::GameObject> storyPanels;
    /// The match's pause panel, hosted here while it is open over a comic.
    engine::Ref<engine::GameObject> hostedPausePanel;

    void EnterStoryMode(bool state);
    /// The pause button and the Escape key over a comic: the match's pause toggle.
    void PauseToggle();

    void Update() override;
    void LateUpdate() override;

    /// Builds the comic `resource` ("Story/<name>") under the story canvas and enters
    /// story mode; false (and nothing shown) when the comic cannot be read.
    static bool ShowComic(const std::string& resource);
    /// Removes the comic on show, if any, and leaves story mode.
    static void RemoveComic();

  private:
    void HostPausePanel();
    engine::Ref<engine::GameObject> m_pausePanelHome;
    bool m_hidItemGrid = false;
};

/// The match scene's story canvas (above the match screen) with its pause and quit
/// buttons; `gm` then shows its level's comic on it.
storycanvasui* InstallStoryCanvas(engine::Scene& scene, GameManager& gm);

/// Turns the story comics of the next match on (or off): the match scene then builds
/// the story canvas with InstallStoryCanvas.
void UseStoryComics(MatchLaunch& launch, bool on = true);

} // namespace lexiclaw::story
