#include "ScriptingApi/Core/PlayerConnection.h"

#include <cstring>
#include <limits>
#include <vector>

#include "Host/ManagedRuntime/ClassLibrary/Diagnostics.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/Core/Debug.h"

namespace VeltoEngine
{
namespace
{
using managed::Guid;
using managed::InternalCallSlot;
using managed::Ref;
using ByteArray = managed::Array<uint8_t>;

InternalCallSlot<void(managed::String*, ByteArray*, int32_t)> s_SendMessage(
    "VeltoEngine.PlayerConnectionInternal::SendMessage(System.String,System.Byte[],System.Int32)");
InternalCallSlot<bool(managed::String*, ByteArray*, int32_t)> s_TrySendMessage(
    "VeltoEngine.PlayerConnectionInternal::TrySendMessage(System.String,System.Byte[],System.Int32)");
InternalCallSlot<void(managed::String*)> s_RegisterInternal("VeltoEngine.PlayerConnectionInternal::RegisterInternal(System.String)");
InternalCallSlot<void(managed::String*)> s_UnregisterInternal("VeltoEngine.PlayerConnectionInternal::UnregisterInternal(System.String)");
InternalCallSlot<void()> s_PollInternal("VeltoEngine.PlayerConnectionInternal::PollInternal()");
InternalCallSlot<void()> s_Initialize("VeltoEngine.PlayerConnectionInternal::Initialize()");
InternalCallSlot<bool()> s_IsConnected("VeltoEngine.PlayerConnectionInternal::IsConnected()");
InternalCallSlot<void()> s_DisconnectAll("VeltoEngine.PlayerConnectionInternal::DisconnectAll()");

void CheckMessageId(const Guid& messageId, const char* message)
{
    if (messageId.IsEmpty())
        managed::RaiseArgumentException(message, "messageId");
}
} // namespace

void IPlayerConnectionTransport::Describe(managed::ClassBuilder<IPlayerConnectionTransport>& d)
{
    using namespace managed;
    constexpr uint32_t kAbstract = kMethodPublic | kMethodVirtual | kMethodAbstract;
    d.Name("VeltoEngine", "IPlayerConnectionTransport", kCoreModuleAssembly);
    d.Method<&IPlayerConnectionTransport::Initialize>("Initialize", kAbstract);
    d.Method<&IPlayerConnectionTransport::DisconnectAll>("DisconnectAll", kAbstract);
    d.Method<&IPlayerConnectionTransport::Send>("Send", kAbstract).Params({"messageId", "data", "playerId"});
    d.Method<&IPlayerConnectionTransport::TrySend>("TrySend", kAbstract).Params({"messageId", "data", "playerId"});
    d.Method<&IPlayerConnectionTransport::Poll>("Poll", kAbstract);
    d.Method<&IPlayerConnectionTransport::Register>("Register", kAbstract).Params({"messageId"});
    d.Method<&IPlayerConnectionTransport::Unregister>("Unregister", kAbstract).Params({"messageId"});
    d.Method<&IPlayerConnectionTransport::IsConnected>("IsConnected", kAbstract);
}
MANAGED_CLASS_DEFINE(IPlayerConnectionTransport)

void PlayerConnectionInternal::Describe(managed::ClassBuilder<PlayerConnectionInternal>& d)
{
    using namespace managed;
    constexpr uint32_t kVirtual = kMethodPublic | kMethodVirtual;
    d.Name("VeltoEngine", "PlayerConnectionInternal", kCoreModuleAssembly).Flags(kTypeSealed).Implements<IPlayerConnectionTransport>();
    d.Method<&PlayerConnectionInternal::Initialize>("Initialize", kVirtual);
    d.Method<&PlayerConnectionInternal::DisconnectAll>("DisconnectAll", kVirtual);
    d.Method<&PlayerConnectionInternal::Send>("Send", kVirtual).Params({"messageId", "data", "playerId"});
    d.Method<&PlayerConnectionInternal::TrySend>("TrySend", kVirtual).Params({"messageId", "data", "playerId"});
    d.Method<&PlayerConnectionInternal::Poll>("Poll", kVirtual);
    d.Method<&PlayerConnectionInternal::Register>("Register", kVirtual).Params({"messageId"});
    d.Method<&PlayerConnectionInternal::Unregister>("Unregister", kVirtual).Params({"messageId"});
    d.Method<&PlayerConnectionInternal::IsConnected>("IsConnected", kVirtual);
}
MANAGED_CLASS_DEFINE(PlayerConnectionInternal)

void PlayerConnectionInternal::Initialize()
{
    s_Initialize();
}

void PlayerConnectionInternal::DisconnectAll()
{
    s_DisconnectAll();
}

void PlayerConnectionInternal::Send(Guid messageId, ByteArray* data, int32_t playerId)
{
    CheckMessageId(messageId, kEmptyIdMessage);
    s_SendMessage(messageId.ToString().Get(), data, playerId);
}

bool PlayerConnectionInternal::TrySend(Guid messageId, ByteArray* data, int32_t playerId)
{
    CheckMessageId(messageId, kEmptyIdMessage);
    return s_TrySendMessage(messageId.ToString().Get(), data, playerId);
}

void PlayerConnectionInternal::Poll()
{
    s_PollInternal();
}

void PlayerConnectionInternal::Register(Guid messageId)
{
    s_RegisterInternal(messageId.ToString().Get());
}

void PlayerConnectionInternal::Unregister(Guid messageId)
{
    s_UnregisterInternal(messageId.ToString().Get());
}

bool PlayerConnectionInternal::IsConnected()
{
    return s_IsConnected();
}
} // namespace VeltoEngine

