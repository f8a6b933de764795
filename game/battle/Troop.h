#pragma once
// Troop: the crowd of a troop group - the visible body that follows its master
// along the lane and carries the trigger through which groups meet each other
// and the house walls. It draws either up to 15 small units (one per point of
// health) or one large body, labelled with the lane letter and the health.
//
// The path and contact rules live in Troop.cpp, the display in TroopDisplay.cpp.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/TextLayout.h"

#include <array>
#include <string>

namespace engine
{
class Collider2D;
class CircleCollider2D;
class Rigidbody2D;
class Scene;
} // namespace engine

namespace lexiclaw
{

class TroopMaster;
struct TroopData;

/// Parameters a crowd's animation reads, per unit (or for the large body).
struct TroopAnimParams
{
    bool isLocal = true;
    bool betrayed = false;
    int letter = 0;
    float speed = 1.f;
    float offset = 0.f;
    float normalizedTime = 0.f; ///< walk-cycle phase 0..1, restarted at random when a unit appears
};

class Troop : public engine::Component, public engine::Drawable
{
  public:
    static constexpr int maxSize = 15;
    /// A contact filter that accepts everything; the crowd filters in ShouldCollide.
    static constexpr bool contactFilter = true;

    // --- Path and contacts (Part of the group's rules) ---
    engine::Ref<TroopMaster> myMaster;
    int ownerID = -1;
    int minionLane = -1;
    engine::Vec2 startPos;
    engine::Vec2 endPos;
    engine::Rigidbody2D* rb = nullptr;
    engine::CircleCollider2D* myCollider = nullptr;
    bool bInitialized = false;
    bool m_bEnemy = false;
    engine::Ref<Troop> expectedCollision;

    // --- Display ---
    struct Unit
    {
        bool active = false;
        engine::Vec2 localPosition; ///< relative to the body, canvas units at size factor 1
        engine::Vec2 scale{1.f, 1.f};
        TroopAnimParams anim;
    };
    std::array<Unit, maxSize> troops;
    float troopPosDeltaRange = 6.f;
    std::array<float, maxSize> animOffset{};
    std::string troopShowSound = "troop-show";
    std::string troopShowSound_enemy = "troop-show-enemy";
    const TroopData* myTroopData = nullptr;
    bool m_bUseSmallTroops = true;
    float showTroopDelay = 0.11f;
    int letterInt = -1;
    int nTroopsShown = 0;
    int currTroopsShown = 0;
    int animID_IsLocal = -1, animID_Betrayed = -1, animID_Letter = -1, animID_Speed = -1, animID_Offset = -1;
    /// The large body (a child object: its scale and shake are tweened).
    engine::Ref<engine::GameObject> body;
    /// The label holder above the crowd; hidden in single-lane mode.
    bool letterObjectShown = true;
    float letterObjectY = 0.f;
    engine::Color letterBG = engine::Color::White();
    engine::TextLayout Letter;
    engine::TextLayout Health;
    bool bodyRendererEnabled = false;
    TroopAnimParams bodyAnim;
    /// Material keywords of the body: the fish-flu wave and the targeting outline.
    bool keywordWaveUV = false;
    bool keywordOutline = false;
    /// A dragged item could be used on this crowd: drawn with a pulsing ring, so
    /// every valid target shows before the one under the finger is outlined.
    bool targetCandidate = false;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void FixedUpdate() override;
    void Draw(engine::Renderer& renderer) override;

    // --- Rules ---
    void SpawnTroops(TroopMaster* master, bool bEnemy);
    void OnTriggered(engine::Collider2D& other);
    bool ShouldCollide(const engine::Collider2D& other) const;
    void SetExpectedTroopCollision(Troop* expected) { expectedCollision = expected; }
    void ChangeOwner();
    void Damage(int damage);
    void AddHealth(int health);
    void ChangeSpeed(float speed);
    /// Recomputes both path ends from the lane's x and the walking direction.
    void UpdatePath();

    // --- Display ---
    void UpdateTroops(bool bResize);
    void StartChangeTroopCount();
    engine::Routine ChangeTroopCount();
    void UpdateAnimStates();
    void PlayDeathEffects(engine::Vec2 position);
    /// A burst where a fight (or, with `house`, a hit on a house) happened.
    void MarkClash(engine::Vec2 position, bool house);
    void RandomizeSmallTroopPos();
    void SetHighlighted(bool highlighted);
    /// Radius of the ground marker under the shown units, board units.
    float FootprintRadius() const;
    /// Where the health badge with its lane tab and chevron was last drawn, canvas
    /// units; empty while none is shown.
    engine::Rect badgeRect() const { return m_badgeRect; }
    bool isCountingUnits() const { return m_counting; }

    /// Layout of the 15 units at size factor 1 (unit 0 in front, centre).
    static std::array<engine::Vec2, maxSize> DefaultUnitLayout();

  private:
    /// The health badge with its lane tab and chevron, drawn after the crowd.
    void DrawBadge(engine::Renderer& renderer, engine::Vec2 centre, float footprint, bool walkingUp,
                   engine::Color side);
    /// Where this crowd's badge would sit with nobody beside it: its centre, and its
    /// extent left and right of that centre. False when no badge is drawn.
    bool BadgeHome(const engine::Renderer& renderer, engine::Vec2& centre, float& left, float& right,
                   float& below) const;
    /// Places the badges of every crowd of `scene` for this frame, so that badges of
    /// crowds side by side in neighbouring lanes do not touch.
    static void LayOutBadges(const engine::Scene& scene, const engine::Renderer& renderer, uint64_t stamp);

    bool m_counting = false;
    int m_badgeSlot = 0;       ///< the place the badge had last frame (0: over the crowd)
    uint64_t m_badgeStamp = 0; ///< the frame (+1) its place was worked out for
    engine::Vec2 m_badgeAt;
    engine::Rect m_badgeRect;
    float m_shownLaneX = 0.f;
    bool m_hasLaneX = false;
};

/// A crowd object (root with Troop and its body, the trigger on a child) at `position`.
Troop* BuildCrowd(engine::Scene& scene, engine::Vec2 position);

} // namespace lexiclaw
