#pragma once
// UISimpleDamageText: a general floating damage label. "-N" for a value of 0 or
// more, "+N" for a healing (negative) value; with colours on, red, green or white.
// After `delay` it moves by `moveUpOffset` over `time`, then fades over
// `fadeOutTime` and removes itself.
#include "engine/core/Component.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/TextLayout.h"

#include <string>

namespace lexiclaw
{

class UISimpleDamageText : public engine::Component, public engine::Drawable
{
  public:
    enum class Alignment
    {
        Left = 0,
        Right = 1,
        Center = 2,
    };

    // The simple label's fields.
    float fontSize = 10.f;
    engine::Color textColor = engine::Color::White();
    std::string text;
    engine::Vec2 position; ///< screen position, y from the top

    float time = 1.f;
    float fadeOutTime = 1.f;
    float delay = 0.f;
    engine::Vec2 moveUpOffset{0.f, 40.f};
    float scaleUp = 1.f;
    int damage = 0;
    bool isSetTween = false;
    bool showColors = false;
    Alignment alignment = Alignment::Center;
    engine::Vec2 anchor{0.5f, 0.f};
    engine::Vec2 pivot{0.5f, 0.f};

    void Init(float newDelay, int newValue, Alignment newAlignment, bool newShowColors);
    void UpdateText();
    void SetAlignment(Alignment align);
    void SetText(const std::string& newText);
    void OnUpdateDamageValue(int value);
    void OnUpdateFadeValue(float alpha);
    void OnUpdateSizeValue(int size) { fontSize = float(size); }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void Draw(engine::Renderer& renderer) override;

  private:
    engine::Color ValueColor() const;
    engine::TextLayout m_layout;
};

} // namespace lexiclaw
