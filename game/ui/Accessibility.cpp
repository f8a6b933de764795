/*
 * Keeps the accessibility settings as an engine service and resizes texts to follow them. Set
 * stores new settings and fires changed; a GrowableText that has started listens for it and runs
 * Apply, which reads the settings back through Current. The JSON functions carry the settings to
 * and from saved data, and Sides picks the palette for the two players.
 */
#include "game/ui/Accessibility.h"

#include "engine/core/Engine.h"
#include "engine/core/Tween.h"

namespace lexiclaw
{

float AccessibilitySettings::TextScale() const
{
    switch (textSize)
    {
    case TextSize::Large:
        return 1.15f;
    case TextSize::Larger:
        return 1.3f;
    case TextSize::Normal:
        break;
    }
    return 1.f;
}

nlohmann::json AccessibilitySettings::ToJson() const
{
    // The text size is written as its enum number, so the values 0 to 2 are part of the saved
    // format; renumbering the enum would change what existing saves mean.
    return {{"colourBlindSides", colourBlindSides},
            {"textSize", int(textSize)},
            {"reducedMotion", reducedMotion},
            {"highContrastWheel", highContrastWheel}};
}

AccessibilitySettings AccessibilitySettings::FromJson(const nlohmann::json& j)
{
    AccessibilitySettings s;
    if (!j.is_object()) return s;
    const auto flag = [&j](const char* key, bool& out)
    {
        if (auto it = j.find(key); it != j.end() && it->is_boolean()) out = it->get<bool>();
    };
    flag("colourBlindSides", s.colourBlindSides);
    flag("reducedMotion", s.reducedMotion);
    flag("highContrastWheel", s.highContrastWheel);
    if (auto it = j.find("textSize"); it != j.end() && it->is_number_integer())
    {
        const int v = it->get<int>();
        // Tested before the cast, so a stored 7 or -1 leaves the size at normal instead of
        // producing a value outside the enum.
        if (v >= 0 && v <= int(TextSize::Larger)) s.textSize = TextSize(v);
    }
    return s;
}

Accessibility& Accessibility::Of(engine::Engine& engine)
{
    // Created on first use. The engine pointer is set here because Set needs it to reach the
    // tweens.
    if (Accessibility* a = engine.GetService<Accessibility>()) return *a;
    Accessibility& a = engine.SetService(std::make_shared<Accessibility>());
    a.m_engine = &engine;
    return a;
}

const AccessibilitySettings& Accessibility::Current()
{
    // Static, so the returned reference stays valid when there is no engine to hold the settings.
    static const AccessibilitySettings defaults;
    engine::Engine* e = engine::Engine::Current();
    return e ? Of(*e).settings() : defaults;
}

void Accessibility::Set(const AccessibilitySettings& s)
{
    // Written ahead of the equality test, so setting the same values again still brings the tween
    // switch into line, without firing the event.
    if (m_engine) m_engine->tweens().reducedMotion = s.reducedMotion;
    if (s == m_settings) return;
    // Stored before the event fires, because listeners read the new values through Current.
    m_settings = s;
    changed.Invoke();
}

SideColors Accessibility::Sides(const AccessibilitySettings& s)
{
    if (s.colourBlindSides) return {engine::Color::FromHex("#0B4F9C"), engine::Color::FromHex("#F5A623")};
    return {engine::Color::FromHex("#2E6FD8"), engine::Color::FromHex("#D83B2E")};
}

} // namespace lexiclaw

#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"

#include <algorithm>

namespace lexiclaw
{

void GrowableText::Start()
{
    Apply();
    // An id of 0 means not subscribed, so running Start again adds no second listener. The handler
    // holds a Ref because the service can outlive this text.
    if (engine::Engine* e = engine::Engine::Current(); e && m_changedId == 0)
    {
        const engine::Ref<GrowableText> self(this);
        m_changedId = Accessibility::Of(*e).changed.Add(
            [self]
            {
                if (GrowableText* t = self.Get()) t->Apply();
            });
    }
}

void GrowableText::OnEnable()
{
    Apply();
}

void GrowableText::OnDestroy()
{
    if (m_changedId == 0) return;
    // GetService, unlike Of, does not create the service, so teardown never builds a new one just
    // to unsubscribe.
    if (engine::Engine* e = engine::Engine::Current())
        if (auto* a = e->GetService<Accessibility>()) a->changed.Remove(m_changedId);
}

void GrowableText::LateUpdate()
{
    if (fitWidth <= 0.f) return;
    // Comparing with the text last fitted means the line is measured again only when its words
    // have changed.
    if (const auto* text = gameObject().GetComponent<engine::ui::Text>();
        text && text->text() != m_fittedText)
        Apply();
}

void GrowableText::Apply()
{
    auto* text = gameObject().GetComponent<engine::ui::Text>();
    if (!text) return;
    // The base is taken once, before scaling, and later calls start from it. Scaling the current
    // font instead would compound: 40 at 1.3 gives 52, and a second pass 67.6.
    if (baseSize <= 0.f) baseSize = text->fontSize();
    float size = baseSize * Accessibility::Current().TextScale();
    if (text->fontSize() != size) text->SetFontSize(size);
    if (fitWidth > 0.f)
    {
        m_fittedText = text->text();
        const float w = text->layout().blockSize().x;
        if (w > fitWidth && w > 0.f) text->SetFontSize(size * fitWidth / w);
    }
}

void MakeGrowable(engine::Component& text, float fitWidth)
{
    auto* g = text.gameObject().GetComponent<GrowableText>();
    if (!g) g = text.gameObject().AddComponent<GrowableText>();
    if (auto* t = text.gameObject().GetComponent<engine::ui::Text>(); t && g->baseSize <= 0.f)
        g->baseSize = t->fontSize();
    // Set before Apply, which reads it. Calling this again on the same text reuses the component
    // and its base size but replaces the limit, and the default of 0 turns fitting off.
    g->fitWidth = fitWidth;
    g->Apply();
}

} // namespace lexiclaw
