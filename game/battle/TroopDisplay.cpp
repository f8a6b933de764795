// The crowd's display: skin, size by health, units appearing and vanishing one
// at a time with sound and explosions, lane letter and health labels, animation
// parameters and the targeting outline.
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Tween.h"
#include "engine/physics/CircleCollider2D.h"
#include "game/battle/BattleBoard.h"
#include "game/battle/BattleEffect.h"
#include "game/battle/BattleRules.h"
#include "game/battle/BoardView.h"
#include "game/battle/PlayerData.h"
#include "game/battle/Troop.h"
#include "game/battle/TroopDataLibrary.h"
#include "game/battle/TroopMaster.h"
#include "game/ui/Accessibility.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <utility>
#include <vector>

namespace lexiclaw
{

namespace
{

constexpr float kUnitSize = 22.f;     ///< a unit's drawn size at size factor 1, canvas units
constexpr float kBodySize = 40.f;     ///< the large body's drawn size at size factor 1
constexpr float kColliderBase = 10.f; ///< collider radius = base + per-factor x size factor
constexpr float kColliderPerFactor = 16.f;

engine::Random& Rng()
{
    return engine::Engine::Current()->random();
}

// Animator parameter ids: a stable number per name, as an animator would give.
int ParamId(const char* name)
{
    uint32_t h = 17;
    for (const char* p = name; *p; ++p)
        h = h * 31u + uint32_t(*p);
    return int(h & 0x7fffffffu);
}

const engine::Color kBottomSide = engine::Color::FromHex("#3D8BFF");
const engine::Color kTopSide = engine::Color::FromHex("#FF4B4B");
const engine::Color kInk = engine::Color::FromHex("#3B2314");
const engine::Color kTargetGlow = engine::Color::FromHex("#FFE14D");
constexpr float kBadgeRadius = 21.f; ///< the health badge, canvas units (about 21 px across at 540 x 960)
constexpr float kBadgeHalfHeight = kBadgeRadius + 3.f; ///< with its ink rim
constexpr float kBadgeGap = 6.f;                       ///< kept clear between two badges
/// Lanes lie closer together than a badge with its lane tab and chevron is wide, so
/// crowds side by side would have touching badges: the later crowd's badge moves under
/// it, or further along its lane. It moves back nearer only once there is this much
/// more room, so two crowds walking level do not make it flicker between places.
constexpr float kBadgeReturnMargin = 10.f;
constexpr int kBadgeSlots = 8; ///< over, under, then three steps each way
/// Badges keep this far inside the two rows of lane letters where they can, clear of the
/// letters and fences drawn over the ends of the lanes.
constexpr float kBadgeLaneEndClearance = BoardView::kLetterPlate * 0.5f + 4.f;

/// Enabled crowds, for laying their badges out together once a frame.
std::vector<Troop*>& EnabledCrowds()
{
    static std::vector<Troop*> crowds;
    return crowds;
}

bool Apart(const engine::Rect& a, const engine::Rect& b, float margin)
{
    return a.xMax() + margin <= b.x || b.xMax() + margin <= a.x || a.yMax() + margin <= b.y ||
           b.yMax() + margin <= a.y;
}

} // namespace

std::array<engine::Vec2, Troop::maxSize> Troop::DefaultUnitLayout()
{
    std::array<engine::Vec2, maxSize> out{};
    out[0] = {0.f, -4.f};
    for (int i = 0; i < 4; ++i)
    {
        const float a = engine::math::kPi * (0.25f + 0.5f * float(i));
        out[size_t(1 + i)] = {std::cos(a) * 9.f, std::sin(a) * 8.f};
    }
    for (int i = 0; i < 10; ++i)
    {
        const float a = engine::math::kPi * 2.f * float(i) / 10.f;
        out[size_t(5 + i)] = {std::cos(a) * 18.f, std::sin(a) * 15.f};
    }
    return out;
}

void Troop::Awake()
{
    animID_IsLocal = ParamId("isLocal");
    animID_Betrayed = ParamId("betrayed");
    animID_Letter = ParamId("letter");
    animID_Speed = ParamId("speed");
    animID_Offset = ParamId("offset");
    const auto layout = DefaultUnitLayout();
    for (size_t i = 0; i < troops.size(); ++i)
        troops[i].localPosition = layout[i];
    Letter.SetSize(20.f);
    Letter.SetBold(true);
    Letter.SetColor(engine::Color::FromHex("#2B1B17"));
    Health.SetSize(30.f);
    Health.SetBold(true);
}

void Troop::OnEnable()
{
    minionLane = -1;
    nTroopsShown = currTroopsShown = 0;
    RandomizeSmallTroopPos();
    for (int i = 0; i < maxSize; ++i)
        animOffset[size_t(i)] = float(i) * 0.01f + Rng().Range(0.f, 0.999999f);
    sortingLayer = engine::kWorldLayer;
    sortingOrder = 20;
    RegisterDrawable();
    EnabledCrowds().push_back(this);
    m_badgeSlot = 0;
    m_badgeRect = {};
}

void Troop::OnDisable()
{
    std::erase(EnabledCrowds(), this);
    UnregisterDrawable();
    m_counting = false;
}

void Troop::RandomizeSmallTroopPos()
{
    for (int i = 1; i <= 4; ++i)
        std::swap(troops[size_t(i)].localPosition, troops[size_t(Rng().Range(1, 5))].localPosition);
    for (int i = 5; i <= 14; ++i)
        std::swap(troops[size_t(i)].localPosition, troops[size_t(Rng().Range(5, 15))].localPosition);
}

void Troop::StartChangeTroopCount()
{
    if (m_counting) return;
    m_counting = true;
    StartRoutine(ChangeTroopCount());
}

void Troop::UpdateTroops(bool bResize)
{
    TroopMaster* master = myMaster.Get();
    if (!master || master->Health() <= 0)
    {
        StartChangeTroopCount();
        return;
    }
    BattleBoard& board = Board();
    ownerID = master->ownerID;
    const int health = master->Health();
    if (!bResize)
    {
        nTroopsShown = currTroopsShown = health;
    }
    else
    {
        if (nTroopsShown == health)
            currTroopsShown = nTroopsShown;
        else
            StartChangeTroopCount();
        nTroopsShown = health;
    }
    const float s = battle::CrowdSizeFactor(health);

    const std::string level = board.LevelId();
    battle::SkinQuery q;
    q.palindrome = master->m_isPalindrome;
    q.levelId = level;
    q.ownerID = ownerID;
    if (PlayerData* visual = master->VisualOwner()) q.troopOverride = visual->troopOverride;
    const std::string key = battle::CrowdSkinKey(q);
    keywordWaveUV = key == "FISHFLU";
    const TroopDataLibrary& lib = TroopDataLibrary::Get();
    const TroopData* skin = lib.GetTroopData(key);
    if (!skin)
    {
        engine::Log::Warn("FOUND NO TROOP DATA FOR: {}", key);
        skin = lib.GetTroopData("SINGLEPLAYER");
        if (!skin) return; // keeps its previous look
    }
    myTroopData = skin;
    m_bUseSmallTroops = skin->useSmallTroops;
    letterInt = skin->index;
    UpdatePath();

    if (engine::GameObject* b = body.Get())
    {
        if (bResize)
            engine::Tweens::Scale(b, {s, s}, 1.f);
        else
            b->transform().SetLocalScale({s, s});
    }
    if (myCollider) myCollider->radius = kColliderBase + kColliderPerFactor * s;

    letterObjectShown = !board.IsSingleLane();
    if (letterObjectShown)
    {
        Letter.SetText(master->letter);
        letterBG = engine::Color::White(); // every letter's tile colour is white
        letterObjectY = battle::CrowdLabelY(health);
    }

    if (!bResize) transform().SetLocalScale({0.f, 0.f});
    engine::Tweens::Scale(&gameObject(), {1.f, 1.f}, 1.f);

    bodyRendererEnabled = !m_bUseSmallTroops;
    if (!bResize)
        for (int i = 0; i < maxSize; ++i)
            troops[size_t(i)].active = m_bUseSmallTroops && i < health;
    UpdateAnimStates();
}

engine::Routine Troop::ChangeTroopCount()
{
    auto alive = [this]
    {
        TroopMaster* m = myMaster.Get();
        return m != nullptr;
    };
    bool skipToEnd = false;
    if (!m_bUseSmallTroops)
    {
        TroopMaster* m = myMaster.Get();
        if ((!m || m->Health() <= 0) && bodyRendererEnabled)
        {
            if (engine::GameObject* b = body.Get()) PlayDeathEffects(b->transform().position());
            bodyRendererEnabled = false;
            currTroopsShown = 0;
            skipToEnd = true;
        }
    }
    else
    {
        bodyRendererEnabled = false;
    }

    while (!skipToEnd && alive() && currTroopsShown != std::max(0, myMaster->Health()))
    {
        co_await engine::Wait(showTroopDelay);
        TroopMaster* m = myMaster.Get();
        if (!m) break;
        const int health = std::max(0, m->Health());
        if (currTroopsShown == health) break;
        if (currTroopsShown < health)
        {
            ++currTroopsShown;
            const float pitch = battle::UnitShowPitch(nTroopsShown);
            if (ownerID == Board().GetEnemyNumber())
                Board().PlaySound(troopShowSound_enemy, 0.4f, pitch);
            else
                Board().PlaySound(troopShowSound, 0.75f, pitch);
        }
        else
        {
            --currTroopsShown;
        }
        const float bodyScale = body ? body->transform().localScale().x : 1.f;
        for (int k = 0; k < maxSize; ++k)
        {
            Unit& u = troops[size_t(k)];
            const bool hide = k >= currTroopsShown;
            if (hide && u.active && myTroopData)
                PlayDeathEffects(transform().TransformPoint(u.localPosition * bodyScale));
            if (!hide && !u.active)
            {
                const float r = Rng().Range(0.95f, 1.05f);
                u.scale = {0.01f, 0.01f};
                // A random point inside the unit circle, so the crowd never looks stamped.
                engine::Vec2 p;
                do
                    p = {Rng().Range(-1.f, 1.f), Rng().Range(-1.f, 1.f)};
                while (p.SqrLength() > 1.f);
                u.localPosition += p * troopPosDeltaRange;
                engine::Tweens::Value(this, 0.01f, r, 1.f,
                                      [this, k](float v) {
                                          troops[size_t(k)].scale = {v, v};
                                      });
                u.anim.normalizedTime = Rng().Range(0.f, 1.f);
            }
            u.active = !hide && m_bUseSmallTroops;
        }
    }

    UpdateAnimStates();
    m_counting = false;
    TroopMaster* m = myMaster.Get();
    if (!m || (m->Health() <= 0 && currTroopsShown <= 0)) engine::Destroy(&gameObject(), 0.05f);
}

void Troop::UpdateAnimStates()
{
    TroopMaster* master = myMaster.Get();
    const int letter = battle::CrowdLetterValue(Board().LevelId(), ownerID, letterInt);
    const bool betrayed = master && master->betrayedTroop;
    if (!m_bUseSmallTroops)
    {
        bodyAnim.isLocal = !m_bEnemy;
        bodyAnim.betrayed = betrayed;
        bodyAnim.letter = letter;
        return;
    }
    for (int i = 0; i < maxSize; ++i)
    {
        TroopAnimParams& a = troops[size_t(i)].anim;
        const float phase = a.normalizedTime;
        a = TroopAnimParams{};
        a.normalizedTime = phase;
        a.isLocal = !m_bEnemy;
        a.betrayed = betrayed;
        a.offset = animOffset[size_t(i)];
        a.letter = letter;
    }
}

void Troop::Update()
{
    if (!bInitialized) return;
    TroopMaster* master = myMaster.Get();
    BattleBoard& board = Board();
    if (master)
    {
        const float x = board.LaneX(master->myLane);
        if (!m_hasLaneX || x != m_shownLaneX || minionLane != master->myLane) UpdatePath();
    }
    const bool labelStale = master && !board.IsSingleLane() && Letter.text() != master->letter;
    if (!master || nTroopsShown != master->Health() || master->Health() <= 0 || labelStale)
        UpdateTroops(true);
    if (!master) return;
    Health.SetText(std::to_string(master->Health()));
    const float speed = master->GetMinionSpeed() + 0.75f;
    const float dt = engine::Time::deltaTime();
    if (m_bUseSmallTroops)
        for (Unit& u : troops)
        {
            u.anim.speed = speed;
            u.anim.normalizedTime = std::fmod(u.anim.normalizedTime + dt * speed * 1.6f, 1.f);
        }
    else
    {
        bodyAnim.speed = speed;
        bodyAnim.normalizedTime = std::fmod(bodyAnim.normalizedTime + dt * speed * 1.2f, 1.f);
    }
}

void Troop::PlayDeathEffects(engine::Vec2 position)
{
    if (!myTroopData) return;
    const std::string& fx = m_bEnemy ? myTroopData->enemyExplosion : myTroopData->ownExplosion;
    BattleEffect::Spawn(gameObject().scene(), fx, position, 0.4f, 4.f)->startSize = {110.f, 110.f};
    BattleBoard& board = Board();
    if (board.IsGameActive())
        board.PlaySound(myTroopData->explodeSound, 0.4f, 1.f + Rng().Range(0.01f, 0.1f));
}

void Troop::MarkClash(engine::Vec2 position, bool house)
{
    BattleEffect* fx =
        BattleEffect::Spawn(gameObject().scene(), house ? "battle/hit" : "battle/clash", position, 1.f, 0.7f);
    if (!fx) return;
    fx->startSize = house ? engine::Vec2{90.f, 90.f} : engine::Vec2{70.f, 70.f};
    fx->endSize = house ? engine::Vec2{190.f, 190.f} : engine::Vec2{150.f, 150.f};
    fx->duration = 0.6f;
    fx->fadeFrom = 0.45f;
}

void Troop::SetHighlighted(bool highlighted)
{
    keywordOutline = highlighted;
}

namespace
{

/// A ring of `segments` pieces around `c`; `dashed` leaves every other piece out.
void Ring(engine::Renderer& r, engine::Vec2 c, float radius, float width, engine::Color color, bool dashed)
{
    constexpr int kSegments = 20;
    std::array<engine::Vec2, kSegments + 1> pts{};
    for (int i = 0; i <= kSegments; ++i)
    {
        const float a = engine::math::kPi * 2.f * float(i) / float(kSegments);
        pts[size_t(i)] = c + engine::Vec2{std::cos(a) * radius, std::sin(a) * radius};
    }
    if (!dashed)
    {
        r.DrawLine(std::span<const engine::Vec2>(pts.data(), kSegments), width, color, true);
        return;
    }
    for (int i = 0; i < kSegments; i += 2)
        r.DrawLine(std::span<const engine::Vec2>(pts.data() + i, 2), width, color);
}

/// The colour-blind safe marking inside a crowd's ground disc: two bars across it
/// for the bottom side, a ring of dots for the top, so the sides differ in pattern.
void SidePattern(engine::Renderer& r, engine::Vec2 c, float radius, bool bottomSide, engine::Color color)
{
    if (bottomSide)
    {
        for (float dy : {-0.3f, 0.3f})
        {
            const float y = dy * radius, half = std::sqrt(std::max(0.f, radius * radius - y * y)) * 0.85f;
            const std::array<engine::Vec2, 2> bar{c + engine::Vec2{-half, y}, c + engine::Vec2{half, y}};
            r.DrawLine(bar, std::max(3.f, radius * 0.14f), color);
        }
        return;
    }
    for (int i = 0; i < 6; ++i)
    {
        const float a = engine::math::kPi * 2.f * float(i) / 6.f;
        r.DrawCircle(c + engine::Vec2{std::cos(a), std::sin(a)} * (radius * 0.6f),
                     std::max(2.5f, radius * 0.11f), color);
    }
}

/// A chevron pointing the way the crowd walks: up for the bottom side, down for the top.
void Chevron(engine::Renderer& r, engine::Vec2 c, float size, bool up, engine::Color color)
{
    const float dy = up ? size * 0.5f : -size * 0.5f;
    const std::array<engine::Vec2, 3> pts{c + engine::Vec2{-size * 0.6f, -dy}, c + engine::Vec2{0.f, dy},
                                          c + engine::Vec2{size * 0.6f, -dy}};
    r.DrawLine(pts, size * 0.55f, kInk, false);
    r.DrawLine(pts, size * 0.3f, color, false);
}

} // namespace

float Troop::FootprintRadius() const
{
    // The outer edge of the units shown, so the marker grows with the crowd.
    float reach = m_bUseSmallTroops ? 0.f : kBodySize * 0.5f;
    if (m_bUseSmallTroops)
        for (const Unit& u : troops)
            if (u.active) reach = std::max(reach, u.localPosition.Length() + kUnitSize * 0.5f);
    const float bodyScale = body ? body->transform().localScale().x : 1.f;
    return std::max(reach, kUnitSize * 0.5f) * bodyScale * transform().localScale().x;
}

bool Troop::BadgeHome(const engine::Renderer& renderer, engine::Vec2& centre, float& left, float& right,
                      float& below) const
{
    const TroopMaster* master = myMaster.Get();
    if (!myTroopData || !master || master->Health() <= 0 || transform().localScale().x <= 0.001f)
        return false;
    const engine::Vec2 c = renderer.WorldToCanvas(transform().position());
    const float reach = FootprintRadius() * renderer.cameraZoom + kBadgeRadius + 2.f;
    centre = c + engine::Vec2{0.f, reach + letterObjectY * 8.f};
    below = c.y - reach;
    left = letterObjectShown ? kBadgeRadius + 12.f + 15.f : kBadgeHalfHeight;
    right = kBadgeRadius + 12.f + 16.f * (0.6f + 0.55f * 0.5f); // the chevron with its ink
    return true;
}

void Troop::LayOutBadges(const engine::Scene& scene, const engine::Renderer& renderer, uint64_t stamp)
{
    struct Entry
    {
        Troop* crowd;
        engine::Vec2 home;
        float left, right, below;
    };
    // The two rows of lane letters, canvas y.
    const BattleBoard& board = Board();
    const float ends[2] = {
        renderer.WorldToCanvas({0.f, board.localPlayer_SpawnTransform.y + BoardView::kLaneEndInset}).y,
        renderer.WorldToCanvas({0.f, board.enemyPlayer_SpawnTransform.y - BoardView::kLaneEndInset}).y};
    const float low = std::min(ends[0], ends[1]) + kBadgeLaneEndClearance;
    const float high = std::max(ends[0], ends[1]) - kBadgeLaneEndClearance;
    std::vector<Entry> entries;
    for (Troop* t : EnabledCrowds())
    {
        if (&t->gameObject().scene() != &scene) continue;
        t->m_badgeStamp = stamp;
        Entry e{t, {}, 0.f, 0.f, 0.f};
        if (t->BadgeHome(renderer, e.home, e.left, e.right, e.below))
            entries.push_back(e);
        else
            t->m_badgeRect = {};
    }
    // The older crowd keeps its place over itself; a crowd that came later yields.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b)
              { return a.crowd->gameObject().InstanceId() < b.crowd->gameObject().InstanceId(); });
    std::vector<engine::Rect> placed;
    placed.reserve(entries.size());
    // Every place a badge may take lies in its own lane's column, so only badges
    // placed in or beside that column can be in its way.
    std::vector<engine::Rect> near;
    near.reserve(entries.size());
    for (const Entry& e : entries)
    {
        const float reach = kBadgeGap + kBadgeReturnMargin + 1.f;
        near.clear();
        for (const engine::Rect& p : placed)
            if (p.xMax() + reach > e.home.x - e.left && e.home.x + e.right + reach > p.x) near.push_back(p);
        const float step = 2.f * kBadgeHalfHeight + kBadgeGap;
        const auto rectAt = [&](int slot)
        {
            // Over the crowd, under it, then a step further along the lane each way.
            const float underY = e.below - e.home.y;
            const float dy = slot == 0   ? 0.f
                             : slot == 1 ? underY
                             : slot % 2  ? underY - float(slot / 2) * step
                                         : float(slot / 2) * step;
            const engine::Vec2 c = e.home + engine::Vec2{0.f, dy};
            return engine::Rect{c.x - e.left, c.y - kBadgeHalfHeight, e.left + e.right,
                                2.f * kBadgeHalfHeight};
        };
        const auto clear = [&](const engine::Rect& r, float margin) {
            return std::all_of(near.begin(), near.end(),
                               [&](const engine::Rect& p) { return Apart(r, p, margin); });
        };
        Troop& t = *e.crowd;
        // The nearest free place on the open lane within a step of the crowd wins (a
        // crowd at a fence shows its number beside the lane letters, not under them),
        // else the nearest free one; one nearer than where it was must be free by a
        // margin more, so a badge moves back only once there is room to stay.
        int slot = -1;
        for (int pass = 0; pass < 2 && slot < 0; ++pass)
            for (int k = 0; k < (pass == 0 ? 4 : kBadgeSlots) && slot < 0; ++k)
            {
                const engine::Rect r = rectAt(k);
                const bool onTheLane = pass == 1 || (r.y >= low && r.yMax() <= high);
                if (onTheLane && clear(r, k < t.m_badgeSlot ? kBadgeGap + kBadgeReturnMargin : kBadgeGap))
                    slot = k;
            }
        if (slot < 0)
        {
            // Nowhere free: the place it shares least with others.
            float least = std::numeric_limits<float>::max();
            for (int k = 0; k < kBadgeSlots; ++k)
            {
                const engine::Rect r = rectAt(k);
                float shared = 0.f;
                for (const engine::Rect& p : near)
                {
                    const engine::Rect i = engine::Rect::Intersect(r, p);
                    shared += std::max(0.f, i.w) * std::max(0.f, i.h);
                }
                if (shared < least)
                {
                    least = shared;
                    slot = k;
                }
            }
        }
        const engine::Rect r = rectAt(slot);
        t.m_badgeSlot = slot;
        t.m_badgeRect = r;
        t.m_badgeAt = {r.x + e.left, r.y + kBadgeHalfHeight};
        placed.push_back(r);
    }
}

