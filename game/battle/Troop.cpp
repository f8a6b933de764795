/*
 * Moves a crowd along its lane and settles what its trigger touches. BuildCrowd assembles the
 * objects and SpawnTroops binds the crowd to a TroopMaster, which holds the health, lane, travel
 * and betrayal state read here. FixedUpdate then follows the master's travel between the two path
 * ends set by UpdatePath. Contacts go through ShouldCollide into OnTriggered, which handles either
 * a fight with another crowd or a hit on a house wall. ChangeOwner feeds the current overlaps
 * through the same route after a conversion.
 */
#include "game/battle/Troop.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Tween.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/battle/BattleBoard.h"
#include "game/battle/BattleNet.h"
#include "game/battle/BattleRules.h"
#include "game/battle/ColliderDetectorTroop.h"
#include "game/battle/PlayerData.h"
#include "game/battle/PlayerWall.h"
#include "game/battle/TroopDataLibrary.h"
#include "game/battle/TroopMaster.h"

namespace lexiclaw
{

namespace
{
// Only the starting radius: UpdateTroops later sets 10 + 16 x size factor, which is also 26 at
// factor 1.
constexpr float kColliderRadius = 26.f; ///< canvas units at size factor 1
} // namespace

Troop* BuildCrowd(engine::Scene& scene, engine::Vec2 position)
{
    engine::GameObject* root = scene.CreateObject("Troop");
    root->transform().SetPosition(position);
    engine::GameObject* bodyObj = scene.CreateObject("body", &root->transform());
    engine::GameObject* trigger = scene.CreateObject("collider", &root->transform());
    auto* rb = root->AddComponent<engine::Rigidbody2D>(engine::RigidbodyType2D::Kinematic);
    auto* col = trigger->AddComponent<engine::CircleCollider2D>(kColliderRadius);
    col->isTrigger = true;
    auto* crowd = root->AddComponent<Troop>();
    crowd->rb = rb;
    crowd->myCollider = col;
    crowd->body = bodyObj;
    // The trigger is a child of the root, so OnTriggered finds the other Troop on the parent of
    // the collider it is given.
    trigger->AddComponent<ColliderDetectorTroop>()->myTroop = crowd;
    return crowd;
}

void Troop::FixedUpdate()
{
    TroopMaster* master = myMaster.Get();
    // Until SpawnTroops has run the path ends are not set, and a group without health stays where
    // it is while its units vanish.
    if (!bInitialized || !master || master->Health() <= 0 || !rb) return;
    // The target lies between the path ends by the master's travel. The step weight is 4 x the
    // fixed step, e.g. 0.08 for a step of 0.02 s, so a new lane or direction is approached over
    // several steps.
    const engine::Vec2 target = engine::Vec2::Lerp(startPos, endPos, master->travelPercentage);
    rb->MovePosition(battle::Slerp(rb->position(), target, engine::Time::fixedDeltaTime() * 4.f));
}

void Troop::UpdatePath()
{
    TroopMaster* master = myMaster.Get();
    if (!master) return;
    BattleBoard& board = Board();
    // True when exactly one of "enemy" and "betrayed" fails to hold alone: a loyal local crowd and
    // a betrayed enemy crowd share one pair of path ends, the other two cases the opposite pair.
    const bool g = m_bEnemy ? master->betrayedTroop : !master->betrayedTroop;
    const float x = board.LaneX(master->myLane);
    startPos = board.GetTroopStartPos(g);
    endPos = board.GetTroopEndPos(g);
    startPos.x = endPos.x = x;
    minionLane = master->myLane;
    // Update compares this x and minionLane with the master's lane and calls UpdatePath again when
    // either differs.
    m_shownLaneX = x;
    m_hasLaneX = true;
}

void Troop::SpawnTroops(TroopMaster* master, bool bEnemy)
{
    myMaster = master;
    m_bEnemy = bEnemy;
    // Runs before bInitialized is set, so skin, path and unit count are in place before Update and
    // FixedUpdate act. It returns early for a master without health, leaving myTroopData null,
    // hence the check below.
    UpdateTroops(false);
    bInitialized = true;
    if (myTroopData && !myTroopData->spawnSounds.empty())
        Board().PlaySound(myTroopData->spawnSounds.front(), 1.f, 1.f);
}

bool Troop::ShouldCollide(const engine::Collider2D& other) const
{
    const TroopMaster* master = myMaster.Get();
    if (!master || master->Health() <= 0) return false;
    const engine::GameObject& go = other.gameObject();
    // A loyal crowd passes through the wall of its own side. A betrayed one walks the other way,
    // so neither wall is filtered out for it.
    if (!master->betrayedTroop)
    {
        if (m_bEnemy && go.CompareTag(PlayerWall::kEnemyTag)) return false;
        if (!m_bEnemy && go.CompareTag(PlayerWall::kLocalTag)) return false;
    }
    return true;
}

void Troop::OnTriggered(engine::Collider2D& other)
{
    BattleBoard& board = Board();
    if (!ShouldCollide(other) || !board.IsGameActive()) return;
    TroopMaster* me = myMaster.Get();
    if (!me) return;

    // The hook comes first and can claim the contact by returning true; no fight or wall hit
    // follows then.
    if (board.hooks.powerupContact && board.hooks.powerupContact(*this, other)) return;

    engine::Transform* parent = other.transform().parent();
    if (Troop* them = parent ? parent->gameObject().GetComponent<Troop>() : nullptr)
    {
        TroopMaster* enemy = them->myMaster.Get();
        if (them == this || !enemy) return;
        if (me->ownerID == them->ownerID || me->myLane != enemy->myLane) return;
        // Both crowds see the contact; only the second to see it resolves the fight.
        Troop* expected = expectedCollision.Get();
        // Say A is told of B first: A expects nobody, so it writes itself into B. When B is told
        // of A, it finds A expected, clears the entry and goes on to the fight.
        if (!expected)
        {
            them->SetExpectedTroopCollision(this);
            return;
        }
        if (expected != them) return;
        expectedCollision.Reset();

        // A clash mark where the two met, so a fight reads on the board itself.
        MarkClash((transform().position() + them->transform().position()) * 0.5f, false);
        // Elsewhere the outcome arrives with both groups' state from the deciding device.
        if (!battle::DecidesFights()) return;
        // Side A is this crowd and side B the other. The outcome is worked out from both healths
        // before either Damage call, so the order of those calls cannot change it.
        const battle::FightOutcome out =
            battle::ResolveFight(me->Health(), me->m_isPalindrome, enemy->Health(), enemy->m_isPalindrome);
        me->Damage(out.damageToA);
        enemy->Damage(out.damageToB);
        if (out.flipA) me->FlipOwner(false);
        if (out.flipB) enemy->FlipOwner(false);
        return;
    }

    if (other.gameObject().GetComponent<PlayerWall>())
    {
        if (!battle::DecidesFights()) return;
        PlayerData* owner = me->Owner.Get();
        // Read before ReachedHouse and Damage, so the wall hit and the final damage both use the
        // health the crowd arrived with.
        const int health = me->Health();
        const bool ownerIsFirst = owner ? owner->playerID == 0 : me->ownerID == 0;
        // In these modes the first player's crowds do no harm to the opposing house; the other
        // side's crowds still do.
        const bool harmless = (board.IsSinglePlayer() && board.ModeKillXTroops() > 0) ||
                              board.LevelId() == battle::kZombieLevel;
        me->ReachedHouse();
        if (!(ownerIsFirst && harmless) && owner)
        {
            owner->WallHit(board.GetPlayer(ownerIsFirst ? 1 : 0), health);
            MarkClash(transform().position(), true);
        }
        // One more than the health on arrival, e.g. 8 for a crowd of 7, and dealt even when the
        // wall took no hit.
        me->Damage(health + 1);
    }
}

void Troop::ChangeOwner()
{
    TroopMaster* master = myMaster.Get();
    if (!master) return;
    // Must be copied before the contacts are replayed, because OnTriggered compares the owners.
    // UpdateTroops also refreshes the path and collider radius before the overlap query.
    ownerID = master->ownerID;
    if (engine::GameObject* b = body.Get()) engine::Tweens::ShakeRotation(b, 20.f, 1.f);
    UpdateTroops(true);
    if (!myCollider) return;
    engine::Engine* e = engine::Engine::Current();
    if (!e) return;
    // A converted group fights the groups it is already touching.
    std::vector<engine::Ref<engine::Collider2D>> touching;
    // Collected as Refs first, since a replayed contact can change or remove objects; entries that
    // have gone are skipped.
    for (engine::Collider2D* c : engine::Physics2D::Get(*e).OverlapCollider(*myCollider))
        touching.emplace_back(c);
    for (auto& c : touching)
        if (engine::Collider2D* col = c.Get()) OnTriggered(*col);
}

// Health and speed belong to the master, so this, AddHealth and ChangeSpeed pass the change on and
// do nothing without one.
void Troop::Damage(int damage)
{
    if (TroopMaster* m = myMaster.Get()) m->Damage(damage);
}

void Troop::AddHealth(int health)
{
    if (TroopMaster* m = myMaster.Get()) m->AddHealth(health);
}

void Troop::ChangeSpeed(float speed)
{
    if (TroopMaster* m = myMaster.Get()) m->ChangeSpeed(speed);
}

} // namespace lexiclaw
