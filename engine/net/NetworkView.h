#pragma once
// A network view: the component that gives a game object a room-wide id and an
// owner, receives RPCs by name and carries the object's periodic serialisation.
//
// A network-instantiated object's view gets its id, owner and instantiation data
// while the prefab is being built, so every component can read them in Awake.
// Scene objects get a fixed id with SetSceneViewId and are room-owned.
#include "engine/core/Component.h"
#include "engine/net/Protocol.h"
#include "engine/net/Value.h"

#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine::net
{

class Network;

/// Who sent the RPC or serialisation being handled, and when (server time, s).
struct MessageInfo
{
    int senderActor = 0;
    double sentServerTime = 0;
};

/// The values of one periodic serialisation, written by the owner and read back in
/// the same order by the others.
class SerializeStream
{
  public:
    explicit SerializeStream(bool writing, ValueArray values = {})
        : m_writing(writing), m_values(std::move(values))
    {
    }
    bool isWriting() const { return m_writing; }
    bool isReading() const { return !m_writing; }
    void SendNext(Value v) { m_values.push_back(std::move(v)); }
    /// The next value, or null past the end.
    Value ReceiveNext() { return m_next < m_values.size() ? m_values[m_next++] : Value{}; }
    /// Writes `field` when writing, overwrites it when reading.
    void Serialize(int32_t& field);
    void Serialize(float& field);
    void Serialize(bool& field);
    const ValueArray& values() const { return m_values; }

  private:
    bool m_writing;
    ValueArray m_values;
    size_t m_next = 0;
};

/// Components that take part in their view's periodic serialisation. Called in
/// component order on the owner (writing) and on the others (reading).
class NetworkSerializable
{
  public:
    virtual ~NetworkSerializable() = default;
    virtual void OnSerializeNetworkView(SerializeStream& stream, const MessageInfo& info) = 0;
};

namespace detail
{
template <typename T> struct RpcArg;
template <> struct RpcArg<bool>
{
    using Held = bool;
};
template <> struct RpcArg<int32_t>
{
    using Held = int32_t;
};
template <> struct RpcArg<float>
{
    using Held = float;
};
template <> struct RpcArg<double>
{
    using Held = double;
};
template <> struct RpcArg<std::string>
{
    using Held = std::string;
};
template <> struct RpcArg<std::vector<bool>>
{
    using Held = std::vector<bool>;
};
template <> struct RpcArg<std::vector<int32_t>>
{
    using Held = std::vector<int32_t>;
};
template <> struct RpcArg<std::vector<float>>
{
    using Held = std::vector<float>;
};
template <> struct RpcArg<std::vector<std::string>>
{
    using Held = std::vector<std::string>;
};
template <> struct RpcArg<ValueArray>
{
    using Held = ValueArray;
};

template <typename T> bool ArgMatches(const Value& v)
{
    if constexpr (std::is_same_v<T, Value>)
        return true;
    else
        return v.is<typename RpcArg<T>::Held>();
}
template <typename T> T ArgGet(const Value& v)
{
    if constexpr (std::is_same_v<T, Value>)
        return v;
    else
        return *v.get<typename RpcArg<T>::Held>();
}
template <typename T> const char* ArgName()
{
    if constexpr (std::is_same_v<T, Value>)
        return "any";
    else
        return ValueTypeName(Value(typename RpcArg<T>::Held{}).type());
}
} // namespace detail

class NetworkView : public Component
{
  public:
    NetworkView();
    ~NetworkView() override;

    int32_t viewId() const { return m_viewId; }
    /// The owner's actor number, or kRoomOwner for room-owned and scene views.
    int ownerActorNumber() const { return m_owner; }
    bool isRoomView() const { return m_owner == kRoomOwner; }
    /// The actor that asked for the object (the master, for room objects).
    int creatorActorNumber() const { return m_creator; }
    /// This client controls the view: its owner, or the master for a room view.
    bool IsMine() const;
    /// The values given to Instantiate, in order; empty for scene views.
    const ValueArray& instantiationData() const { return m_data; }
    /// A network-instantiated view (as opposed to a scene view).
    bool isInstantiated() const { return m_instantiated; }

    /// For a view built into a scene on every device: its room-wide id, registered
    /// with the current engine's Network (Network::AttachSceneView names one).
    void SetSceneViewId(int32_t viewId);

    /// Registers the receiver of RPC `name` with typed parameters (bool, int32_t,
    /// float, double, std::string, the array types, or Value for any). An RPC whose
    /// arguments do not match - count or types - is logged with its name and dropped.
    template <typename... Args> void OnRpc(const std::string& name, std::function<void(Args...)> handler)
    {
        m_rpcs[name].push_back(
            [name, handler = std::move(handler)](const ValueArray& args)
            { return Call<std::decay_t<Args>...>(name, handler, args, std::index_sequence_for<Args...>{}); });
    }
    template <typename... Args, typename F> void OnRpc(const std::string& name, F&& handler)
    {
        OnRpc<Args...>(name, std::function<void(Args...)>(std::forward<F>(handler)));
    }

    /// Sends RPC `name` on this view (see Network::Rpc).
    template <typename... Args> bool Rpc(const std::string& name, RpcTarget target, Args&&... args)
    {
        return SendRpc(name, target, ValueArray{Value(std::forward<Args>(args))...});
    }
    bool SendRpc(const std::string& name, RpcTarget target, ValueArray args);

    /// The sender and send time of the RPC or serialisation being handled.
    const MessageInfo& currentMessage() const { return m_current; }

    /// A serialisation step that is not a component of its own.
    void SetSerializer(std::function<void(SerializeStream&, const MessageInfo&)> fn)
    {
        m_serializer = std::move(fn);
    }

    void OnDestroy() override;

  private:
    friend class Network;
    using Receiver = std::function<bool(const ValueArray&)>;

    template <typename... Args, typename Fn, size_t... I>
    static bool Call(const std::string& name, const Fn& fn, const ValueArray& args, std::index_sequence<I...>)
    {
        if (args.size() != sizeof...(Args) || !(detail::ArgMatches<Args>(args[I]) && ...))
        {
            LogMismatch(name, {detail::ArgName<Args>()...}, args);
            return false;
        }
        fn(detail::ArgGet<Args>(args[I])...);
        return true;
    }
    static void LogMismatch(const std::string& name, std::vector<const char*> expected,
                            const ValueArray& args);

    void Receive(const std::string& name, const ValueArray& args, const MessageInfo& info);
    bool WriteSerialization(ValueArray& out, const MessageInfo& info);
    void ReadSerialization(const ValueArray& values, const MessageInfo& info);
    bool HasSerializers() const;

    Network* m_network = nullptr;
    int32_t m_viewId = 0;
    int m_owner = kRoomOwner;
    int m_creator = 0;
    bool m_instantiated = false;
    ValueArray m_data;
    std::map<std::string, std::vector<Receiver>, std::less<>> m_rpcs;
    std::function<void(SerializeStream&, const MessageInfo&)> m_serializer;
    MessageInfo m_current;
};

} // namespace engine::net
