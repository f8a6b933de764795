/*
 * Lays the letters of a deal out on a ring, animates their shuffles and turns a drag across them
 * into a word with two scores. The match controller's hooks lead to Setup, which rebuilds the
 * tiles from a pool, and to ResetAndShuffleTiles, which gives them spots. Pointer events and
 * Update both end in DragAtLocal, which grows or shortens selectedLetterUIs, and PointerUp reports
 * the word and empties that list. The fields state and isAnimatingLetters keep the two sides
 * apart: a scramble is refused during a selection, and a drag picks no tiles while the flag is
 * set.
 */
#include "game/word/LetterWheel.h"

#include "engine/audio/SoundManager.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "game/ui/Accessibility.h"
#include "game/word/GameController.h"
#include "game/word/LetterUI.h"
#include "game/word/LevelCatalogue.h"
#include "game/word/TileBuffs.h"

#include <algorithm>
#include <cmath>

namespace lexiclaw
{

using engine::Color;
using engine::Ref;
using engine::Vec2;
namespace ui = engine::ui;

// ---------------------------------------------------------------- placement

std::vector<Vec2> RingPositions(int n, float radius)
{
    std::vector<Vec2> spots;
    if (n <= 0) return spots;
    spots.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
    {
        // With n = 4 and radius 350 the angles are 0, 90, 180 and 270 degrees, giving (0, 350),
        // (-350, 0), (0, -350) and (350, 0): the first spot is at the top and the rest run
        // counter-clockwise.
        float a = 2.f * engine::math::kPi * float(i) / float(n);
        // "Up" turned counter-clockwise by a.
        spots.push_back({-std::sin(a) * radius, std::cos(a) * radius});
    }
    return spots;
}

std::vector<Vec2> PickRandomPositions(std::vector<Vec2> spots, Vec2 firstTileNow, engine::Random& random)
{
    int n = int(spots.size());
    if (n <= 1) return spots;
    for (int k = 0; k < 10 * n; ++k)
        std::swap(spots[size_t(random.Range(0, n))], spots[size_t(random.Range(0, n))]);
    // Comes after the mixing, since only then is the first tile's spot known. The index starts at
    // 1, so spot 0 is not swapped with itself.
    if (Vec2::Distance(spots[0], firstTileNow) < 1.f) std::swap(spots[0], spots[size_t(random.Range(1, n))]);
    return spots;
}

// ---------------------------------------------------------------- line

void UILineRenderer::DrawGraphic(engine::Renderer& renderer, const engine::Rect& worldRect, float alpha)
{
    if (points.size() < 2) return;
    engine::Rect local = rectTransform().rect();
    // Points are in the element's own units: a 700 unit element drawn 1400 wide gives a scale of
    // 2. A side without extent falls back to 1 instead of dividing by zero.
    Vec2 scale{local.w > 0.f ? worldRect.w / local.w : 1.f, local.h > 0.f ? worldRect.h / local.h : 1.f};
    Vec2 origin = worldRect.Center() - Vec2::Scale(local.Center(), scale);
    std::vector<Vec2> canvas;
    canvas.reserve(points.size());
    for (Vec2 p : points)
        canvas.push_back(origin + Vec2::Scale(p, scale));
    Color c = color.WithAlpha(color.a * alpha);
    float w = width * scale.x;
    renderer.DrawLine(canvas, w, c);
    for (Vec2 p : canvas)
        renderer.DrawCircle(p, w * 0.5f, c);
}

// ---------------------------------------------------------------- building

LetterWheel* LetterWheel::Create(engine::GameObject& go)
{
    ui::RectOf(go).SetFixed({0.5f, 0.5f}, {700.f, 700.f});
    engine::Scene& scene = go.scene();

    engine::GameObject* disc = scene.CreateObject("disc", &go.transform());
    ui::RectOf(*disc).Stretch(-120.f, -120.f, -120.f, -120.f);
    auto* discImage = disc->AddComponent<ui::Image>();
    discImage->sprite = "wheel/wheel-disc";

    engine::GameObject* line = scene.CreateObject("uiLine", &go.transform());
    ui::RectOf(*line).Stretch();
    auto* lineRenderer = line->AddComponent<UILineRenderer>();

    auto* wheel = go.AddComponent<LetterWheel>();
    wheel->uiLine = Ref<UILineRenderer>(lineRenderer);
    wheel->scaleInfos = {{3, 0.5f, 540.f}, {4, 0.5f, 580.f}, {5, 0.5f, 620.f}, {6, 0.5f, 660.f},
                         {7, 0.5f, 700.f}, {8, 0.5f, 720.f}, {9, 0.5f, 740.f}};
    wheel->tileSpriteBGs = {"wheel/tile-bg-1", "wheel/tile-bg-2", "wheel/tile-bg-3", "wheel/tile-bg-4"};
    wheel->Initialize();
    return wheel;
}

void LetterWheel::Awake()
{
    Initialize();
}

void LetterWheel::Initialize()
{
    // Read ahead of the early return, so every later call, such as the one in Setup, notes the
    // render mode anew. Without a canvas the earlier value stays.
    if (ui::Canvas* canvas = ui::RectOf(gameObject()).canvas())
        m_cameraCanvas = canvas->renderMode == ui::CanvasRenderMode::Camera;
    if (m_initialized) return;
    m_initialized = true;
    engine::Transform* container = transform().Find(kPoolContainerName);
    if (!container)
    {
        engine::GameObject* go = gameObject().scene().CreateObject(kPoolContainerName, &transform());
        ui::RectOf(*go).Stretch();
        container = &go->transform();
    }
    letterUIPool = ui::TemplatePool(container,
                                    [](engine::Transform* parent) -> engine::GameObject*
                                    { return &LetterUI::Create(parent)->gameObject(); });
    letterUIPool.Prewarm(3);
    letterUIs.clear();
    selectedLetterUIs.clear();
}

void LetterWheel::ConnectTo(GameController& controller)
{
    Ref<LetterWheel> self(this);
    Ref<GameController> gc(&controller);
    controller.hooks.setupWheel = [self, gc]
    {
        if (!self || !gc) return;
        self->Setup(gc->CurrentLevel());
    };
    controller.hooks.resetAndShuffleWheel = [self]
    {
        if (self) self->ResetAndShuffle();
    };
}

// Fetches the deal and runs the optional hooks around the rebuild. Without a controller the tile
// list is empty, and the rebuild still removes the old tiles.
void LetterWheel::Setup(const std::shared_ptr<ActiveLevel>& level)
{
    Color pack = Color::White();
    if (level && level->packInfo) pack = level->packInfo->color;
    std::vector<AlphabetScore> tiles;
    GameController* gc = GameController::Instance();
    if (gc)
        tiles = gc->GetLettersFromServer();
    else
        engine::Log::Warn("[LetterWheel.Setup] no match controller; the wheel stays empty");
    if (gc && gc->room().IsOffline() && setupHooks.dealReceived) setupHooks.dealReceived(tiles);
    if (setupHooks.clearUsedWords) setupHooks.clearUsedWords();
    Setup(tiles, pack);
    // Replaces the count of built tiles that the inner Setup has just stored, so this must come
    // after it. GetSelectedWordScore compares the selection with this number to grant the
    // all-letters bonus.
    if (gc) m_totalNumTiles = gc->m_totalNumTiles;
    if (setupHooks.moveOntoRemainingLanes)
    {
        if (isActiveAndEnabled())
            Invoke(setupHooks.moveOntoRemainingLanes, 0.25f);
        else
            setupHooks.moveOntoRemainingLanes();
    }
    if (setupHooks.recomputePowerupLanes) setupHooks.recomputePowerupLanes();
}

// Returns the old tiles to the pool, sizes the wheel for the new count and dresses one pooled tile
// per letter. Positions are left alone, so a shuffle has to follow to put the tiles on the ring.
void LetterWheel::Setup(const std::vector<AlphabetScore>& tiles, Color pack)
{
    Initialize();
    m_packColor = pack;
    ClearSelection();
    for (auto& ref : letterUIs)
        if (LetterUI* tile = ref.Get())
        {
            // Tiles are reused, so tweens and buffs must end before the release; a leftover tween
            // would move the tile in the next deal, and a leftover buff would change the score or
            // freeze of its new letter.
            engine::Tweens::Kill(tile);
            engine::Tweens::Kill(&tile->gameObject());
            if (TileBuffs* buffs = tile->tileBuffs.Get()) buffs->RemoveAllBuffs();
            letterUIPool.Release(&tile->gameObject());
        }
    letterUIs.clear();
    selectedLetterUIs.clear();
    if (auto* line = uiLine.Get())
    {
        line->color = pack;
        line->points.clear();
    }

    const ScaleInfo* info = nullptr;
    for (const ScaleInfo& s : scaleInfos)
        if (s.letterCount == int(tiles.size())) info = &s;
    // With the values from Create, 7 tiles find their own row and get a side of 700, so a ring
    // radius of 350. A count without a row takes the last one: both 2 and 10 tiles get 740. With
    // an empty table the size stays and the letters get scale 1.
    if (!info && !scaleInfos.empty()) info = &scaleInfos.back();
    if (info) ui::RectOf(gameObject()).SetSize({info->rectTransformSize, info->rectTransformSize});

    Color indicator = pack == Color::White() ? noPackSelectColor : pack;
    engine::Random& random = engine::Random::Default();
    for (const AlphabetScore& a : tiles)
    {
        engine::GameObject* go = letterUIPool.Get();
        LetterUI* tile = go ? go->GetComponent<LetterUI>() : nullptr;
        if (!tile) continue;
        tile->wheel = Ref<LetterWheel>(this);
        tile->SetLetter(a.letter);
        tile->baseScore = a.score;
        tile->SetShownScore(a.score);
        tile->SetLetterColor(LetterColor(false));
        tile->SetIndicatorColor(indicator);
        tile->SetIndicatorShown(false);
        if (!tileSpriteBGs.empty())
        {
            const std::string& art = tileSpriteBGs[size_t(random.Range(0, int(tileSpriteBGs.size())))];
            tile->SetBackground(art, Color::White());
            if (Accessibility::Current().highContrastWheel) tile->SetHighContrast(true, art);
        }
        tile->SetScale(info ? info->letterScale : 1.f);
        letterUIs.emplace_back(tile);
    }
    m_totalNumTiles = int(letterUIs.size());
}

// ---------------------------------------------------------------- shuffles

std::vector<Vec2> LetterWheel::PickRandomPositionsForLetters()
{
    Vec2 size = ui::RectOf(gameObject()).size();
    std::vector<Vec2> spots = RingPositions(int(letterUIs.size()), std::min(size.x, size.y) * 0.5f);
    Vec2 first = (!letterUIs.empty() && letterUIs.front()) ? letterUIs.front()->localPosition() : Vec2{};
    return PickRandomPositions(std::move(spots), first, engine::Random::Default());
}

// Cuts off a running animation so that a new one can start. The routine must go along with the
// tweens, or it would resume after its wait and send the tiles to the old spots.
void LetterWheel::StopAnimations()
{
    if (m_animation) StopRoutine(m_animation);
    m_animation = 0;
    engine::Tweens::Kill(this);
    for (auto& ref : letterUIs)
        if (LetterUI* tile = ref.Get())
        {
            // Two kills, because MoveTile registers its tween on the tile and ScaleTile registers
            // on the tile's game object.
            engine::Tweens::Kill(tile);
            engine::Tweens::Kill(&tile->gameObject());
        }
    m_wheelRotation = 0.f;
    isAnimatingLetters = false;
}

void LetterWheel::PlaceAtOnce(const std::vector<Vec2>& spots)
{
    for (size_t i = 0; i < letterUIs.size() && i < spots.size(); ++i)
        if (LetterUI* tile = letterUIs[i].Get())
        {
            tile->SetLocalPosition(spots[i]);
            tile->ApplyPlacement(m_wheelRotation);
        }
}

namespace
{
void MoveTile(LetterUI* tile, Vec2 to, float duration)
{
    Ref<LetterUI> ref(tile);
    engine::Tweens::Value(tile, tile->localPosition(), to, duration,
                          [ref](Vec2 p)
                          {
                              if (LetterUI* t = ref.Get()) t->SetLocalPosition(p);
                          })
        .SetEase(engine::Ease::OutCubic);
}
void ScaleTile(LetterUI* tile, float to, float duration)
{
    engine::Tweens::Scale(&tile->gameObject(), {to, to}, duration).SetEase(engine::Ease::OutCubic);
}
} // namespace

// Starts a fresh shuffle even in the middle of another, unlike Scramble, which refuses. Also
// strips the buffs, so raised, lowered and frozen tiles begin the new round plain.
void LetterWheel::ResetAndShuffleTiles(bool animate)
{
    StopAnimations();
    for (auto& ref : letterUIs)
        if (LetterUI* tile = ref.Get())
            if (TileBuffs* buffs = tile->tileBuffs.Get()) buffs->RemoveAllBuffs();
    // Picked before the tiles gather at the centre, so the first tile is compared with the place
    // it is leaving.
    std::vector<Vec2> spots = PickRandomPositionsForLetters();
    if (animate && gameObject().activeInHierarchy() && isActiveAndEnabled())
    {
        Ref<LetterWheel> self(this);
        // A full turn ends at the angle it began with, so setting 360 back to 0 on completion
        // causes no visible jump.
        engine::Tweens::Value(this, 0.f, 360.f, 0.9f,
                              [self](float deg)
                              {
                                  if (self) self->m_wheelRotation = deg;
                              })
            .SetEase(engine::Ease::InOutElastic)
            .OnComplete(
                [self]
                {
                    if (self) self->m_wheelRotation = 0.f;
                });
        m_animation = StartRoutine(ResetRoutine(this, std::move(spots)));
    }
    else
        PlaceAtOnce(spots);
    PlaySound(kShuffleSound);
}

// Draws the tiles together and shrinks them, waits, then deals them out to their spots. The list
// is taken by value because a coroutine runs on after its caller returns, when a reference would
// dangle.
engine::Routine LetterWheel::ResetRoutine(LetterWheel* wheel, std::vector<Vec2> spots)
{
    wheel->isAnimatingLetters = true;
    for (auto& ref : wheel->letterUIs)
        if (LetterUI* tile = ref.Get())
        {
            MoveTile(tile, {}, 0.25f);
            ScaleTile(tile, 0.15f, 0.25f);
        }
    size_t count = wheel->letterUIs.size();
    co_await engine::Wait(0.25f);
    // Setup may have rebuilt the wheel during the wait; spots made for another count would leave
    // gaps in the ring or tiles without a spot, so a new set is drawn.
    if (wheel->letterUIs.size() != count) spots = wheel->PickRandomPositionsForLetters();
    engine::Random& random = engine::Random::Default();
    for (size_t i = 0; i < wheel->letterUIs.size() && i < spots.size(); ++i)
        if (LetterUI* tile = wheel->letterUIs[i].Get())
        {
            float duration = 0.7f + random.Range(-0.2f, 0.2f);
            MoveTile(tile, spots[i], duration);
            ScaleTile(tile, kDealtTileScale, duration);
        }
    co_await engine::Wait(0.7f);
    wheel->m_wheelRotation = 0.f;
    wheel->isAnimatingLetters = false;
    wheel->m_animation = 0;
}

engine::Routine LetterWheel::MoveRoutine(LetterWheel* wheel, std::vector<Vec2> spots)
{
    wheel->isAnimatingLetters = true;
    for (size_t i = 0; i < wheel->letterUIs.size() && i < spots.size(); ++i)
        if (LetterUI* tile = wheel->letterUIs[i].Get()) MoveTile(tile, spots[i], 0.35f);
    co_await engine::Wait(0.35f);
    wheel->isAnimatingLetters = false;
    wheel->m_animation = 0;
}

void LetterWheel::Scramble(bool animate)
{
    // Refused during a selection, since the tiles would move away under the drawn line, and during
    // an animation, since two routines would fight over the positions. Buffs stay on, unlike in
    // ResetAndShuffleTiles.
    if (state == State::Selecting || isAnimatingLetters) return;
    std::vector<Vec2> spots = PickRandomPositionsForLetters();
    if (animate && isActiveAndEnabled())
        m_animation = StartRoutine(MoveRoutine(this, std::move(spots)));
    else
        PlaceAtOnce(spots);
    PlaySound(kShuffleSound);
}

void LetterWheel::PullTiles(bool animate)
{
    if (!gameObject().activeInHierarchy() || state == State::Selecting || isAnimatingLetters) return;
    std::vector<Vec2> centre(letterUIs.size(), Vec2{});
    if (animate && isActiveAndEnabled())
        m_animation = StartRoutine(MoveRoutine(this, std::move(centre)));
    else
        PlaceAtOnce(centre);
}

// ---------------------------------------------------------------- selection

Vec2 LetterWheel::CanvasToLocal(Vec2 canvasPoint) const
{
    return ui::RectOf(gameObject()).Space().ToLocal(canvasPoint);
}

Vec2 LetterWheel::LocalToCanvas(Vec2 local) const
{
    return ui::RectOf(gameObject()).Space().ToCanvas(local);
}

namespace
{
Vec2 EventPoint(const ui::PointerEventData& e, bool cameraCanvas)
{
    return cameraCanvas ? e.worldPosition : e.position;
}
} // namespace

void LetterWheel::OnPointerDown(ui::PointerEventData& e)
{
    PointerDownAtLocal(CanvasToLocal(EventPoint(e, m_cameraCanvas)));
}

void LetterWheel::OnDrag(ui::PointerEventData& e)
{
    if (state != State::Selecting) return;
    DragAtLocal(CanvasToLocal(EventPoint(e, m_cameraCanvas)));
}

void LetterWheel::OnPointerUp(ui::PointerEventData&)
{
    PointerUp();
}

void LetterWheel::PointerDownAtLocal(Vec2 local)
{
    state = State::Selecting;
    m_hasDragPoint = false;
    DragAtLocal(local);
}

void LetterWheel::DragAtLocal(Vec2 finger)
{
    // Stored even if an animation blocks the picking below, so Update does not repeat the call for
    // a finger at rest.
    m_lastDragPoint = finger;
    m_hasDragPoint = true;
    if (isAnimatingLetters) return;
    const float threshold2 = selectThreshold * selectThreshold;
    for (size_t i = 0; i < letterUIs.size(); ++i)
    {
        LetterUI* tile = letterUIs[i].Get();
        if (!tile || IsFrozen(*tile)) continue;
        size_t n = selectedLetterUIs.size();
        // Returning to the last tile but one undoes the last pick: with A, B, C selected, reaching
        // B removes C. Other selected tiles are skipped, so no tile enters the word twice.
        bool stepBack = n >= 2 && selectedLetterUIs[n - 2].Get() == tile;
        if (!stepBack && IsSelected(*tile)) continue;
        // Squares are compared to spare a root, and the edge counts as a hit: with a threshold of
        // 100, a finger 60 across and 80 down gives 3600 + 6400 = 10000, which is not above it.
        if ((tile->localPosition() - finger).SqrLength() > threshold2) continue;
        if (stepBack)
            RemoveLastSelected();
        else
            AddSelected(*tile);
    }
    if (lineFollowsFinger) RedrawLine(&finger);
}

void LetterWheel::PointerUp()
{
    // Set before the event, so that a listener may call Scramble or PullTiles without being
    // refused on account of the selection.
    state = State::Idle;
    m_hasDragPoint = false;
    std::string word = GetSelectedWord();
    // The selection is still intact while listeners run and is cleared after. The buffed score
    // goes first, the base score second; lifting with nothing selected raises no event.
    if (!word.empty()) OnWordSelected.Invoke(word, GetSelectedWordScore(false), GetSelectedWordScore(true));
    ClearSelection();
}

bool LetterWheel::IsSelected(const LetterUI& tile) const
{
    for (const auto& ref : selectedLetterUIs)
        if (ref.Get() == &tile) return true;
    return false;
}

Color LetterWheel::LetterColor(bool selected) const
{
    // On the dark high-contrast tiles the letters are light, a selected one yellow.
    if (Accessibility::Current().highContrastWheel)
        return selected ? Color::FromHex("#FFE14D") : Color::FromHex("#FFFFFF");
    return selected ? selectedTextColor : normalTextColor;
}

void LetterWheel::AddSelected(LetterUI& tile)
{
    selectedLetterUIs.emplace_back(&tile);
    tile.SetLetterColor(LetterColor(true));
    tile.SetIndicatorShown(true);
    SelectionChanged();
}

void LetterWheel::RemoveLastSelected()
{
    if (selectedLetterUIs.empty()) return;
    if (LetterUI* last = selectedLetterUIs.back().Get())
    {
        last->SetLetterColor(LetterColor(false));
        last->SetIndicatorShown(false);
    }
    selectedLetterUIs.pop_back();
    SelectionChanged();
}

// Follows each single add or remove, but not ClearSelection, so listeners get no update when the
// word is handed in or a new deal clears it.
void LetterWheel::SelectionChanged()
{
    RedrawLine(nullptr);
    m_scratchWord = GetSelectedWord();
    OnSelectedLettersUpdated.Invoke(m_scratchWord, GetSelectedWordScore(false));
    // The pitch climbs with the length of the word: 0.95 for the first letter, 1.05 for the third,
    // and it falls again on a step back.
    PlaySound(kSelectSound, 0.9f + 0.05f * float(selectedLetterUIs.size()));
    if (engine::Engine* e = engine::Engine::Current())
    {
        engine::SoundManager& sound = engine::SoundManager::Of(*e);
        if (sound.settings().vibrate) sound.HapticTick();
    }
}

void LetterWheel::ClearSelection()
{
    for (auto& ref : selectedLetterUIs)
        if (LetterUI* tile = ref.Get())
        {
            tile->SetLetterColor(LetterColor(false));
            tile->SetIndicatorShown(false);
        }
    selectedLetterUIs.clear();
    RedrawLine(nullptr);
}

void LetterWheel::RedrawLine(const Vec2* finger)
{
    UILineRenderer* line = uiLine.Get();
    if (!line) return;
    line->points.clear();
    for (const auto& ref : selectedLetterUIs)
        if (LetterUI* tile = ref.Get()) line->points.push_back(tile->localPosition() + Vec2{0.f, kLineRaise});
    // The loose end is added only beyond the threshold. With a tile at (0, 350) the last point is
    // (0, 360): a finger at (0, 300) is 60 away and adds nothing, one at (0, 200) is 160 away and
    // does.
    if (finger && !line->points.empty() &&
        (line->points.back() - *finger).SqrLength() > selectThreshold * selectThreshold)
        line->points.push_back(*finger);
}

std::string LetterWheel::GetSelectedWord() const
{
    std::string word;
    for (const auto& ref : selectedLetterUIs)
        if (const LetterUI* tile = ref.Get()) word += tile->letter;
    return word;
}

// For example, base 3 with 2 up and 1 down gives 4. A tile without a buff component counts its
// base score.
int LetterWheel::GetTileScore(const LetterUI& tile) const
{
    const TileBuffs* buffs = tile.tileBuffs.Get();
    if (!buffs) return tile.baseScore;
    return tile.baseScore + buffs->GetBuffValue(TileBuffType::ScoreUp) -
           buffs->GetBuffValue(TileBuffType::ScoreDown);
}

bool LetterWheel::IsFrozen(const LetterUI& tile)
{
    const TileBuffs* buffs = tile.tileBuffs.Get();
    return buffs && buffs->GetBuffValue(TileBuffType::Frozen) > 0;
}

int LetterWheel::GetSelectedWordScore(bool baseScore) const
{
    int sum = 0;
    for (const auto& ref : selectedLetterUIs)
        if (const LetterUI* tile = ref.Get()) sum += baseScore ? tile->baseScore : GetTileScore(*tile);
    // The test above zero stops an empty selection on an empty wheel from earning the bonus.
    if (!baseScore && int(selectedLetterUIs.size()) == m_totalNumTiles && m_totalNumTiles > 0)
        sum += GameController::m_scoreAllLettersBonus;
    return sum;
}

// ---------------------------------------------------------------- buffs

void LetterWheel::AddBuff_TileScoreUp(int score)
{
    if (letterUIs.empty())
    {
        engine::Log::Warn("[LetterWheel.AddBuff_TileScoreUp] no tiles to raise");
        return;
    }
    LetterUI* tile = letterUIs[size_t(engine::Random::Default().Range(0, int(letterUIs.size())))].Get();
    if (tile && tile->tileBuffs)
        tile->tileBuffs->ChangeBuff(TileBuffType::ScoreUp, float(score), false, 20.f);
    // The shown score is a copy held by the tile, so it is rewritten after the buff changes.
    UpdateLetterScore();
}

void LetterWheel::AddDeuff_FreezeTile()
{
    if (letterUIs.empty())
    {
        engine::Log::Warn("[LetterWheel.AddDeuff_FreezeTile] no tiles to freeze");
        return;
    }
    LetterUI* tile = letterUIs[size_t(engine::Random::Default().Range(0, int(letterUIs.size())))].Get();
    if (tile && tile->tileBuffs) tile->tileBuffs->ChangeBuff(TileBuffType::Frozen, 1.f, false, 15.f);
}

void LetterWheel::UpdateLetterScore()
{
    for (auto& ref : letterUIs)
        if (LetterUI* tile = ref.Get()) tile->SetShownScore(GetTileScore(*tile));
}

// ---------------------------------------------------------------- frame

void LetterWheel::Update()
{
    // The pointer system reports a drag only once the press has moved a little; the
    // wheel follows the finger from the first pixel so the line never lags behind.
    if (state != State::Selecting) return;
    ui::EventSystem* events = ui::EventSystem::Current();
    if (!events || !events->pressed()) return;
    Vec2 local = CanvasToLocal(EventPoint(events->pointer(), m_cameraCanvas));
    if (!m_hasDragPoint || !(local == m_lastDragPoint)) DragAtLocal(local);
}

// Tweens change the tile positions and the spin angle separately; this hands the angle to the
// tiles every frame, so both show together.
void LetterWheel::LateUpdate()
{
    for (auto& ref : letterUIs)
        if (LetterUI* tile = ref.Get()) tile->ApplyPlacement(m_wheelRotation);
}

void LetterWheel::OnDisable()
{
    // The running animation routine ends with the component; drag input must not stay blocked.
    m_animation = 0;
    isAnimatingLetters = false;
    m_wheelRotation = 0.f;
}

void LetterWheel::PlaySound(const char* cue, float pitch)
{
    if (engine::Engine* e = engine::Engine::Current()) engine::SoundManager::Of(*e).Play(cue, 1.f, pitch);
}

} // namespace lexiclaw
