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
#include "game/battle/PlayerData.h"
#include "game/battle/Troop.h"
#include "game/battle/TroopDataLibrary.h"
#include "game/battle/TroopMaster.h"

#include <algorithm>
#include <cmath>
#include <utility>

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
    Letter.SetSize(26.f);
    Letter.SetBold(true);
    Letter.SetColor(engine::Color::FromHex("#2B1B17"));
    Health.SetSize(22.f);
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
}

void Troop::OnDisable()
{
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

void Troop::SetHighlighted(bool highlighted)
{
    keywordOutline = highlighted;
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
    const engine::Color side = walkingUp ? kBottomSide : kTopSide;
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
            renderer.DrawCircle(p + engine::Vec2{0.f, -size * 0.38f}, size * 0.42f, side.WithAlpha(0.55f));
            if (keywordOutline)
                renderer.DrawCircle(p, size * 0.7f, engine::Color::FromHex("#FFE14D").WithAlpha(0.6f));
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
        renderer.DrawCircle(p + engine::Vec2{0.f, -size * 0.38f}, size * 0.45f, side.WithAlpha(0.55f));
        if (keywordOutline)
            renderer.DrawCircle(p, size * 0.7f, engine::Color::FromHex("#FFE14D").WithAlpha(0.6f));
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

    if (!master || master->Health() <= 0) return;
    const float top = 22.f * bodyScale * crowdScale;
    if (letterObjectShown)
    {
        const engine::Vec2 lp =
            renderer.WorldToCanvas(root + engine::Vec2{0.f, top + 18.f + letterObjectY * 20.f});
        renderer.DrawCircle(lp, 17.f * zoom, side);
        renderer.DrawCircle(lp, 14.f * zoom, letterBG);
        renderer.DrawText(Letter, lp, {0.5f, 0.5f});
    }
    const engine::Vec2 hp = renderer.WorldToCanvas(root + engine::Vec2{top + 6.f, -top * 0.6f});
    renderer.DrawCircle(hp, 14.f * zoom, side);
    renderer.DrawText(Health, hp, {0.5f, 0.5f});
}

} // namespace lexiclaw
