/*
 * Tests the script-side player connection from both ends: what it asks of its transport, and what
 * its listeners hear when the engine's callbacks arrive. A counting transport is installed for the
 * length of a scope, and messages are delivered by calling the static callbacks directly.
 * Listeners write into one shared list, so the tests can check order as well as content. The
 * connection is a single static instance, which the fixture destroys after each test so that the
 * next starts with fresh subscriptions and players.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Statics.h"
#include "Runtime/BaseClasses/Object.h"
#include "ScriptingApi/Core/PlayerConnection.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"

namespace
{
using apitest::CallAndCatch;
using managed::Guid;
using managed::Ref;
namespace pc = VeltoEngine::Networking::PlayerConnection;

// A transport that counts what the connection asks of it; its poll can
// deliver one message of a kind, as a tool sending it would.
class CountingTransport final : public managed::Object, public VeltoEngine::IPlayerConnectionTransport
{
    MANAGED_CLASS(CountingTransport, managed::Object)

public:
    void Initialize() override { ++initializes; }
    void DisconnectAll() override { ++disconnects; }
    // Only the player id is recorded; the kind and the data are ignored.
    void Send(Guid, managed::Array<uint8_t>*, int32_t playerId) override { sentTo.push_back(playerId); }
    bool TrySend(Guid, managed::Array<uint8_t>*, int32_t playerId) override
    {
        sentTo.push_back(playerId);
        return true;
    }
    void Poll() override
    {
        ++polls;
        if (deliverOnPoll)
        {
            // The payload lives on the stack for this call alone, so the connection must take its
            // own copy before a listener keeps the data. It arrives as one byte from player 4,
            // inside Poll itself.
            const uint8_t payload[] = {9};
            pc::PlayerConnection::MessageCallbackInternal(reinterpret_cast<intptr_t>(payload), 1, 4, deliveredKind.ToString().Get());
        }
    }
    // Kinds are kept in their text form, so tests can compare them with the text they were parsed
    // from.
    void Register(Guid kind) override { registered.push_back(managed::String::ToUTF8(kind.ToString().Get()).c_str()); }
    void Unregister(Guid kind) override { unregistered.push_back(managed::String::ToUTF8(kind.ToString().Get()).c_str()); }
    bool IsConnected() override { return true; }

    int initializes = 0, disconnects = 0, polls = 0;
    bool deliverOnPoll = false;
    Guid deliveredKind;
    std::vector<int32_t> sentTo;
    std::vector<std::string> registered, unregistered;
};

void CountingTransport::Describe(managed::ClassBuilder<CountingTransport>& d)
{
    d.Name("PlayerConnectionTests", "CountingTransport", "PlayerConnectionTests.dll").Implements<VeltoEngine::IPlayerConnectionTransport>();
}
MANAGED_CLASS_DEFINE(CountingTransport)

// Puts a transport under the connection while it lives.
class ScopedTransport
{
public:
    // Takes a plain pointer, so tests declare the Ref to the transport first: locals are destroyed
    // in reverse order, and the transport is uninstalled before its reference goes. Passing null
    // on the way out puts the inert transport back in use.
    explicit ScopedTransport(VeltoEngine::IPlayerConnectionTransport* transport) { pc::PlayerConnection::SetConnectionNative(transport); }
    ~ScopedTransport() { pc::PlayerConnection::SetConnectionNative(nullptr); }
    // A copy would uninstall the transport when it died, while the first scope was still running.
    ScopedTransport(const ScopedTransport&) = delete;
    ScopedTransport& operator=(const ScopedTransport&) = delete;
};

Guid Kind(const char* text)
{
    return Guid::Parse(managed::String::Create(text).Get());
}

// Lower case with hyphens, as Guid::ToString writes it. The tests compare this text with recorded
// kinds and with the end of a log message, so another spelling of the same guid would fail.
const char* const kPoseKind = "6a3c1f0e-2b4d-4c8e-9f10-0123456789ab";

// The callbacks capture nothing and reach their results through this list. It lives as long as the
// process, so SetUp clears it, and tests clear it again between steps.
std::vector<int32_t>& Seen()
{
    static std::vector<int32_t> s_Seen;
    return s_Seen;
}

class PlayerConnectionTest : public apitest::ScriptingApiTest
{
protected:
    void SetUp() override
    {
        ScriptingApiTest::SetUp();
        Seen().clear();
    }
    void TearDown() override
    {
        // Asks the static for an existing instance, because get_instance would create one just to
        // destroy it. This comes before the base TearDown, while objects can still be destroyed.
        if (Ref<pc::PlayerConnection> connection = Existing())
            VeltoEngine::Object::DestroyImmediate(connection.Get(), false);
        ScriptingApiTest::TearDown();
    }

    static Ref<pc::PlayerConnection> Existing() { return managed::GetStatics<pc::PlayerConnectionStatics>()->s_Instance; }
    static size_t Count(const std::vector<std::string>& ids) { return ids.size(); }
};

TEST_F(PlayerConnectionTest, OneHiddenInstanceInitialisedOnceAndMadeAgainAfterItIsDestroyed)
{
    Ref<CountingTransport> transport = managed::New<CountingTransport>();
    ScopedTransport scoped(transport.Get());
    Ref<pc::PlayerConnection> first = pc::PlayerConnection::get_instance();
    ASSERT_TRUE(first);
    EXPECT_EQ(first.Get(), pc::PlayerConnection::get_instance().Get());
    // The flags are read from the native object behind the wrapper.
    EXPECT_EQ(static_cast<::Object*>(first->GetCachedPtr())->GetHideFlags(), 61u);
    EXPECT_EQ(transport->initializes, 1);
    // Calls OnEnable a second time by hand; the first call came with the creation of the instance.
    first->OnEnable();
    EXPECT_EQ(transport->initializes, 1) << "only the first enable initialises";

    VeltoEngine::Object::DestroyImmediate(first.Get(), false);
    Ref<pc::PlayerConnection> second = pc::PlayerConnection::get_instance();
    ASSERT_TRUE(second);
    // The first wrapper is still held by its Ref after the native object is destroyed, so its
    // address cannot have been reused for the second.
    EXPECT_NE(first.Get(), second.Get());
    EXPECT_EQ(transport->initializes, 2);
}

TEST_F(PlayerConnectionTest, OneRegistrationPerKindWhateverTheNumberOfCallbacks)
{
    Ref<CountingTransport> transport = managed::New<CountingTransport>();
    ScopedTransport scoped(transport.Get());
    Ref<pc::PlayerConnection> connection = pc::PlayerConnection::get_instance();
    // The two callbacks record different things, the sender and the second byte of the data, so
    // the list shows which ran and in what order.
    Ref<pc::MessageCallback> first = pc::MessageCallback::Create([](pc::PlayerMessageArgs* args) { Seen().push_back(args->playerId); });
    Ref<pc::MessageCallback> second = pc::MessageCallback::Create([](pc::PlayerMessageArgs* args) { Seen().push_back(args->data->Data()[1]); });
    connection->Register(Kind(kPoseKind), first.Get());
    connection->Register(Kind(kPoseKind), second.Get());
    // The transport hears of a kind on its first callback only, not once for each.
    ASSERT_EQ(Count(transport->registered), 1u);
    EXPECT_EQ(transport->registered[0], kPoseKind);

    // A message of the kind reaches both, in order, with its own copy of the bytes.
    uint8_t payload[] = {1, 2, 3};
    pc::PlayerConnection::MessageCallbackInternal(reinterpret_cast<intptr_t>(payload), 3, 7, managed::String::Create(kPoseKind).Get());
    // The values from the first delivery are already in the list, which must stay {7, 2}. The next
    // delivery reads this changed byte, so the remaining callback then records 0.
    payload[1] = 0;
    EXPECT_EQ(Seen(), (std::vector<int32_t>{7, 2}));

    connection->Unregister(Kind(kPoseKind), first.Get());
    // One callback still listens, so the transport must keep the kind registered. Only removing
    // the last one, below, unregisters it.
    EXPECT_EQ(Count(transport->unregistered), 0u);
    Seen().clear();
    pc::PlayerConnection::MessageCallbackInternal(reinterpret_cast<intptr_t>(payload), 3, 7, managed::String::Create(kPoseKind).Get());
    EXPECT_EQ(Seen(), (std::vector<int32_t>{0}));
    connection->Unregister(Kind(kPoseKind), second.Get());
    EXPECT_EQ(Count(transport->unregistered), 1u);

    // Nobody listens any more: the message is logged and dropped.
    apitest::LoggedMessages log;
    Seen().clear();
    // A null pointer is accepted with length 0. With length 4 it raises ArgumentNullException, as
    // checked further down.
    pc::PlayerConnection::MessageCallbackInternal(0, 0, 7, managed::String::Create(kPoseKind).Get());
    EXPECT_TRUE(Seen().empty());
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0], std::string(pc::PlayerConnection::kUnsubscribedKindMessage) + kPoseKind);
    EXPECT_EQ(CallAndCatch([] { pc::PlayerConnection::MessageCallbackInternal(0, 4, 7, managed::String::Create(kPoseKind).Get()); })
                  .rfind("System.ArgumentNullException", 0),
              0u);
    EXPECT_EQ(CallAndCatch([] { pc::PlayerConnection::MessageCallbackInternal(0, 0, 7, managed::String::Create("not a guid").Get()); })
                  .rfind("System.FormatException", 0),
              0u);
}

TEST_F(PlayerConnectionTest, ConnectionListenersHearTheToolsAlreadyConnectedInOrder)
{
    Ref<CountingTransport> transport = managed::New<CountingTransport>();
    ScopedTransport scoped(transport.Get());
    Ref<pc::PlayerConnection> connection = pc::PlayerConnection::get_instance();
    // Both tools connect before anyone listens. Registering then calls the new listener at once
    // for each of them in order of connection, 7 before 3, and later arrivals reach it as they
    // come.
    pc::PlayerConnection::ConnectedCallbackInternal(7);
    pc::PlayerConnection::ConnectedCallbackInternal(3);
    connection->RegisterConnectionListener(pc::PlayerIdCallback::Create([](int32_t id) { Seen().push_back(id); }).Get());
    EXPECT_EQ(Seen(), (std::vector<int32_t>{7, 3}));
    pc::PlayerConnection::ConnectedCallbackInternal(5);
    EXPECT_EQ(Seen(), (std::vector<int32_t>{7, 3, 5}));

    Seen().clear();
    // Records the id negated, so that in the shared list a disconnection cannot be mistaken for a
    // connection.
    connection->RegisterDisconnectionListener(pc::PlayerIdCallback::Create([](int32_t id) { Seen().push_back(-id); }).Get());
    EXPECT_TRUE(Seen().empty()) << "a disconnection listener is not called for the tools connected";
    pc::PlayerConnection::DisconnectedCallback(7);
    EXPECT_EQ(Seen(), (std::vector<int32_t>{-7}));
    const auto* players = connection->GetConnectedPlayers();
    // Player 7 has left the list and the others keep their order, 3 then 5. Asserted first because
    // the items are then read by index.
    ASSERT_EQ(players->GetCount(), 2);
    EXPECT_EQ(players->GetItem(0), 3);
    EXPECT_EQ(players->GetItem(1), 5);
}

TEST_F(PlayerConnectionTest, BlockUntilMessagePollsUntilTheKindArrives)
{
    Ref<CountingTransport> transport = managed::New<CountingTransport>();
    ScopedTransport scoped(transport.Get());
    Ref<pc::PlayerConnection> connection = pc::PlayerConnection::get_instance();
    // With a timeout of 0 the wait ends before the first poll, yet the temporary subscriber has
    // already been registered and must still be removed.
    EXPECT_FALSE(connection->BlockUntilMessage(Kind(kPoseKind), 0));
    EXPECT_EQ(transport->polls, 0);
    EXPECT_EQ(Count(transport->registered), 1u);
    EXPECT_EQ(Count(transport->unregistered), 1u) << "the temporary subscriber is gone";

    transport->deliverOnPoll = true;
    transport->deliveredKind = Kind(kPoseKind);
    // The long timeout is never used up: the first poll delivers the message from inside Poll, and
    // the wait ends after that single poll.
    EXPECT_TRUE(connection->BlockUntilMessage(Kind(kPoseKind), 60000));
    EXPECT_EQ(transport->polls, 1);
    // Neither the wait that timed out nor the one that succeeded leaves a subscription behind.
    EXPECT_EQ(connection->GetEvents()->m_Subscriptions->GetCount(), 0);
}

TEST_F(PlayerConnectionTest, SendsGoToPlayerZeroAndTheInertTransportAnswersNo)
{
    {
        // The block limits the life of the counting transport, so the rest of the test runs on the
        // inert one.
        Ref<CountingTransport> transport = managed::New<CountingTransport>();
        ScopedTransport scoped(transport.Get());
        Ref<pc::PlayerConnection> connection = pc::PlayerConnection::get_instance();
        connection->Send(Kind(kPoseKind), nullptr);
        EXPECT_TRUE(connection->TrySend(Kind(kPoseKind), nullptr));
        connection->DisconnectAll();
        // One zero from Send and one from TrySend: player 0 is passed when the caller names no
        // player.
        EXPECT_EQ(transport->sentTo, (std::vector<int32_t>{0, 0}));
        EXPECT_EQ(transport->disconnects, 1);
    }
    Ref<pc::PlayerConnection> connection = pc::PlayerConnection::get_instance();
    EXPECT_FALSE(connection->TrySend(Kind(kPoseKind), nullptr));
    EXPECT_FALSE(connection->get_isConnected());
    connection->Send(Kind(kPoseKind), nullptr);
    connection->Register(Kind(kPoseKind), pc::MessageCallback::Create([](pc::PlayerMessageArgs*) {}).Get());
    // Nothing can arrive over the inert transport, so the wait runs out and answers false, even
    // with a callback registered for the kind.
    EXPECT_FALSE(connection->BlockUntilMessage(Kind(kPoseKind), 1));

    // Goes round PlayerConnection to the transport class itself, which makes its own check for an
    // empty id. The message is searched for inside the text, since the exception may add more
    // around it.
    Ref<VeltoEngine::PlayerConnectionInternal> internals = managed::New<VeltoEngine::PlayerConnectionInternal>();
    const std::string refused = CallAndCatch([&] { internals->Send(Guid::Empty(), nullptr, 0); });
    EXPECT_EQ(refused.rfind("System.ArgumentException", 0), 0u) << refused;
    EXPECT_NE(refused.find(VeltoEngine::PlayerConnectionInternal::kEmptyIdMessage), std::string::npos) << refused;
    EXPECT_EQ(CallAndCatch([&] { internals->TrySend(Guid::Empty(), nullptr, 0); }).rfind("System.ArgumentException", 0), 0u);
}

TEST_F(PlayerConnectionTest, TheEmptyGuidIsRefusedAndNothingIsRegisteredOrSent)
{
    Ref<CountingTransport> transport = managed::New<CountingTransport>();
    ScopedTransport scoped(transport.Get());
    Ref<pc::PlayerConnection> connection = pc::PlayerConnection::get_instance();
    Ref<pc::MessageCallback> callback = pc::MessageCallback::Create([](pc::PlayerMessageArgs*) {});
    // The three calls run in this order while the array is being built, before the checks below
    // look at the transport.
    const std::string refusals[] = {
        CallAndCatch([&] { connection->Register(Guid::Empty(), callback.Get()); }),
        CallAndCatch([&] { connection->Send(Guid::Empty(), nullptr); }),
        CallAndCatch([&] { connection->TrySend(Guid::Empty(), nullptr); }),
    };
    for (const std::string& refusal : refusals)
        EXPECT_EQ(refusal.rfind("System.ArgumentException", 0), 0u) << refusal;
    // The refusal must come before anything reaches the transport or the subscription list; an
    // exception raised after a partial registration would fail here.
    EXPECT_EQ(Count(transport->registered), 0u);
    EXPECT_TRUE(transport->sentTo.empty());
    EXPECT_EQ(connection->GetEvents()->m_Subscriptions->GetCount(), 0);
}
} // namespace
