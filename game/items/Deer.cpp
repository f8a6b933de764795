/*
 * Walks a deer across the lane row and has it drop one powerup on the way. The owning device
 * watches the position and sends the stop message; devices that receive it play the same pause,
 * and the master client alone creates the pickup. The walk is driven by xTravelPercentage, which
 * Update advances, the network view serializes and FixedUpdate turns into a position. isPooping
 * halts the local advance during the pause, and droppedPowerup keeps a second drop from starting.
 * Nothing moves until InitFromData has accepted the spawn data.
 */
#include "game/items/Deer.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefabs.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/gfx/SpriteRenderer.h"
#include "engine/net/Network.h"
#include "game/battle/BattleBoard.h"
#include "game/battle/BattleRules.h"
#include "game/battle/MatchKeys.h"
#include "game/items/ItemsManager.h"
#include "game/items/PowerupPickup.h"
#include "game/items/PowerupSpawner.h"
#include "game/word/GameController.h"

#include <algorithm>
#include <cmath>

namespace lexiclaw
{

using engine::net::Value;
using engine::net::ValueArray;

bool Deer::IsOwner() const
{
    return !m_view || m_view->IsMine();
}

void Deer::Awake()
{
    deerOffet = {0.f, 0.4f * kUnit};
    xTravelPercentage = 0.f;
    m_view = gameObject().GetComponent<engine::net::NetworkView>();
    if (!m_view) return;
    engine::Ref<Deer> self(this);
    m_view->OnRpc<>(MatchKeys::RPC_StartPooping,
                    [self]
                    {
                        if (self) self->RPC_StartPooping();
                    });
    if (m_view->isInstantiated()) InitFromData(m_view->instantiationData());
}

void Deer::InitFromData(const ValueArray& data)
{
    // Runs once and needs four values: item index, lane, vertical position and starting side. A
    // shorter list leaves initialized false, so the deer stays still.
    if (initialized || data.size() < 4) return;
    itemLibraryIndex = data[0].AsInt();
    poopLane = data[1].AsInt(-1);
    posYPercentage = data[2].AsFloat(0.5f);
    isLeft = data[3].AsBool();
    const engine::Vec2 spot = PowerupPickup::BoardSpot(poopLane, posYPercentage);
    dropPosition = spot;
    // The walk crosses the whole lane row: a board of many lanes puts its outer
    // lanes beyond 3.5 units, and a deer that never passes its lane never drops.
    const float half =
        std::max({3.5f * kUnit, Board().laneSpan * 0.5f + 0.5f * kUnit, std::fabs(spot.x) + 0.5f * kUnit});
    // In units of kUnit, a lane span of 8 with the spot at x = -4 gives half = max(3.5, 4.5, 4.5)
    // = 4.5, so a deer from the left walks from -4.5 to 4.5.
    startPos = {isLeft ? -half : half, spot.y};
    endPos = startPos + engine::Vec2{isLeft ? 2.f * half : -2.f * half, 0.f};
    transform().SetPosition(startPos + deerOffet);
    // The art faces left; one starting on the left turns round to walk right.
    if (engine::GameObject* b = body.Get())
        if (auto* sr = b->GetComponent<engine::SpriteRenderer>()) sr->flipX = isLeft;
    // Drops come out at the tail, behind the walking direction.
    if (engine::GameObject* t = butt.Get()) t->transform().SetLocalPosition({isLeft ? -55.f : 55.f, -15.f});
    initialized = true;
}

bool Deer::ShouldPoopPowerup() const
{
    // deerOffet is vertical only, so x can be compared with the drop spot directly. The test uses
    // the eased position, not xTravelPercentage, so the stop matches what is seen.
    return !droppedPowerup && std::fabs(transform().position().x - dropPosition.x) <= 0.025f * kUnit;
}

void Deer::Update()
{
    if (!initialized || isPooping) return;
    xTravelPercentage += engine::Time::deltaTime() / timeToReachTarget;
    if (!IsOwner()) return;
    if (!m_stopSent && ShouldPoopPowerup())
    {
        // Covers the gap until the message arrives and sets isPooping; without it the owner would
        // send again on each frame spent near the spot.
        m_stopSent = true;
        engine::net::Network* net = engine::net::Network::Current();
        if (m_view && net && net->inRoom() && m_view->viewId() != 0)
            net->Rpc(*m_view, MatchKeys::RPC_StartPooping, engine::net::RpcTarget::All);
        else
            RPC_StartPooping();
    }
    // The eased position trails its target, so removal waits until the target is a tenth of the
    // walk past endPos: 5.4 for a walk from -4.5 to 4.5.
    if (xTravelPercentage > 1.1f && !m_destroySent)
    {
        m_destroySent = true;
        engine::net::Network* net = engine::net::Network::Current();
        if (m_view && net && net->inRoom() && m_view->viewId() != 0)
            net->Destroy(&gameObject());
        else
            engine::Destroy(&gameObject());
    }
}

void Deer::FixedUpdate()
{
    if (!initialized) return;
    const float t = xTravelPercentage;
    const engine::Vec2 a = startPos + deerOffet, b = endPos + deerOffet;
    // Not clamped, so t above 1 carries the target past the end. Easing toward it also softens the
    // jump when a received xTravelPercentage differs from the local one.
    const engine::Vec2 target = a + (b - a) * t;
    transform().SetPosition(
        battle::Slerp(transform().position(), target, engine::Time::fixedDeltaTime() * 4.f));
}

void Deer::OnSerializeNetworkView(engine::net::SerializeStream& stream, const engine::net::MessageInfo&)
{
    stream.Serialize(xTravelPercentage);
}

void Deer::RPC_StartPooping()
{
    StartPooping();
}

void Deer::StartPooping()
{
    if (isPooping || droppedPowerup) return; // a repeated stop message
    isPooping = true;
    animPooping = true;
    SetPose(true);
    StartRoutine(StartPoopingSequence(this));
}

engine::Routine Deer::StartPoopingSequence(Deer* self)
{
    // The waits up to clearing isPooping add up to 0.5 + 0.9 + 0.5 = 1.9 seconds, during which
    // Update returns early.
    co_await engine::Wait(0.5f);
    if (!self->poopSounds.empty())
    {
        const auto& cue =
            self->poopSounds[size_t(engine::Random::Default().Range(0, int(self->poopSounds.size())))];
        Board().PlaySound(cue, 0.5f, 1.f);
    }
    co_await engine::Wait(0.9f);
    // Sets droppedPowerup before isPooping is cleared below, so a repeated stop message cannot
    // find both false and start a second pause.
    self->PoopPowerup();
    self->animPooping = false;
    self->SetPose(false);
    co_await engine::Wait(0.5f);
    self->isPooping = false;
    co_await engine::Wait(0.25f);
}

void Deer::SetPose(bool pooping)
{
    if (engine::GameObject* b = body.Get())
        if (auto* sr = b->GetComponent<engine::SpriteRenderer>())
            sr->sprite = pooping ? "items/deer_pooping" : "items/deer";
}

void Deer::PoopPowerup()
{
    droppedPowerup = true;
    StartRoutine(SpawnPowerup(this));
}

engine::Routine Deer::SpawnPowerup(Deer* self)
{
    co_await engine::Wait(0.01f);
    if (!self->poopEffect.empty() && engine::Prefabs::Current().Has(self->poopEffect))
    {
        const engine::Vec2 at =
            self->butt.Get() ? self->butt.Get()->transform().position() : self->transform().position();
        if (engine::GameObject* fx = engine::Prefabs::Current().Instantiate(self->poopEffect, at))
        {
            // Attaches the effect to the tail at its current world position, so it follows when
            // the deer walks on.
            if (self->butt.Get()) fx->transform().SetParent(&self->butt.Get()->transform(), true);
            engine::Destroy(fx, 0.8f);
        }
    }
    co_await engine::Wait(0.5f);
    // A deer still on its way when the match ends drops nothing onto the end screen.
    if (const GameController* gc = GameController::Instance())
        if (!(gc->hooks.isGameInProgress ? gc->hooks.isGameInProgress() : gc->bGameInProgress)) co_return;
    engine::net::Network* net = engine::net::Network::Current();
    // The effect above plays wherever this routine runs, but the pickup must be created once, so
    // other clients stop here. Outside a room nothing is dropped.
    if (!net || !net->inRoom() || !net->isMasterClient()) co_return;
    // The order here is index, vertical position, lane, unlike the deer's own data, where
    // InitFromData reads the lane second.
    const ValueArray data{Value(int32_t(self->itemLibraryIndex)), Value(self->posYPercentage),
                          Value(int32_t(self->poopLane))};
    if (net->InstantiateRoomObject(PowerupPickup::kPrefabName, {}, 0.f, data))
    {
        const ItemsManager* items = ItemsManager::Instance();
        const BaseEquippableItem* def = items ? items->EnabledItem(self->itemLibraryIndex) : nullptr;
        const std::string text = "powerup dropped: '" + (def ? def->itemName : std::string("?")) +
                                 "' in lane " + Board().LaneLetter(self->poopLane);
        engine::Log::Info("[Deer.SpawnPowerup] {}", text);
        PowerupSpawner::Report(text);
    }
}

void BuildDeerObject(engine::GameObject& object)
{
    // Added before Deer, whose Awake looks the view up to register the stop message and read the
    // spawn data.
    if (!object.GetComponent<engine::net::NetworkView>()) object.AddComponent<engine::net::NetworkView>();
    engine::GameObject* body = object.scene().CreateObject("DeerBody");
    body->transform().SetParent(&object.transform(), false);
    body->AddComponent<engine::SpriteRenderer>("items/deer", engine::Vec2{150.f, 120.f});
    engine::GameObject* butt = object.scene().CreateObject("DeerButt");
    butt->transform().SetParent(&object.transform(), false);
    butt->transform().SetLocalPosition({0.f, -30.f});
    auto* deer = object.AddComponent<Deer>();
    deer->body = engine::Ref<engine::GameObject>(body);
    deer->butt = engine::Ref<engine::GameObject>(butt);
    deer->poopEffect = "ItemDropPuff";
}

} // namespace lexiclaw
