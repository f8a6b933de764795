/*
 * Builds a letter tile as a small tree of UI elements and restyles it later through the references
 * kept at build time. Create makes every part once, with the selection indicator and buff effects
 * switched off, so later calls only toggle or recolour them. Most setters look their element up
 * again and skip it if it is gone. Position and the high-contrast outline are stored as state
 * first, then written to the elements by ApplyPlacement and LateUpdate.
 */
#include "game/word/LetterUI.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/word/TileBuffEffect.h"
#include "game/word/TileBuffs.h"

#include <algorithm>
#include <cmath>

namespace lexiclaw
{

using engine::Color;
using engine::GameObject;
using engine::Vec2;
namespace ui = engine::ui;

namespace
{
const Color kScoreColor = Color::FromHex("#FFF4DE");
const Color kRaisedScoreColor = Color::FromHex("#FFC93C");
const Color kLoweredScoreColor = Color::FromHex("#FF8A8E");

GameObject* Child(GameObject& parent, const char* name)
{
    return parent.scene().CreateObject(name, &parent.transform());
}

// A negative inset makes the image overhang its parent: -50 on a 300-unit tile gives a 400-unit
// image.
ui::Image* StretchedImage(GameObject& parent, const char* name, const char* sprite, float inset, bool raycast)
{
    GameObject* go = Child(parent, name);
    ui::RectOf(*go).Stretch(inset, inset, inset, inset);
    auto* img = go->AddComponent<ui::Image>();
    img->sprite = sprite;
    img->raycastTarget = raycast;
    return img;
}
} // namespace

LetterUI* LetterUI::Create(engine::Transform* parent)
{
    GameObject* root = parent->gameObject().scene().CreateObject("LetterUI", parent);
    ui::RectOf(*root).SetFixed({0.5f, 0.5f}, {kTileSize, kTileSize});
    auto* tile = root->AddComponent<LetterUI>();
    auto* buffs = root->AddComponent<TileBuffs>();
    // The tile and its TileBuffs refer to each other, so both components must exist before either
    // link is set.
    tile->tileBuffs = engine::Ref<TileBuffs>(buffs);
    buffs->letterOwner = engine::Ref<LetterUI>(tile);

    // Of the images built here, only the background is a raycast target; the others pass false so
    // that they don't take its hits.
    tile->letterBG = StretchedImage(*root, "letterBG", "wheel/tile-bg-1", 0.f, true);
    ui::Image* indicator = StretchedImage(*root, "selectedIndicator", "wheel/tile-selected", 0.f, false);
    indicator->gameObject().SetActive(false);
    tile->selectedIndicator = indicator;

    GameObject* letterGo = Child(*root, "letterText");
    ui::RectOf(*letterGo).Stretch(6.f, 34.f, 6.f, 6.f);
    auto* letterText = letterGo->AddComponent<ui::Text>();
    letterText->SetFontSize(250.f);
    letterText->SetBold(true);
    letterText->SetAlign(engine::TextAlign::Center);
    letterText->wrap = false;
    letterText->color = Color::Black();
    tile->letterText = letterText;

    ui::Image* scoreUp = StretchedImage(*root, "fx_scoreup", "wheel/fx-scoreup", -50.f, false);
    scoreUp->gameObject().AddComponent<TileBuffEffect>(TileBuffType::ScoreUp);
    scoreUp->gameObject().SetActive(false);

    GameObject* badge = Child(*root, "scoreBadge");
    ui::RectOf(*badge).SetFixed({1.f, 0.f}, {140.f, 140.f}, {-18.f, 20.f});
    auto* badgeImage = badge->AddComponent<ui::Image>();
    badgeImage->sprite = "wheel/score-badge";
    badgeImage->raycastTarget = false;
    GameObject* scoreGo = Child(*badge, "letterScore");
    ui::RectOf(*scoreGo).Stretch(0.f, 4.f, 0.f, 0.f);
    auto* score = scoreGo->AddComponent<ui::Text>();
    score->SetFontSize(92.f);
    score->SetBold(true);
    score->SetAlign(engine::TextAlign::Center);
    score->wrap = false;
    score->color = kScoreColor;
    tile->letterScore = score;

    ui::Image* frozen = StretchedImage(*root, "fx_frozen", "wheel/fx-frozen", -14.f, false);
    frozen->gameObject().AddComponent<TileBuffEffect>(TileBuffType::Frozen);
    frozen->gameObject().SetActive(false);

    GameObject* container = Child(*root, "buffs");
    ui::RectOf(*container).Stretch();
    buffs->buffsContainer = engine::Ref<GameObject>(container);
    // Both effect objects are inactive by now, so they are handed over explicitly, frozen after
    // score-up.
    buffs->buffEffects = {engine::Ref<TileBuffEffect>(scoreUp->gameObject().GetComponent<TileBuffEffect>()),
                          engine::Ref<TileBuffEffect>(frozen->gameObject().GetComponent<TileBuffEffect>())};
    return tile;
}

float LetterUI::scale() const
{
    return transform().localScale().x;
}

// Both axes get the same value; scale() relies on that, as it reads back x alone.
void LetterUI::SetScale(float s)
{
    transform().SetLocalScale({s, s});
}

void LetterUI::SetLetter(const std::string& text)
{
    letter = text;
    if (auto* t = letterText.Get()) t->SetText(text);
}

// The colour is chosen against baseScore at the time of the call, so set baseScore first: while it
// is still 0, a shown 3 counts as raised.
void LetterUI::SetShownScore(int score)
{
    if (auto* t = letterScore.Get())
    {
        t->SetText(std::to_string(score));
        // A raised score glows sunflower, a lowered one berry, so a buff reads at a glance.
        t->color = score > baseScore   ? kRaisedScoreColor
                   : score < baseScore ? kLoweredScoreColor
                                       : kScoreColor;
    }
}

void LetterUI::SetLetterColor(Color c)
{
    if (auto* t = letterText.Get()) t->color = c;
}

void LetterUI::SetIndicatorColor(Color c)
{
    if (auto* i = selectedIndicator.Get()) i->color = c;
}

void LetterUI::SetIndicatorShown(bool shown)
{
    if (auto* i = selectedIndicator.Get())
        if (i->gameObject().activeSelf() != shown) i->gameObject().SetActive(shown);
}

// Also false when the indicator element no longer exists.
bool LetterUI::indicatorShown() const
{
    auto* i = selectedIndicator.Get();
    return i && i->gameObject().activeSelf();
}

void LetterUI::SetBackground(const std::string& sprite, Color tint)
{
    if (auto* bg = letterBG.Get())
    {
        bg->sprite = sprite;
        bg->color = tint;
    }
}

void LetterUI::SetHighContrast(bool on, const std::string& sprite)
{
    m_highContrast = on;
    ui::Image* bg = letterBG.Get();
    if (!bg) return;
    bg->sprite = on ? std::string() : sprite;
    bg->color = on ? Color::FromHex("#15161A") : Color::White();
    bg->outlineColor = Color::FromHex("#FFFFFF");
    // LateUpdate returns early in the normal look, so the outline and corners left by the
    // high-contrast look have to be cleared here.
    if (!on) bg->cornerRadius = bg->outlineWidth = 0.f;
    // Sizes the outline at once instead of leaving it until the next frame step.
    LateUpdate();
}

void LetterUI::LateUpdate()
{
    if (!m_highContrast) return;
    ui::Image* bg = letterBG.Get();
    if (!bg) return;
    // lossyScale includes the scale of the parents, and abs keeps the size positive if one of them
    // mirrors the tile. At an overall scale of 0.5 this gives 150, so a radius of 33 and an
    // outline of 10.5.
    const float drawn = kTileSize * std::abs(bg->transform().lossyScale().x);
    bg->cornerRadius = drawn * 0.22f;
    // The floor of 4 takes over once the tile is drawn smaller than about 57 units.
    bg->outlineWidth = std::max(4.f, drawn * 0.07f);
}

void LetterUI::ApplyPlacement(float wheelDegrees)
{
    // Turns a copy, so m_localPosition stays unturned and repeated calls don't add up. For
    // example, (100, 0) at 90 degrees lands at (0, 100).
    Vec2 p = m_localPosition;
    if (wheelDegrees != 0.f)
    {
        float a = wheelDegrees * engine::math::kDeg2Rad;
        float c = std::cos(a), s = std::sin(a);
        p = {p.x * c - p.y * s, p.x * s + p.y * c};
    }
    // SetLocalPosition shows no effect until this runs. Only the position changes, so the spin
    // doesn't tilt the letter.
    ui::RectOf(gameObject()).anchoredPosition = p;
}

} // namespace lexiclaw
