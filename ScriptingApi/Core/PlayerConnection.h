#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/ClassLibrary/Guid.h"
#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/Interface.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Events.h"
#include "ScriptingApi/Core/ScriptableObject.h"

// The channel between a running player and an attached development tool:
// scripts subscribe to message kinds named by GUIDs, send byte payloads and
// learn which tools are connected. The player's transport is inert (never
// connected, sends do nothing), so the classes keep their contract without
// ever hearing from a tool unless the engine delivers through the three
// static entries it calls by name.
namespace VeltoEngine
{
// The transport under the player connection, in slot order.
class IPlayerConnectionTransport : public managed::Interface
{
    MANAGED_INTERFACE(IPlayerConnectionTransport)

public:
    virtual void Initialize() = 0;
    virtual void DisconnectAll() = 0;
    virtual void Send(managed::Guid messageId, managed::Array<uint8_t>* data, int32_t playerId) = 0;
    virtual bool TrySend(managed::Guid messageId, managed::Array<uint8_t>* data, int32_t playerId) = 0;
    virtual void Poll() = 0;
    virtual void Register(managed::Guid messageId) = 0;
    virtual void Unregister(managed::Guid messageId) = 0;
    virtual bool IsConnected() = 0;
};

// VeltoEngine.PlayerConnectionInternal: the transport over the engine's
// internal calls; ids travel as their standard text. Send and TrySend refuse
// the empty GUID (System.ArgumentException).
class PlayerConnectionInternal final : public managed::Object, public IPlayerConnectionTransport
{
    MANAGED_CLASS(PlayerConnectionInternal, managed::Object)

public:
    static constexpr const char* kEmptyIdMessage = "The message kind must not be the empty GUID.";

    void Initialize() override;
    void DisconnectAll() override;
    void Send(managed::Guid messageId, managed::Array<uint8_t>* data, int32_t playerId) override;
    bool TrySend(managed::Guid messageId, managed::Array<uint8_t>* data, int32_t playerId) override;
    void Poll() override;
    void Register(managed::Guid messageId) override;
    void Unregister(managed::Guid messageId) override;
    bool IsConnected() override;
};
} // namespace VeltoEngine

namespace VeltoEngine::Networking::PlayerConnection
{
// One delivered message: the sending tool's id and the payload (null when
// it was empty).
class PlayerMessageArgs final : public managed::Object
{
    MANAGED_CLASS(PlayerMessageArgs, managed::Object)

public:
    int32_t playerId = 0;
    managed::Ref<managed::Array<uint8_t>> data;
};

using MessageCallback = Events::EventCallback<PlayerMessageArgs*>;
using PlayerIdCallback = Events::EventCallback<int32_t>;

// PlayerConnectionEvents/MessageEvent and PlayerConnectionEvents/ConnectionChangeEvent.
class MessageEvent final : public Events::VeltoEvent<PlayerMessageArgs*>
{
    MANAGED_CLASS(MessageEvent, Events::VeltoEvent<PlayerMessageArgs*>)
};

class ConnectionChangeEvent final : public Events::VeltoEvent<int32_t>
{
    MANAGED_CLASS(ConnectionChangeEvent, Events::VeltoEvent<int32_t>)
};

// The subscribers of one message kind; the kind is kept as the GUID's text.
class MessageSubscription final : public managed::Object
{
    MANAGED_CLASS(MessageSubscription, managed::Object)

public:
    MessageSubscription();

    managed::Guid GetMessageKind() const;
    void SetMessageKind(managed::Guid kind);

    managed::Ref<managed::String> m_MessageKind;
    int32_t m_SubscriberCount = 0;
    managed::Ref<MessageEvent> m_MessageEvent;
};

class PlayerConnectionEvents final : public managed::Object
{
    MANAGED_CLASS(PlayerConnectionEvents, managed::Object)

public:
    PlayerConnectionEvents();

    // Counts the callback in the kind's subscription, made when missing.
    void Add(managed::Guid kind, MessageCallback* callback);
    // Uncounts it; the subscription goes when no subscriber is left.
    void Remove(managed::Guid kind, MessageCallback* callback);
    // Each subscription of the kind gets one shared PlayerMessageArgs, in
    // list order; a kind nobody subscribed to is logged as an error.
    void Deliver(managed::Guid kind, managed::Array<uint8_t>* data, int32_t playerId);
    bool HasSubscription(managed::Guid kind) const;

    managed::Ref<managed::Collections::Generic::List<managed::Ref<MessageSubscription>>> m_Subscriptions;
    managed::Ref<ConnectionChangeEvent> m_ConnectionEvent;
    managed::Ref<ConnectionChangeEvent> m_DisconnectionEvent;
};

class PlayerConnection final : public ScriptableObject
{
    MANAGED_CLASS(PlayerConnection, ScriptableObject)

public:
    static constexpr const char* kEmptyIdMessage = "The message kind must not be the empty GUID.";
    static constexpr const char* kUnsubscribedKindMessage = "No callback is subscribed to the player connection message kind ";

    // The single hidden instance (hide flags 61), made again once it is
    // destroyed.
    static managed::Ref<PlayerConnection> get_instance();
    bool get_isConnected();

    // The enable message: the first one initialises the transport.
    void OnEnable();

    void Register(managed::Guid messageId, MessageCallback* callback);
    void Unregister(managed::Guid messageId, MessageCallback* callback);
    // Called at once for every tool already connected, in connection order.
    void RegisterConnectionListener(PlayerIdCallback* callback);
    void RegisterDisconnectionListener(PlayerIdCallback* callback);
    void Send(managed::Guid messageId, managed::Array<uint8_t>* data);
    bool TrySend(managed::Guid messageId, managed::Array<uint8_t>* data);
    // Polls the transport until a message of the kind arrived or the time
    // ran out (measured on the monotonic clock); timeout 0 polls nothing.
    bool BlockUntilMessage(managed::Guid messageId, int32_t timeoutMs);
    void DisconnectAll();

    // The engine's entries. A message copies its bytes (none: no array); a
    // null pointer with bytes to copy raises System.ArgumentNullException.
    static void MessageCallbackInternal(intptr_t data, uint64_t size, uint64_t playerId, managed::String* messageId);
    static void ConnectedCallbackInternal(int32_t playerId);
    static void DisconnectedCallback(int32_t playerId);

    // The transport every use goes through; null: a new
    // PlayerConnectionInternal each time.
    static managed::Ref<IPlayerConnectionTransport> GetConnectionNative();
    static void SetConnectionNative(IPlayerConnectionTransport* transport);

    PlayerConnectionEvents* GetEvents() const { return m_Events.Get(); }
    managed::Collections::Generic::List<int32_t>* GetConnectedPlayers() const { return m_ConnectedPlayers.Get(); }

    PlayerConnection();

private:
    static void CheckKind(managed::Guid messageId);

    managed::Ref<PlayerConnectionEvents> m_Events;
    managed::Ref<managed::Collections::Generic::List<int32_t>> m_ConnectedPlayers;
    bool m_Initialized = false;
};

class PlayerConnectionStatics final : public managed::Object
{
    MANAGED_CLASS(PlayerConnectionStatics, managed::Object)

public:
    managed::Ref<PlayerConnection> s_Instance;
    managed::Ref<IPlayerConnectionTransport> s_ConnectionNative;
};
} // namespace VeltoEngine::Networking::PlayerConnection
