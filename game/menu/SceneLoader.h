#pragma once
// A plain loading screen that loads a scene by number: when enabled it shows
// "Loading..." (the text pulsing), waits a second, then loads scene `scene` in
// the background with `loadingBar` following the progress.
#include "engine/core/Component.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace lexiclaw
{

class SceneLoader : public engine::Component
{
  public:
    bool loadScene = false;
    int scene = 0;
    engine::Ref<engine::ui::Text> loadingText;
    engine::Ref<engine::ui::Slider> loadingBar;

    void OnEnable() override;
    void Update() override;

  private:
    engine::Routine LoadNewScene();
};

} // namespace lexiclaw
