#pragma once
// Deer: the powerup carrier ("DeerObject"). The master client sends one across the
// board; it walks from one side to the other in 8 s, stops over its lane, drops a
// powerup there and walks on. Every client moves its own copy; the master sends
// the travel fraction and the stop.
//
// Instantiation data: [0] int enabled-item index, [1] int lane, [2] float height
// fraction (0.25 ... 0.75, from the master's bottom house), [3] bool start left.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/net/NetworkView.h"

#include <string>
#include <vector>

namespace lexiclaw
{

class Deer : public engine::Component, public engine::net::NetworkSerializable
{
  public:
    static constexpr const char* kPrefabName = "DeerObject";
    /// Board units are 100 canvas units.
    static constexpr float kUnit = 100.f;

    engine::Ref<engine::GameObject> butt;
    engine::Ref<engine::GameObject> body;
    int itemLibraryIndex = 0;
    float posYPercentage = 0.5f;
    float xTravelPercentage = 0.f;
    float timeToReachTarget = 8.f;
    std::vector<std::string> poopSounds{"deer-poop"};
    bool initialized = false;
    engine::Vec2 dropPosition{};
    engine::Vec2 startPos{};
    engine::Vec2 endPos{};
    bool isLeft = false;
    engine::Vec2 deerOffet{0.f, 0.4f * kUnit};
    int poopLane = -1;
    bool isPooping = false;
    bool droppedPowerup = false;
    std::string poopEffect;
    /// The animator's "Pooping" flag.
    bool animPooping = false;

    void Awake() override;
    void Update() override;
    void FixedUpdate() override;
    void OnSerializeNetworkView(engine::net::SerializeStream& stream,
                                const engine::net::MessageInfo& info) override;

    void InitFromData(const engine::net::ValueArray& data);
    bool ShouldPoopPowerup() const;
    void StartPooping();
    void RPC_StartPooping();
    void PoopPowerup();

  private:
    static engine::Routine StartPoopingSequence(Deer* self);
    static engine::Routine SpawnPowerup(Deer* self);
    bool IsOwner() const;
    /// The body's sprite: standing or stopped to drop.
    void SetPose(bool pooping);

    engine::net::NetworkView* m_view = nullptr;
    bool m_stopSent = false;
    bool m_destroySent = false;
};

/// Builds a deer's components (the "DeerObject" prefab's factory).
void BuildDeerObject(engine::GameObject& object);

} // namespace lexiclaw
