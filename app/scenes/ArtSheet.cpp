// "art-sheet": every piece of the game's art on one page, with the palette, the
// font's sizes and styles, a line, a particle burst and the image fills — the
// quick way to see the art direction and to spot a broken file (magenta checker).
#include "app/AppScenes.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/gfx/LineRenderer.h"
#include "engine/gfx/ParticleSystem.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/SpriteRenderer.h"

#include <string>
#include <vector>

namespace
{

using engine::Color;
using engine::Vec2;

// A single component that paints the whole sheet by hand in one Draw call, in coordinates centred
// on the panel. Registering on enable puts it in the renderer's list, and Draw then lays
// everything out from top to bottom. Text goes through Label, which takes its layouts from a small
// pool that LateUpdate rewinds. BuildArtSheet adds the line and the particles as separate objects,
// because they are components with drawing of their own.
class ArtSheet : public engine::Component, public engine::Drawable
{
  public:
    void OnEnable() override
    {
        // The layer is set before registering, so the sheet enters the drawing list with its final
        // layer; the trail and sparks use the same one.
        sortingLayer = engine::kUiLayer;
        RegisterDrawable();
    }
    // Pairs with OnEnable, so a disabled sheet is no longer drawn.
    void OnDisable() override { UnregisterDrawable(); }

    void Draw(engine::Renderer& r) override
    {
        const Color ink = Color::FromHex("#3B2314"), cream = Color::FromHex("#FFF4DE");
        // Drawn first because everything after it lies on top. The rectangle is a corner plus a
        // size: x runs from -520 to 520 and y from -940 to 940, which puts the origin in the
        // middle.
        r.DrawSpriteSliced("ui/panel", {{-520, -940, 1040, 1880}, 60.f});
        Label(r, "<b>Lexiclaw</b> art sheet", 64, {0, 880}, ink);

        // Letter tiles.
        const char* tiles[] = {"ui/tile", "ui/tile-selected", "ui/tile-frozen", "ui/tile-boosted"};
        // Paired with the tiles by index, so both arrays need an entry for each pass of the loop.
        const char* letters[] = {"L", "E", "X", "I"};
        for (int i = 0; i < 4; ++i)
        {
            // The centres are 220 apart: -330, -110, 110 and 330, leaving 60 between tiles 160
            // wide.
            Vec2 at{-330.f + 220.f * float(i), 720};
            r.DrawSprite(tiles[i], at, {160, 160});
            Label(r, std::string("<b>") + letters[i] + "</b>", 96, at + Vec2{0, 6}, ink);
        }

        // Buttons in their four looks, drawn nine-sliced at a width of our choosing.
        const char* looks[] = {"normal", "hover", "pressed", "disabled"};
        for (int i = 0; i < 4; ++i)
        {
            // Two columns and two rows: i = 2 (pressed) lands at -250, 360. The rectangle wants a
            // corner, hence half of 440 by 130 taken off the centre.
            float x = i % 2 == 0 ? -250.f : 250.f, y = i < 2 ? 520.f : 360.f;
            r.DrawSpriteSliced(std::string("ui/button-") + looks[i], {{x - 220, y - 65, 440, 130}, 40.f});
            // The pressed label sits 8 lower than the others (y - 2 against y + 6), so it follows
            // the button down. The disabled look takes dark ink in place of cream.
            Label(r, std::string("<b>") + looks[i] + "</b>", 52, {x, y + (i == 2 ? -2.f : 6.f)},
                  i == 3 ? ink : cream);
        }
        r.DrawSpriteSliced("ui/button-secondary", {{-470, 170, 440, 110}, 36.f});
        Label(r, "<b>secondary</b>", 46, {-250, 230}, ink);
        r.DrawSpriteSliced("ui/button-danger", {{30, 170, 440, 110}, 36.f});
        Label(r, "<b>danger</b>", 46, {250, 230}, cream);

        // Slider, toggle, text field.
        r.DrawSprite("ui/slider-track", {-120, 80}, {640, 64});
        engine::SpriteDraw fill;
        fill.center = {-120, 80};
        fill.size = {640, 64};
        // 0.62 is the share of the bar that is filled. The handle below repeats the number, so
        // change both together.
        fill.fill = {engine::FillMode::Horizontal, 0.62f, 0, true};
        r.DrawSprite("ui/slider-fill", fill);
        // The track's left edge is -120 - 320 = -440, and 62 % of its 640 width is 396.8, which
        // puts the handle at x = -43.2, on the end of the fill.
        r.DrawSprite("ui/slider-handle", {-120 - 320 + 640 * 0.62f, 84}, {110, 110});
        r.DrawSprite("ui/toggle-on", {330, 110}, {170, 94});
        r.DrawSprite("ui/toggle-off", {330, 10}, {170, 94});
        r.DrawSprite("ui/text-field", {-120, -40}, {640, 110});
        // The pivot 0, 0.5 makes x the left end of the text: -400 is 40 inside the field's left
        // edge at -440.
        Label(r, "Whiskers", 52, {-400, -34}, ink, {0.f, 0.5f});

        // Icons, with the "off" slash over a copy of each.
        const char* icons[] = {"icons/music",    "icons/sound", "icons/vibration", "icons/back",
                               "icons/settings", "icons/pause", "icons/star",      "icons/heart"};
        // Eight icons 120 apart span -420 to 420, symmetric about the middle.
        for (int i = 0; i < 8; ++i)
            r.DrawSprite(icons[i], {-420.f + 120.f * float(i), -180}, {100, 100});
        for (int i = 0; i < 3; ++i)
        {
            Vec2 at{-420.f + 120.f * float(i), -300};
            // The icon is dimmed to 55 % first and the slash drawn at full strength over it; the
            // other order would hide part of the slash.
            r.DrawSprite(icons[i], at, {100, 100}, Color{1, 1, 1, 0.55f});
            r.DrawSprite("icons/off-slash", at, {100, 100});
        }
        // These two carry on the 120 spacing of the slashed icons, whose last one is at -180.
        r.DrawSprite("ui/close", {-60, -300}, {100, 100});
        r.DrawSprite("ui/spinner", {60, -300}, {100, 100});

        // Radial and vertical fills.
        for (int i = 0; i < 3; ++i)
        {
            engine::SpriteDraw d;
            d.center = {200.f + 110.f * float(i), -300};
            d.size = {100, 100};
            // The three stars are filled to 0.25, 0.55 and 0.85, so an error in the sweep shows at
            // more than one angle.
            d.fill = {engine::FillMode::Radial360, 0.25f + 0.3f * float(i), 0, true};
            r.DrawSprite("icons/star", d);
        }

        // Dialog, page and loading bar thumbnails.
        r.DrawSpriteSliced("ui/dialog", {{-480, -740, 360, 320}, 70.f});
        // The dialog's top edge is at -740 + 320 = -420, so a header 96 tall centred on -440
        // straddles it.
        r.DrawSprite("ui/dialog-header", {-300, -440}, {330, 96});
        Label(r, "<b>Dialog</b>", 44, {-300, -436}, cream);
        r.DrawSprite("ui/page", {-20, -580}, {160, 284});
        r.DrawSprite("ui/loading-overlay", {170, -580}, {160, 284});
        r.DrawSprite("ui/loading-bar-frame", {170, -600}, {140, 20});

        // The splash placeholders.
        r.DrawSprite("splash/cat", {390, -520}, {200, 220});
        r.DrawSprite("splash/house", {390, -740}, {170, 170});

        // The palette.
        const char* swatches[] = {"#3B2314", "#6B4A33", "#4A2E23", "#FFF4DE", "#F7E3C0",
                                  "#E8C999", "#FF8A3D", "#C2541F", "#FFC93C", "#E5484D",
                                  "#58B368", "#5BB6E8", "#2E7BB0", "#7A4E9C"};
        // The count must match the array. The last swatch starts at -490 + 70 * 13 = 420 and ends
        // at 480, still inside the panel's edge at 520.
        for (int i = 0; i < 14; ++i)
            r.DrawRect({-490.f + 70.f * float(i), -900, 60, 60},
                       engine::RectStyle{Color::FromHex(swatches[i]), 14.f, 5.f, ink});

        // Rich text.
        Label(r,
              "Tap <link=rules><color=#2E7BB0><u>the rules</u></color></link> or <b>play</b> "
              "<size=+14>now</size>!",
              40, {120, -410}, ink);
    }