namespace VeltoEngine::Networking::PlayerConnection
{
namespace
{
using managed::Guid;
using managed::Ref;
using ByteArray = managed::Array<uint8_t>;
using PlayerIdList = managed::Collections::Generic::List<int32_t>;
using SubscriptionList = managed::Collections::Generic::List<Ref<MessageSubscription>>;

constexpr const char* kNamespace = "VeltoEngine.Networking.PlayerConnection";

PlayerConnectionStatics& Statics()
{
    return *managed::GetStatics<PlayerConnectionStatics>();
}

// A temporary subscriber's flag, set by the first message of its kind.
struct ReceivedFlag
{
    bool* received;
    void operator()(PlayerMessageArgs*) const { *received = true; }
};
} // namespace

void PlayerMessageArgs::Describe(managed::ClassBuilder<PlayerMessageArgs>& d)
{
    using namespace managed;
    d.Name(kNamespace, "PlayerMessageArgs", kCoreModuleAssembly).Flags(kTypeSealed);
    d.Field("playerId", &PlayerMessageArgs::playerId, kFieldPublic);
    d.Field("data", &PlayerMessageArgs::data, kFieldPublic);
}
MANAGED_CLASS_DEFINE(PlayerMessageArgs)

void MessageEvent::Describe(managed::ClassBuilder<MessageEvent>& d)
{
    d.Name(kNamespace, "PlayerConnectionEvents/MessageEvent", kCoreModuleAssembly).Serializable();
}
MANAGED_CLASS_DEFINE(MessageEvent)

void ConnectionChangeEvent::Describe(managed::ClassBuilder<ConnectionChangeEvent>& d)
{
    d.Name(kNamespace, "PlayerConnectionEvents/ConnectionChangeEvent", kCoreModuleAssembly).Serializable();
}
MANAGED_CLASS_DEFINE(ConnectionChangeEvent)

void MessageSubscription::Describe(managed::ClassBuilder<MessageSubscription>& d)
{
    using namespace managed;
    d.Name(kNamespace, "MessageSubscription", kCoreModuleAssembly).Flags(kTypeSealed).Serializable();
    d.Field("m_MessageKind", &MessageSubscription::m_MessageKind, kFieldPrivate).SerializeField();
    d.Field("m_SubscriberCount", &MessageSubscription::m_SubscriberCount, kFieldPrivate);
    d.Field("m_MessageEvent", &MessageSubscription::m_MessageEvent, kFieldPrivate).SerializeField();
}
MANAGED_CLASS_DEFINE(MessageSubscription)

MessageSubscription::MessageSubscription() : m_MessageEvent(managed::New<MessageEvent>())
{
}

Guid MessageSubscription::GetMessageKind() const
{
    return Guid::Parse(m_MessageKind.Get());
}

void MessageSubscription::SetMessageKind(Guid kind)
{
    m_MessageKind = kind.ToString();
}

void PlayerConnectionEvents::Describe(managed::ClassBuilder<PlayerConnectionEvents>& d)
{
    using namespace managed;
    d.Name(kNamespace, "PlayerConnectionEvents", kCoreModuleAssembly).Flags(kTypeSealed).Serializable();
    d.Field("m_Subscriptions", &PlayerConnectionEvents::m_Subscriptions, kFieldPublic);
    d.Field("m_ConnectionEvent", &PlayerConnectionEvents::m_ConnectionEvent, kFieldPublic);
    d.Field("m_DisconnectionEvent", &PlayerConnectionEvents::m_DisconnectionEvent, kFieldPublic);
    d.Method<&PlayerConnectionEvents::Add>("Add").Params({"messageId", "callback"});
    d.Method<&PlayerConnectionEvents::Remove>("Remove").Params({"messageId", "callback"});
    d.Method<&PlayerConnectionEvents::Deliver>("Deliver").Params({"messageId", "data", "playerId"});
}
MANAGED_CLASS_DEFINE(PlayerConnectionEvents)

PlayerConnectionEvents::PlayerConnectionEvents()
    : m_Subscriptions(managed::New<SubscriptionList>()), m_ConnectionEvent(managed::New<ConnectionChangeEvent>()),
      m_DisconnectionEvent(managed::New<ConnectionChangeEvent>())
{
}

bool PlayerConnectionEvents::HasSubscription(Guid kind) const
{
    for (const Ref<MessageSubscription>& subscription : *m_Subscriptions)
        if (subscription->GetMessageKind().Equals(kind))
            return true;
    return false;
}

void PlayerConnectionEvents::Add(Guid kind, MessageCallback* callback)
{
    Ref<MessageSubscription> found;
    for (const Ref<MessageSubscription>& subscription : *m_Subscriptions)
        if (subscription->GetMessageKind().Equals(kind))
        {
            found = subscription;
            break;
        }
    if (!found)
    {
        found = managed::New<MessageSubscription>();
        found->SetMessageKind(kind);
        m_Subscriptions->Add(found);
    }
    ++found->m_SubscriberCount;
    found->m_MessageEvent->AddListener(callback);
}

void PlayerConnectionEvents::Remove(Guid kind, MessageCallback* callback)
{
    for (int32_t i = 0; i < m_Subscriptions->GetCount(); ++i)
    {
        const Ref<MessageSubscription> subscription = m_Subscriptions->GetItem(i);
        if (!subscription->GetMessageKind().Equals(kind))
            continue;
        --subscription->m_SubscriberCount;
        subscription->m_MessageEvent->RemoveListener(callback);
        if (subscription->m_SubscriberCount <= 0)
            m_Subscriptions->RemoveAt(i);
        return;
    }
}

void PlayerConnectionEvents::Deliver(Guid kind, ByteArray* data, int32_t playerId)
{
    std::vector<Ref<MessageSubscription>> receivers;
    for (const Ref<MessageSubscription>& subscription : *m_Subscriptions)
        if (subscription->GetMessageKind().Equals(kind))
            receivers.push_back(subscription);
    if (receivers.empty())
    {
        const core::string text = core::string(PlayerConnection::kUnsubscribedKindMessage) + managed::String::ToUTF8(kind.ToString().Get());
        Debug::LogError(managed::String::Create(text.c_str()).Get());
        return;
    }
    Ref<PlayerMessageArgs> args = managed::New<PlayerMessageArgs>();
    args->playerId = playerId;
    args->data = data;
    for (const Ref<MessageSubscription>& subscription : receivers)
        subscription->m_MessageEvent->Invoke(args.Get());
}

void PlayerConnection::Describe(managed::ClassBuilder<PlayerConnection>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name(kNamespace, "PlayerConnection", kCoreModuleAssembly).Flags(kTypeSealed);
    d.Field("m_Events", &PlayerConnection::m_Events, kFieldPrivate).SerializeField();
    d.Field("m_ConnectedPlayers", &PlayerConnection::m_ConnectedPlayers, kFieldPrivate).SerializeField();
    d.Field("m_Initialized", &PlayerConnection::m_Initialized, kFieldPrivate);
    d.Method<&PlayerConnection::get_instance>("get_instance", kStatic | kMethodSpecialName);
    d.Method<&PlayerConnection::get_isConnected>("get_isConnected", kMethodPublic | kMethodSpecialName);
    d.Method<&PlayerConnection::OnEnable>("OnEnable", kMethodPrivate);
    d.Method<&PlayerConnection::Register>("Register").Params({"messageId", "callback"});
    d.Method<&PlayerConnection::Unregister>("Unregister").Params({"messageId", "callback"});
    d.Method<&PlayerConnection::RegisterConnectionListener>("RegisterConnectionListener").Params({"callback"});
    d.Method<&PlayerConnection::RegisterDisconnectionListener>("RegisterDisconnectionListener").Params({"callback"});
    d.Method<&PlayerConnection::Send>("Send").Params({"messageId", "data"});
    d.Method<&PlayerConnection::TrySend>("TrySend").Params({"messageId", "data"});
    d.Method<&PlayerConnection::BlockUntilMessage>("BlockUntilMessage").Params({"messageId", "timeout"});
    d.Method<&PlayerConnection::DisconnectAll>("DisconnectAll");
    d.Method<&PlayerConnection::MessageCallbackInternal>("MessageCallbackInternal", kMethodPrivate | kMethodStatic)
        .Params({"data", "size", "playerId", "messageId"});
    d.Method<&PlayerConnection::ConnectedCallbackInternal>("ConnectedCallbackInternal", kMethodPrivate | kMethodStatic).Params({"playerId"});
    d.Method<&PlayerConnection::DisconnectedCallback>("DisconnectedCallback", kMethodPrivate | kMethodStatic).Params({"playerId"});
}
MANAGED_CLASS_DEFINE(PlayerConnection)

void PlayerConnectionStatics::Describe(managed::ClassBuilder<PlayerConnectionStatics>& d)
{
    using namespace managed;
    d.Name(kNamespace, "PlayerConnection/Statics", kCoreModuleAssembly);
    d.Field("s_Instance", &PlayerConnectionStatics::s_Instance, kFieldPrivate | kFieldStatic);
    d.Field("s_ConnectionNative", &PlayerConnectionStatics::s_ConnectionNative, kFieldAssembly | kFieldStatic);
}
MANAGED_CLASS_DEFINE(PlayerConnectionStatics)

PlayerConnection::PlayerConnection() : m_Events(managed::New<PlayerConnectionEvents>()), m_ConnectedPlayers(managed::New<PlayerIdList>())
{
}

Ref<IPlayerConnectionTransport> PlayerConnection::GetConnectionNative()
{
    if (Statics().s_ConnectionNative)
        return Statics().s_ConnectionNative;
    return Ref<IPlayerConnectionTransport>(managed::New<PlayerConnectionInternal>());
}

void PlayerConnection::SetConnectionNative(IPlayerConnectionTransport* transport)
{
    Statics().s_ConnectionNative = Ref<IPlayerConnectionTransport>(transport);
}

Ref<PlayerConnection> PlayerConnection::get_instance()
{
    PlayerConnectionStatics& statics = Statics();
    if (Object::op_Equality(statics.s_Instance.Get(), nullptr))
    {
        Ref<PlayerConnection> made = ScriptableObject::CreateInstance<PlayerConnection>();
        if (made)
            made->set_hideFlags(HideFlags::HideAndDontSave);
        statics.s_Instance = made;
    }
    return statics.s_Instance;
}

bool PlayerConnection::get_isConnected()
{
    return GetConnectionNative()->IsConnected();
}

void PlayerConnection::OnEnable()
{
    if (m_Initialized)
        return;
    m_Initialized = true;
    GetConnectionNative()->Initialize();
}

void PlayerConnection::CheckKind(Guid messageId)
{
    CheckMessageId(messageId, kEmptyIdMessage);
}

void PlayerConnection::Register(Guid messageId, MessageCallback* callback)
{
    CheckKind(messageId);
    if (!m_Events->HasSubscription(messageId))
        GetConnectionNative()->Register(messageId);
    m_Events->Add(messageId, callback);
}

void PlayerConnection::Unregister(Guid messageId, MessageCallback* callback)
{
    m_Events->Remove(messageId, callback);
    if (!m_Events->HasSubscription(messageId))
        GetConnectionNative()->Unregister(messageId);
}

void PlayerConnection::RegisterConnectionListener(PlayerIdCallback* callback)
{
    const Ref<PlayerIdList> players = m_ConnectedPlayers;
    for (int32_t i = 0; i < players->GetCount(); ++i)
        callback->Invoke(players->GetItem(i));
    m_Events->m_ConnectionEvent->AddListener(callback);
}

void PlayerConnection::RegisterDisconnectionListener(PlayerIdCallback* callback)
{
    m_Events->m_DisconnectionEvent->AddListener(callback);
}

void PlayerConnection::Send(Guid messageId, ByteArray* data)
{
    CheckKind(messageId);
    GetConnectionNative()->Send(messageId, data, 0);
}

bool PlayerConnection::TrySend(Guid messageId, ByteArray* data)
{
    CheckKind(messageId);
    return GetConnectionNative()->TrySend(messageId, data, 0);
}

bool PlayerConnection::BlockUntilMessage(Guid messageId, int32_t timeoutMs)
{
    bool received = false;
    const Ref<MessageCallback> flag = MessageCallback::Create(ReceivedFlag{&received});
    const Ref<managed::Stopwatch> clock = managed::Stopwatch::StartNew();
    Register(messageId, flag.Get());
    while (clock->GetElapsedMilliseconds() < timeoutMs && !received)
        GetConnectionNative()->Poll();
    Unregister(messageId, flag.Get());
    return received;
}

void PlayerConnection::DisconnectAll()
{
    GetConnectionNative()->DisconnectAll();
}

void PlayerConnection::MessageCallbackInternal(intptr_t data, uint64_t size, uint64_t playerId, managed::String* messageId)
{
    Ref<ByteArray> bytes;
    if (size > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) || size > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        managed::Raise<managed::OverflowException>("The message is larger than a byte array can hold.");
    if (size > 0 && data == 0)
        managed::RaiseArgumentNullException("data");
    if (size > 0)
    {
        bytes = managed::NewArray<uint8_t>(static_cast<int32_t>(size));
        std::memcpy(bytes->GetData(), reinterpret_cast<const void*>(data), static_cast<size_t>(size));
    }
    const Guid kind = Guid::Parse(messageId);
    get_instance()->m_Events->Deliver(kind, bytes.Get(), static_cast<int32_t>(playerId));
}

void PlayerConnection::ConnectedCallbackInternal(int32_t playerId)
{
    const Ref<PlayerConnection> connection = get_instance();
    connection->m_ConnectedPlayers->Add(playerId);
    connection->m_Events->m_ConnectionEvent->Invoke(playerId);
}

void PlayerConnection::DisconnectedCallback(int32_t playerId)
{
    const Ref<PlayerConnection> connection = get_instance();
    connection->m_ConnectedPlayers->Remove(playerId);
    connection->m_Events->m_DisconnectionEvent->Invoke(playerId);
}
} // namespace VeltoEngine::Networking::PlayerConnection
