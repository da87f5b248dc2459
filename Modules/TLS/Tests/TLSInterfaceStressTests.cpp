/*
 * Drives the TLS layer from several threads at once to show that its process-wide parts stand
 * concurrent use. Six threads each verify a certificate, draw random bytes and run client-server
 * connections over links of their own, while a seventh keeps changing the default key password.
 * Contexts, lists, keys and error states belong to one thread each; the threads share the bytes of
 * the identities, which they only read, and a counter of the connections that went through.
 */
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Modules/TLS/TLSInterface.h"
#include "Modules/TLS/Tests/TLSTestIdentities.h"
#include "Modules/TLS/Tests/TLSTestLink.h"

namespace
{
using tls_test::Bytes;
using tls_test::IdentityMaker;
using tls_test::MemoryLink;

struct SharedIdentities
{
    Bytes ca, localhost, key;
};

// The client's verification callback: data is the list of trusted certificates handed to
// SetVerifyCallback, so that list has to outlive the handshake. The length 9 is that of
// "localhost".
uint32_t TrustCA(void* data, TlsX509ListRef chain, TlsErrorState* state)
{
    const TlsInterface& tls = GetTlsInterface();
    return tls.VerifyWithExplicitCA(chain, tls.GetX509ListRef(static_cast<TlsX509List*>(data), state), "localhost", 9, nullptr, nullptr,
                                    state);
}

// One connection of a thread: a handshake through the shared generator, a
// message each way, the close. Answers whether all of it went through.
bool RunConnection(const SharedIdentities& ids)
{
    const TlsInterface& tls = GetTlsInterface();
    TlsErrorState state = tls.CreateErrorState();
    TlsX509List* chain = tls.CreateX509List(&state);
    tls.AppendX509ListDer(chain, ids.localhost.data(), ids.localhost.size(), &state);
    TlsX509List* trust = tls.CreateX509List(&state);
    tls.AppendX509ListDer(trust, ids.ca.data(), ids.ca.size(), &state);
    TlsKey* key = tls.ParseKeyDer(ids.key.data(), ids.key.size(), nullptr, 0, &state);
    MemoryLink link;
    TlsContext* server = tls.CreateServerContext(tls.defaultProtocolRange, link.ServerCallbacks(), tls.GetX509ListRef(chain, &state),
                                                 tls.GetKeyRef(key, &state), &state);
    TlsContext* client = tls.CreateClientContext(tls.defaultProtocolRange, link.ClientCallbacks(), "localhost", 9, &state);
    tls.SetVerifyCallback(client, &TrustCA, trust, &state);
    // One look at the state covers the whole set-up: the first error stays and turns the later
    // calls into no-ops.
    bool ok = state.code == kTlsErrorNone;
    bool clientDone = false;
    bool serverDone = false;
    for (int turn = 0; ok && turn < 50 && !(clientDone && serverDone); ++turn)
    {
        for (auto [context, done] : {std::pair{client, &clientDone}, std::pair{server, &serverDone}})
        {
            if (*done)
                continue;
            // A new state per step, since one that holds kTlsErrorWouldBlock would make every
            // later handshake call do nothing. Would-block is the normal answer while the other
            // end, driven by this same thread, has yet to send.
            TlsErrorState step = tls.CreateErrorState();
            const uint32_t result = tls.ProcessHandshake(context, &step);
            *done = step.code == kTlsErrorNone;
            // The server verified no client: its result stays "not done".
            ok = ok && (!*done || result == (context == client ? kTlsVerifyOk : kTlsVerifyNotDone));
            ok = ok && (step.code == kTlsErrorNone || step.code == kTlsErrorWouldBlock);
        }
    }
    ok = ok && clientDone && serverDone;
    uint8_t buffer[32];
    const uint8_t ping[] = {'p', 'i', 'n', 'g'};
    ok = ok && tls.Write(client, ping, sizeof(ping), &state) == sizeof(ping) &&
         tls.Read(server, buffer, sizeof(buffer), &state) == sizeof(ping);
    tls.NotifyClose(client, &state);
    ok = ok && state.code == kTlsErrorNone;
    tls.FreeContext(client);
    tls.FreeContext(server);
    tls.FreeKey(key);
    tls.FreeX509List(trust);
    tls.FreeX509List(chain);
    return ok;
}

// Threads share the layer's generator, its lazily made state, the system
// trust and the default password setting: each runs connections and draws
// random bytes while another changes the setting.
TEST(TLSInterfaceStressTest, ConnectionsOnManyThreadsShareTheGeneratorAndTheSettings)
{
    IdentityMaker maker;
    IdentityMaker::Key caKey;
    IdentityMaker::Key serverKey;
    maker.MakeKey(caKey);
    maker.MakeKey(serverKey);
    SharedIdentities ids{maker.MakeCertificate(caKey, "Velto Test CA", caKey, "Velto Test CA", true),
                         maker.MakeCertificate(serverKey, "localhost", caKey, "Velto Test CA", false), IdentityMaker::KeyDer(serverKey)};

    constexpr int kThreads = 6;
    constexpr int kConnections = 3;
    std::atomic<int> succeeded{0};
    std::atomic<bool> stop{false};
    std::thread setter(
        [&]
        {
            // The keys parsed meanwhile are not encrypted, so the setting cannot change their
            // outcome, whichever value a thread reads.
            for (int i = 0; !stop; ++i)
                tls::SetDefaultKeyPassword(i % 2 == 0 ? "3f2504e0-4f89-11d3-9a0c-0305e82c3301" : "");
        });
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&]
            {
                const TlsInterface& tls = GetTlsInterface();
                for (int c = 0; c < kConnections; ++c)
                {
                    std::vector<uint8_t> bytes(3000);
                    TlsErrorState state = tls.CreateErrorState();
                    tls.GenerateRandomBytes(bytes.data(), bytes.size(), &state);
                    TlsX509List* list = tls.CreateX509List(&state);
                    tls.AppendX509ListDer(list, ids.localhost.data(), ids.localhost.size(), &state);
                    // The verdict is ignored: a certificate unknown to the system trust gives
                    // flags, not an error, and only an error in the state stops the connection
                    // below.
                    tls.VerifyWithSystemTrust(tls.GetX509ListRef(list, &state), "localhost", 9, nullptr, nullptr, &state);
                    tls.FreeX509List(list);
                    if (state.code == kTlsErrorNone && RunConnection(ids))
                        ++succeeded;
                }
            });
    }
    // The workers are joined before stop is set, so the setting keeps changing until the last
    // connection ends. It is cleared afterwards because it is process-wide and would be tried for
    // keys that other tests parse.
    for (std::thread& thread : threads)
        thread.join();
    stop = true;
    setter.join();
    tls::SetDefaultKeyPassword("");
    EXPECT_EQ(succeeded.load(), kThreads * kConnections);
}
} // namespace
