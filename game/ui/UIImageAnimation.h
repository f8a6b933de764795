#pragma once
// Plays a short looping picture sequence (a customization preview) on the UI image
// of its object, at about 12 pictures a second. On a slow device it plays slower
// rather than skipping pictures.
#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"

#include <span>
#include <string>
#include <vector>

namespace lexiclaw
{

class UIImageAnimation : public engine::Component
{
  public:
    static constexpr float frameRate = 0.0833f; ///< seconds per picture

    /// Sprite names (data/art/ without ".svg").
    std::vector<std::string> images;
    engine::Ref<engine::ui::Image> imageComp;
    int currFrame = 0;
    float lastFrameChange = 0.f;

    void Awake() override;
    void Update() override;

    /// Starts the sequence `sprite` from its first picture. An empty sequence
    /// switches the component off and keeps the previous one (and its picture).
    void SetImage(std::span<const std::string> sprite);

  private:
    void Show(int frame);
};

} // namespace lexiclaw
