#pragma once
// The loading overlay shown while a scene loads in the background: a fill bar and
// a percentage over a dimmed screen, faded in and out. One for the whole run of
// the app: a later one (brought by a newly loaded scene) removes itself.
#include "engine/core/SceneManager.h"
#include "engine/core/Singleton.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"

#include <memory>

namespace lexiclaw
{

class LoadingScreen : public engine::Singleton<LoadingScreen>
{
  public:
    std::shared_ptr<engine::AsyncOperation> currentLoadingOperation;
    bool isLoading = false;
    /// Filled 0 to 1 with the progress.
    engine::Ref<engine::ui::Image> fillBar;
    /// The overlay, faded through its CanvasGroup.
    engine::Ref<engine::GameObject> loadingObject;
    /// Optional "NN%" text.
    engine::Ref<engine::ui::Text> percentLoadedText;
    /// Optional; turns while the overlay is up.
    engine::Ref<engine::ui::Image> spinner;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    /// Shows the overlay and follows `load` until it is done, then hides.
    void Show(std::shared_ptr<engine::AsyncOperation> load);
    void Hide();
    /// Fill to `progress` (0..1); the text shows it as a whole percentage, rounded up.
    void SetProgress(float progress);
    /// The overlay's alpha.
    void OnUpdateValue(float value);

    /// The percentage text for a progress: "0%" .. "100%", any progress above 0 at least "1%".
    static std::string PercentText(float progress);

  private:
    engine::ui::CanvasGroup* Group();
    engine::Routine DeactivateLater();
    engine::RoutineId m_hideRoutine = 0;
    bool m_duplicate = false;
};

/// Builds the loading overlay (its own canvas over everything) in `scene`, hidden.
LoadingScreen* CreateLoadingScreen(engine::Scene& scene);

} // namespace lexiclaw