void Troop::Draw(engine::Renderer& renderer)
{
    if (!myTroopData) return;
    TroopMaster* master = myMaster.Get();
    const engine::Vec2 root = transform().position();
    const float crowdScale = transform().localScale().x;
    if (crowdScale <= 0.001f) return;
    const engine::Transform* bodyT = body ? &body->transform() : nullptr;
    const float bodyScale = bodyT ? bodyT->localScale().x : 1.f;
    const float rot = bodyT ? bodyT->localRotation() : 0.f;
    const float zoom = renderer.cameraZoom;
    const bool walkingUp = master ? (m_bEnemy ? master->betrayedTroop : !master->betrayedTroop) : !m_bEnemy;
    const AccessibilitySettings& access = Accessibility::Current();
    const SideColors safe = Accessibility::Sides(access);
    const engine::Color side = access.colourBlindSides ? (walkingUp ? safe.player : safe.opponent)
                               : walkingUp             ? kBottomSide
                                                       : kTopSide;
    const auto& frames = myTroopData->walkFrames;
    const float c = std::cos(rot * engine::math::kDeg2Rad), sn = std::sin(rot * engine::math::kDeg2Rad);
    auto place = [&](engine::Vec2 local)
    {
        const engine::Vec2 l = local * (bodyScale * crowdScale);
        return renderer.WorldToCanvas(root + engine::Vec2{l.x * c - l.y * sn, l.x * sn + l.y * c});
    };
    auto frameOf = [&](const TroopAnimParams& a) -> const std::string&
    {
        static const std::string none;
        if (frames.empty()) return myTroopData->bodySprite.empty() ? none : myTroopData->bodySprite;
        const float phase = std::fmod(a.normalizedTime + a.offset, 1.f);
        return frames[std::min(frames.size() - 1, size_t(phase * float(frames.size())))];
    };

    // The ground marker: a disc in the side's colour whose ring is solid for the
    // bottom side and dashed for the top, so the side reads without the colour.
    const bool shown = m_bUseSmallTroops ? currTroopsShown > 0 : bodyRendererEnabled;
    const engine::Vec2 centre = renderer.WorldToCanvas(root);
    const float footprint = FootprintRadius() * zoom;
    if (shown)
    {
        renderer.DrawCircle(centre, footprint, side.WithAlpha(access.colourBlindSides ? 0.4f : 0.28f));
        if (access.colourBlindSides) SidePattern(renderer, centre, footprint, walkingUp, side);
        Ring(renderer, centre, footprint, 4.f, side, !walkingUp);
        if (targetCandidate || keywordOutline)
        {
            // Every crowd an item could go on pulses; the one it would land on now
            // gets a thick bright ring.
            const float pulse = 0.5f + 0.5f * std::sin(engine::Time::unscaledTime() * 8.f);
            if (keywordOutline)
            {
                renderer.DrawCircle(centre, footprint + 10.f, kTargetGlow.WithAlpha(0.35f));
                Ring(renderer, centre, footprint + 12.f, 9.f, kTargetGlow, false);
            }
            else
                Ring(renderer, centre, footprint + 6.f + 4.f * pulse, 6.f, kTargetGlow.WithAlpha(0.95f),
                     true);
        }
    }

    if (m_bUseSmallTroops)
    {
        // Back row first, so front units overlap the ones behind them.
        std::array<int, maxSize> order{};
        for (int i = 0; i < maxSize; ++i)
            order[size_t(i)] = i;
        std::sort(order.begin(), order.end(),
                  [&](int a, int b)
                  { return troops[size_t(a)].localPosition.y > troops[size_t(b)].localPosition.y; });
        for (int i : order)
        {
            const Unit& u = troops[size_t(i)];
            if (!u.active) continue;
            const engine::Vec2 p = place(u.localPosition);
            const float size = kUnitSize * u.scale.x * bodyScale * crowdScale * zoom;
            const std::string& sprite = frameOf(u.anim);
            if (sprite.empty()) continue;
            engine::SpriteDraw d;
            d.center = p;
            d.size = {size, size};
            d.rotationDeg = rot;
            d.flipX = !walkingUp;
            renderer.DrawSprite(sprite, d);
        }
    }
    else if (bodyRendererEnabled)
    {
        const engine::Vec2 p = place({0.f, 0.f});
        const float size = kBodySize * bodyScale * crowdScale * zoom;
        const std::string& sprite = frameOf(bodyAnim);
        if (!sprite.empty())
        {
            engine::SpriteDraw d;
            d.center = p;
            d.size = {size, size};
            d.rotationDeg = rot;
            d.flipX = !walkingUp;
            renderer.DrawSprite(sprite, d);
        }
    }
    DrawBadge(renderer, centre, footprint, walkingUp, side);
}