  private:
    // Sets text, size and colour on every call, so a reused layout carries nothing over from its
    // last label. The default pivot centres the text on the given point.
    void Label(engine::Renderer& r, const std::string& text, float size, Vec2 at, Color color,
               Vec2 pivot = {0.5f, 0.5f})
    {
        // The slot is the running count modulo 16. As the calls come in the same order each frame,
        // a label gets the same layout back as long as m_next is rewound between draws.
        engine::TextLayout& l = m_labels[m_next++ % kLabels];
        l.SetText(text);
        l.SetSize(size);
        l.SetColor(color);
        r.DrawText(l, at, pivot);
    }
    // One Draw makes 14 Label calls, which leaves two slots spare. A seventeenth would wrap round
    // to slot 0 and overwrite the title's layout within the same pass, so raise this when adding
    // many labels.
    static constexpr size_t kLabels = 16;
    engine::TextLayout m_labels[kLabels];
    size_t m_next = 0;

  public:
    // Rewinds the pool for the next draw, so the title takes slot 0 again.
    void LateUpdate() override { m_next = 0; }
};

void BuildArtSheet(engine::Scene& scene)
{
    scene.CreateObject("art sheet")->AddComponent<ArtSheet>();

    auto* trail = scene.CreateObject("trail")->AddComponent<engine::LineRenderer>();
    trail->points = {{-470, -840}, {-300, -780}, {-120, -850}, {60, -790}};
    trail->width = 14.f;
    trail->color = Color::FromHex("#FF8A3D");
    trail->sortingLayer = engine::kUiLayer;
    // Order 1 on the shared layer, below the 2 of the sparks.
    trail->sortingOrder = 1;

    engine::GameObject* sparks = scene.CreateObject("sparks");
    sparks->transform().SetPosition({390, -380});
    auto* ps = sparks->AddComponent<engine::ParticleSystem>();
    // A fixed seed repeats the same random sequence, so stills of the sheet can be compared from
    // run to run.
    ps->Seed(7);
    ps->burstCount = 40;
    // Keeps the effect going after the burst of 40 has died, which takes at most 1.2 seconds.
    ps->rateOverTime = 20.f;
    ps->speedMin = 60.f;
    ps->speedMax = 220.f;
    ps->lifetimeMin = 0.6f;
    ps->lifetimeMax = 1.2f;
    ps->startSize = 26.f;
    ps->endSize = 6.f;
    ps->startColor = Color::FromHex("#FFC93C");
    // The last two digits are the alpha: a particle turns red and fades to nothing over its life.
    ps->endColor = Color::FromHex("#E5484D00");
    ps->sortingLayer = engine::kUiLayer;
    ps->sortingOrder = 2;
}

} // namespace

// The name is what --scene looks up, and the description is what the program lists beside it when
// given an unknown name.
LEXICLAW_APP_SCENE("art-sheet", "every piece of art, the palette and the font", BuildArtSheet);
