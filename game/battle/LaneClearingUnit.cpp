/*
 * Runs a unit that kills opposing crowds in its lane and blows up on reaching a wall it does not
 * ignore. Init gives it lane, owner and direction, which the trigger handler checks on each
 * contact. Explode ends it once: effect and sound, collider off, velocity zeroed, then delayed
 * destruction.
 */
#include "game/battle/LaneClearingUnit.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Tween.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/battle/BattleBoard.h"
#include "game/battle/BattleEffect.h"
#include "game/battle/PlayerData.h"
#include "game/battle/PlayerWall.h"
#include "game/battle/Troop.h"
#include "game/battle/TroopMaster.h"

namespace lexiclaw
{

LaneClearingUnit* BuildLaneClearingUnit(engine::GameObject& object)
{
    object.AddComponent<engine::Rigidbody2D>(engine::RigidbodyType2D::Kinematic);
    auto* col = object.AddComponent<engine::CircleCollider2D>(30.f);
    col->isTrigger = true;
    engine::GameObject* bodyObj = object.scene().CreateObject("body", &object.transform());
    // Added after the rigidbody and collider, because its OnEnable looks them up on the object.
    auto* unit = object.AddComponent<LaneClearingUnit>();
    unit->body = bodyObj;
    unit->collider = col;
    return unit;
}

void LaneClearingUnit::OnEnable()
{
    // Enabling clears the lane, so Init must run after it; with -1 the unit would match no real
    // lane.
    myLane = -1;
    rb = gameObject().GetComponent<engine::Rigidbody2D>();
    if (!collider) collider = gameObject().GetComponent<engine::CircleCollider2D>();
    sortingLayer = engine::kWorldLayer;
    sortingOrder = 30;
    RegisterDrawable();
}

void LaneClearingUnit::OnDisable()
{
    UnregisterDrawable();
}

void LaneClearingUnit::Init(int lane, PlayerData* owner, bool enemyDir)
{
    myLane = lane;
    Owner = owner;
    // The id is copied so contacts can compare owners without following the Owner reference. No
    // owner gives -1.
    ownerPlayerID = owner ? owner->playerID : -1;
    bEnemyDir = enemyDir;
    bodySprite = enemyDir ? ownSideSprite : enemySideSprite;
}

bool LaneClearingUnit::ShouldCollide(const engine::Collider2D& other) const
{
    // The wall on the unit's own side is ignored, so that it does not explode where it sets off.
    if (bEnemyDir && other.gameObject().CompareTag(PlayerWall::kLocalTag)) return false;
    if (!bEnemyDir && other.gameObject().CompareTag(PlayerWall::kEnemyTag)) return false;
    return true;
}

void LaneClearingUnit::OnTriggerEnter2D(engine::Collider2D& other)
{
    if (exploded || !ShouldCollide(other)) return;
    // A crowd's collider sits on a child object, so the Troop is looked up on the parent.
    engine::Transform* parent = other.transform().parent();
    if (Troop* crowd = parent ? parent->gameObject().GetComponent<Troop>() : nullptr)
    {
        TroopMaster* master = crowd->myMaster.Get();
        // One more than the present health is sure to exceed it: a group with 7 takes 8. Groups in
        // other lanes or of the same owner are left alone.
        if (master && crowd->minionLane == myLane && crowd->ownerID != ownerPlayerID)
            master->Damage(master->Health() + 1);
        // Crowds never set off the explosion, so the unit goes on to the next one.
        return;
    }
    if (other.gameObject().GetComponent<PlayerWall>()) Explode();
}

void LaneClearingUnit::Explode()
{
    if (exploded) return;
    // Set first, so that a second wall contact during the 0.2 seconds before destruction does
    // nothing.
    exploded = true;
    BattleEffect::Spawn(gameObject().scene(), explosionEffect, transform().position(), 1.f, 4.f)
        ->startSize = {160.f, 160.f};
    if (collider) collider->SetEnabled(false);
    if (rb) rb->SetVelocity({0.f, 0.f});
    engine::Engine* e = engine::Engine::Current();
    const float pitch = e ? e->random().Range(0.95f, 1.05f) : 1.f;
    Board().PlaySound(explodeSound, 0.75f, pitch);
    if (engine::GameObject* b = body.Get()) engine::Tweens::Scale(b, {0.f, 0.f}, 0.3f);
    engine::Destroy(&gameObject(), 0.2f);
}

void LaneClearingUnit::Draw(engine::Renderer& renderer)
{
    if (bodySprite.empty()) return;
    // The body child's scale is what Explode tweens, so the drawn sprite shrinks with it even
    // though the sprite is drawn here.
    const float s = body ? body->transform().localScale().x : 1.f;
    if (s <= 0.01f) return;
    engine::SpriteDraw d;
    d.center = renderer.WorldToCanvas(transform().position());
    // Scaled by the camera zoom because the size is in canvas units, while only the centre goes
    // through WorldToCanvas.
    d.size = engine::Vec2{110.f, 130.f} * (s * renderer.cameraZoom);
    renderer.DrawSprite(bodySprite, d);
}

} // namespace lexiclaw