void Troop::DrawBadge(engine::Renderer& renderer, engine::Vec2 centre, float footprint, bool walkingUp,
                      engine::Color side)
{
    const TroopMaster* master = myMaster.Get();
    if (!master || master->Health() <= 0) return;
    // The group's marker above it: its health in a badge that is round for the
    // bottom side and square for the top, a chevron the way it walks, and the lane
    // letter on a tab. Drawn at a fixed size on the canvas, so it reads at phone
    // size however small the board is drawn.
    const uint64_t stamp = engine::Time::frameCount() + 1;
    if (m_badgeStamp != stamp) LayOutBadges(gameObject().scene(), renderer, stamp);
    engine::Vec2 badge = m_badgeAt;
    if (m_badgeRect.w <= 0.f) // not laid out with the others: over the crowd
        badge = centre + engine::Vec2{0.f, footprint + kBadgeRadius + 2.f + letterObjectY * 8.f};
    if (m_badgeSlot >= 2)
    {
        // Moved a step along the lane: a thread back to its crowd says whose it is.
        // It runs straight along the lane, so two plain fills draw it: on a crowded
        // board a stroked line per badge cost more than the badges.
        const float towards = badge.y > centre.y ? -1.f : 1.f;
        const float from = badge.y + towards * kBadgeHalfHeight;
        const float to = centre.y - towards * footprint;
        const float top = std::min(from, to), length = std::abs(to - from);
        renderer.DrawRect({badge.x - 2.5f, top - 1.25f, 5.f, length + 2.5f},
                          {kInk, 0.f, 0.f, engine::Color::Clear()});
        renderer.DrawRect({badge.x - 1.25f, top, 2.5f, length}, {side, 0.f, 0.f, engine::Color::Clear()});
    }
    if (walkingUp)
        renderer.DrawCircle(badge, kBadgeRadius + 3.f, kInk);
    else
        renderer.DrawRect(
            engine::Rect::FromCenter(badge, {2.f * kBadgeRadius + 6.f, 2.f * kBadgeRadius + 6.f}),
            {kInk, 6.f, 0.f, engine::Color::Clear()});
    if (walkingUp)
        renderer.DrawCircle(badge, kBadgeRadius, side);
    else
        renderer.DrawRect(engine::Rect::FromCenter(badge, {2.f * kBadgeRadius, 2.f * kBadgeRadius}),
                          {side, 4.f, 0.f, engine::Color::Clear()});
    renderer.DrawText(Health, badge, {0.5f, 0.5f});
    Chevron(renderer, badge + engine::Vec2{kBadgeRadius + 12.f, 0.f}, 16.f, walkingUp, side);
    if (letterObjectShown)
    {
        const engine::Vec2 lp = badge + engine::Vec2{-kBadgeRadius - 12.f, 0.f};
        renderer.DrawCircle(lp, 15.f, kInk);
        renderer.DrawCircle(lp, 12.5f, letterBG);
        renderer.DrawText(Letter, lp, {0.5f, 0.5f});
    }
}

} // namespace lexiclaw
