/*
 * Checks the TLS operations, chiefly through the interface table that the managed runtime
 * receives: keys, certificate lists, verification, handshakes, random bytes and the installation
 * of the table. Identities are made once and shared, List owns a certificate list for a scope, and
 * TLSContextTest joins a client and a server by a link and steps them in turns on one thread. An
 * error state is spent by its first error, so a test takes a fresh one to go on after an expected
 * error. The default key password and the installed mark are process-wide, and the tests that set
 * them leave them cleared.
 */
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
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

const TlsInterface& Tls()
{
    return GetTlsInterface();
}

// The keys and certificates of every test, made once: a test CA, and
// certificates it signs for "localhost" (valid, expired) and for another
// name.
struct Identities
{
    Identities()
    {
        maker.MakeKey(caKey);
        maker.MakeKey(serverKey);
        ca = maker.MakeCertificate(caKey, "Velto Test CA", caKey, "Velto Test CA", true);
        localhost = maker.MakeCertificate(serverKey, "localhost", caKey, "Velto Test CA", false);
        // The last two texts are the validity bounds, year first: from 2000-01-01 to 2001-01-01,
        // so the certificate is out of date on any present clock. All three server certificates
        // are made for serverKey, which is why the one serverKeyDer fits each of them.
        expired = maker.MakeCertificate(serverKey, "localhost", caKey, "Velto Test CA", false, "20000101000000", "20010101000000");
        otherName = maker.MakeCertificate(serverKey, "other.invalid", caKey, "Velto Test CA", false);
        serverKeyDer = IdentityMaker::KeyDer(serverKey);
    }
    IdentityMaker maker;
    IdentityMaker::Key caKey;
    IdentityMaker::Key serverKey;
    Bytes ca, localhost, expired, otherName, serverKeyDer;
};

Identities& GetIdentities()
{
    // Created on the first call and never deleted, so that the references and pointers the tests
    // hold into it stay valid to the end of the process.
    static Identities* identities = new Identities();
    return *identities;
}

// A list owned by the test.
struct List
{
    explicit List(const std::vector<Bytes>& certificates = {})
    {
        // One state serves the whole list: after a failed append the remaining ones do nothing,
        // and the check below reports the first error. ASSERT_EQ cannot be used in a constructor,
        // so a failure here is recorded but does not stop the test.
        TlsErrorState state = Tls().CreateErrorState();
        list = Tls().CreateX509List(&state);
        for (const Bytes& der : certificates)
            Tls().AppendX509ListDer(list, der.data(), der.size(), &state);
        EXPECT_EQ(state.code, kTlsErrorNone);
    }
    ~List() { Tls().FreeX509List(list); }
    List(const List&) = delete;
    List& operator=(const List&) = delete;
    TlsX509ListRef Ref()
    {
        // The state is dropped, so a failure shows only as the invalid handle 1. The reference
        // borrows the list and must not be used after this List is gone.
        TlsErrorState state = Tls().CreateErrorState();
        return Tls().GetX509ListRef(list, &state);
    }
    TlsX509List* list;
};

TEST(TLSInterfaceTest, TheTableStartsWithTheInvalidHandleAndTheDefaultRangeThenTheOperationsInOrder)
{
    EXPECT_EQ(Tls().invalidHandle, 1u);
    EXPECT_EQ(Tls().defaultProtocolRange.min, kTlsProtocolTls10);
    EXPECT_EQ(Tls().defaultProtocolRange.max, kTlsProtocolTls12);
    EXPECT_EQ(Tls().CreateErrorState, &tls::CreateErrorState);
    EXPECT_EQ(Tls().VerifyWithSystemTrust, &tls::VerifyWithSystemTrust);
    EXPECT_EQ(Tls().GenerateRandomBytes, &tls::GenerateRandomBytes);
    // The order of the table is part of the interface, so offsets are pinned here: an 8-byte
    // handle and two 4-byte protocol numbers make 16, followed by one pointer per operation. With
    // 8-byte pointers the system trust entry, the 15th, lies at 16 + 14 * 8 = 128 and the last at
    // 256. An operation added anywhere but at the end moves those behind it.
    EXPECT_EQ(offsetof(TlsInterface, VerifyWithSystemTrust), 16 + 14 * sizeof(void*));
    EXPECT_EQ(offsetof(TlsInterface, GenerateRandomBytes), 16 + 30 * sizeof(void*));
}

TEST(TLSInterfaceTest, TheFirstErrorRaisedWinsAndOnlyAStateOfTheLayerTakesOne)
{
    TlsErrorState state = Tls().CreateErrorState();
    EXPECT_EQ(state.code, kTlsErrorNone);
    EXPECT_EQ(state.reserved, 0u);
    Tls().RaiseError(&state, kTlsErrorInvalidFormat);
    Tls().RaiseError(&state, kTlsErrorInternal);
    EXPECT_EQ(state.code, kTlsErrorInvalidFormat);

    TlsErrorState foreign{0x12345678, 0, 0};
    Tls().RaiseError(&foreign, kTlsErrorInternal);
    EXPECT_EQ(foreign.code, 0u);
    Tls().RaiseError(nullptr, kTlsErrorInternal);
}

// A state that already holds an error makes every operation answer its
// failure value and touch nothing.
TEST(TLSInterfaceTest, AStateWithAnErrorMakesEveryOperationANoOpWithItsFailureValue)
{
    Identities& ids = GetIdentities();
    List list({ids.localhost});
    const TlsX509ListRef listRef = list.Ref();
    TlsErrorState fresh = Tls().CreateErrorState();
    const TlsX509Ref certificate = Tls().GetX509FromList(listRef, 0, &fresh);
    const std::string pem = IdentityMaker::Pem("CERTIFICATE", ids.localhost);
    // Passed as a key and as a context in the cases below. It is far too small to be a context,
    // which works only because each operation looks at the error state before it touches the
    // object. Its zeros also show that no random bytes were written.
    uint8_t buffer[16] = {};
    const TlsCallbacks callbacks{[](void*, uint8_t*, size_t, TlsErrorState*) -> size_t { return 0; },
                                 [](void*, const uint8_t*, size_t, TlsErrorState*) -> size_t { return 0; }, nullptr};

    struct Case
    {
        const char* operation;
        std::function<bool(TlsErrorState*)> failsQuietly;
    };
    // The lambdas compare with the failure values of the operations: handle 1, null, length 0, ~0u
    // (which is kTlsVerifyFatalError), protocol 3 and suite 0xFFFFFF.
    const Case cases[] = {
        {"GetKeyRef", [&](TlsErrorState* s) { return Tls().GetKeyRef(reinterpret_cast<TlsKey*>(buffer), s).handle == 1; }},
        {"ParseKeyDer",
         [&](TlsErrorState* s) { return Tls().ParseKeyDer(ids.serverKeyDer.data(), ids.serverKeyDer.size(), nullptr, 0, s) == nullptr; }},
        {"ParseKeyPem", [&](TlsErrorState* s) { return Tls().ParseKeyPem(pem.data(), pem.size(), nullptr, 0, s) == nullptr; }},
        {"ExportX509Der", [&](TlsErrorState* s) { return Tls().ExportX509Der(certificate, nullptr, 0, s) == 0; }},
        {"GetX509ListRef", [&](TlsErrorState* s) { return Tls().GetX509ListRef(list.list, s).handle == 1; }},
        {"GetX509FromList", [&](TlsErrorState* s) { return Tls().GetX509FromList(listRef, 0, s).handle == 1; }},
        {"CreateX509List", [&](TlsErrorState* s) { return Tls().CreateX509List(s) == nullptr; }},
        {"AppendX509ListPem", [&](TlsErrorState* s) { return Tls().AppendX509ListPem(list.list, pem.data(), pem.size(), s) == 0; }},
        {"VerifyWithExplicitCA",
         [&](TlsErrorState* s) { return Tls().VerifyWithExplicitCA(listRef, listRef, nullptr, kTlsNoName, nullptr, nullptr, s) == ~0u; }},
        {"VerifyWithSystemTrust",
         [&](TlsErrorState* s) { return Tls().VerifyWithSystemTrust(listRef, nullptr, kTlsNoName, nullptr, nullptr, s) == ~0u; }},
        {"CreateClientContext",
         [&](TlsErrorState* s) {
             return Tls().CreateClientContext({0, 2}, callbacks, "localhost", 9, s) == nullptr;
         }},
        {"ProcessHandshake", [&](TlsErrorState* s) { return Tls().ProcessHandshake(reinterpret_cast<TlsContext*>(buffer), s) == ~0u; }},
        {"Read", [&](TlsErrorState* s) { return Tls().Read(reinterpret_cast<TlsContext*>(buffer), buffer, 4, s) == 0; }},
        {"GetProtocol", [&](TlsErrorState* s) { return Tls().GetProtocol(reinterpret_cast<TlsContext*>(buffer), s) == 3; }},
        {"GetCipherSuite", [&](TlsErrorState* s) { return Tls().GetCipherSuite(reinterpret_cast<TlsContext*>(buffer), s) == 0xFFFFFF; }},
        {"GenerateRandomBytes",
         [&](TlsErrorState* s)
         {
             Tls().GenerateRandomBytes(buffer, sizeof(buffer), s);
             return buffer[0] == 0 && buffer[15] == 0;
         }},
    };
    for (const Case& c : cases)
    {
        TlsErrorState state = Tls().CreateErrorState();
        Tls().RaiseError(&state, kTlsErrorBufferOverflow);
        EXPECT_TRUE(c.failsQuietly(&state)) << c.operation;
        EXPECT_EQ(state.code, kTlsErrorBufferOverflow) << c.operation;
    }
    TlsErrorState after = Tls().CreateErrorState();
    // Appending an empty text is no error: the state would otherwise be spent and the next lookup
    // would answer 1. Index 0 found and index 1 missing mean that the refused append above added
    // nothing.
    EXPECT_EQ(Tls().AppendX509ListPem(list.list, "", 0, &after), 0u);
    EXPECT_NE(Tls().GetX509FromList(listRef, 0, &after).handle, 1u) << "the list kept its one certificate";
    EXPECT_EQ(Tls().GetX509FromList(listRef, 1, &after).handle, 1u);
}

TEST(TLSInterfaceTest, KeysParseFromDerAndPemAndAnEncryptedKeyNeedsItsPassword)
{
    Identities& ids = GetIdentities();
    TlsErrorState state = Tls().CreateErrorState();
    TlsKey* der = Tls().ParseKeyDer(ids.serverKeyDer.data(), ids.serverKeyDer.size(), nullptr, 0, &state);
    // ParseKeyPem does not ask for the label and decodes the body alone, so it arrives at the same
    // DER bytes as the first parse.
    const std::string pem = IdentityMaker::Pem("EC PRIVATE KEY", ids.serverKeyDer);
    TlsKey* fromPem = Tls().ParseKeyPem(pem.data(), pem.size(), nullptr, 0, &state);
    EXPECT_EQ(state.code, kTlsErrorNone);
    EXPECT_NE(der, nullptr);
    EXPECT_NE(fromPem, nullptr);
    EXPECT_NE(Tls().GetKeyRef(der, &state).handle, 1u);
    Tls().FreeKey(der);
    Tls().FreeKey(fromPem);

    const std::string password = "3f2504e0-4f89-11d3-9a0c-0305e82c3301";
    const Bytes encrypted = IdentityMaker::EncryptedKeyDer(ids.serverKey, password);
    ASSERT_FALSE(encrypted.empty());
    // No password and no default set: the key is refused as needing one.
    TlsErrorState none = Tls().CreateErrorState();
    EXPECT_EQ(Tls().ParseKeyDer(encrypted.data(), encrypted.size(), nullptr, 0, &none), nullptr);
    EXPECT_EQ(none.code, kTlsErrorInvalidPassword);
    const std::string encryptedPem = IdentityMaker::Pem("ENCRYPTED PRIVATE KEY", encrypted);
    TlsErrorState nonePem = Tls().CreateErrorState();
    EXPECT_EQ(Tls().ParseKeyPem(encryptedPem.data(), encryptedPem.size(), "", 0, &nonePem), nullptr);
    EXPECT_EQ(nonePem.code, kTlsErrorInvalidPassword);

    TlsErrorState given = Tls().CreateErrorState();
    TlsKey* decrypted = Tls().ParseKeyDer(encrypted.data(), encrypted.size(), password.data(), password.size(), &given);
    EXPECT_EQ(given.code, kTlsErrorNone);
    EXPECT_NE(decrypted, nullptr);
    Tls().FreeKey(decrypted);

    // The default password is a setting: in GUID form only, tried when the
    // caller gives none.
    EXPECT_FALSE(tls::SetDefaultKeyPassword("not a guid"));
    EXPECT_TRUE(tls::SetDefaultKeyPassword("00000000-0000-0000-0000-000000000000"));
    TlsErrorState wrongDefault = Tls().CreateErrorState();
    // A wrong password ends in kTlsErrorInvalidPassword in either of two ways: mbed TLS reports a
    // mismatch, or the padding happens to check, the parse fails on the decrypted bytes and
    // ParseKeyDer recognises the encrypted form of the input.
    EXPECT_EQ(Tls().ParseKeyDer(encrypted.data(), encrypted.size(), nullptr, 0, &wrongDefault), nullptr);
    EXPECT_EQ(wrongDefault.code, kTlsErrorInvalidPassword) << "the default is tried and does not match";
    TlsErrorState wrongGiven = Tls().CreateErrorState();
    EXPECT_EQ(Tls().ParseKeyDer(encrypted.data(), encrypted.size(), "wrong", 5, &wrongGiven), nullptr);
    EXPECT_EQ(wrongGiven.code, kTlsErrorInvalidPassword);
    EXPECT_TRUE(tls::SetDefaultKeyPassword(password));
    TlsErrorState byDefault = Tls().CreateErrorState();
    TlsKey* withDefault = Tls().ParseKeyDer(encrypted.data(), encrypted.size(), nullptr, 0, &byDefault);
    EXPECT_EQ(byDefault.code, kTlsErrorNone);
    EXPECT_NE(withDefault, nullptr);
    Tls().FreeKey(withDefault);
    // Clears the process-wide setting; left set, it would be tried for later keys parsed without a
    // password.
    EXPECT_TRUE(tls::SetDefaultKeyPassword(""));

    TlsErrorState garbage = Tls().CreateErrorState();
    // Well-formed DER that is no key: a sequence of 3 bytes holding the integer 5. Having no
    // algorithm identifier, it does not pass for an encrypted key either, which keeps the answer a
    // format error and not a password error.
    const uint8_t junk[] = {0x30, 0x03, 0x02, 0x01, 0x05};
    EXPECT_EQ(Tls().ParseKeyDer(junk, sizeof(junk), nullptr, 0, &garbage), nullptr);
    EXPECT_EQ(garbage.code, kTlsErrorInvalidFormat);
    EXPECT_NE(garbage.reserved, 0u) << "mbed TLS's value";
    TlsErrorState empty = Tls().CreateErrorState();
    EXPECT_EQ(Tls().ParseKeyDer(junk, 0, nullptr, 0, &empty), nullptr);
    EXPECT_EQ(empty.code, kTlsErrorInvalidArgument);
}

TEST(TLSInterfaceTest, PemListsAppendEachGoodBlockAndKeepTheErrorOfADamagedOne)
{
    Identities& ids = GetIdentities();
    struct Case
    {
        const char* name;
        std::string text;
        size_t appended;
        uint32_t code;
    };
    std::string damaged = IdentityMaker::Pem("CERTIFICATE", ids.ca);
    // The header line with this label is 27 characters long, so index 40 falls behind it, in the
    // Base64 body. An asterisk is not in the Base64 alphabet, and the block fails in decoding with
    // a format error.
    damaged[40] = '*';
    // Blocks before a damaged one stay in the list, hence 1 appended along with an error. A text
    // of white space alone is accepted as empty, whereas abc has no begin line and is a format
    // error. The body QUJ has 3 characters, fewer than a Base64 group of 4, which DecodePemBlock
    // reports as an invalid argument.
    const Case cases[] = {
        {"two good blocks", IdentityMaker::Pem("CERTIFICATE", ids.localhost) + IdentityMaker::Pem("CERTIFICATE", ids.ca), 2, 0},
        {"one damaged", IdentityMaker::Pem("CERTIFICATE", ids.localhost) + damaged, 1, kTlsErrorInvalidFormat},
        {"all whitespace", " \t\r\n\v\f ", 0, 0},
        {"three letters", "abc", 0, kTlsErrorInvalidFormat},
        {"a body of three characters", "-----BEGIN CERTIFICATE-----\nQUJ\n-----END CERTIFICATE-----\n", 0, kTlsErrorInvalidArgument},
    };
    for (const Case& c : cases)
    {
        List list;
        TlsErrorState state = Tls().CreateErrorState();
        EXPECT_EQ(Tls().AppendX509ListPem(list.list, c.text.data(), c.text.size(), &state), c.appended) << c.name;
        EXPECT_EQ(state.code, c.code) << c.name;
    }
}

TEST(TLSInterfaceTest, ExportGivesTheNeededLengthWithoutABufferAndRefusesASmallOne)
{
    Identities& ids = GetIdentities();
    List list({ids.localhost, ids.ca});
    TlsErrorState state = Tls().CreateErrorState();
    const TlsX509Ref second = Tls().GetX509FromList(list.Ref(), 1, &state);
    EXPECT_EQ(Tls().ExportX509Der(second, nullptr, 0, &state), ids.ca.size());
    Bytes copy(ids.ca.size());
    EXPECT_EQ(Tls().ExportX509Der(second, copy.data(), copy.size(), &state), ids.ca.size());
    EXPECT_EQ(copy, ids.ca);
    EXPECT_EQ(state.code, kTlsErrorNone);
    // One byte short gives length 0 and an overflow error, not a cut certificate. The state is
    // spent from here on, hence the new one below.
    EXPECT_EQ(Tls().ExportX509Der(second, copy.data(), copy.size() - 1, &state), 0u);
    EXPECT_EQ(state.code, kTlsErrorBufferOverflow);

    List copied;
    TlsErrorState copying = Tls().CreateErrorState();
    Tls().AppendX509ToList(copied.list, second, &copying);
    const TlsX509Ref copy0 = Tls().GetX509FromList(copied.Ref(), 0, &copying);
    EXPECT_NE(copy0.handle, second.handle) << "a copy";
    EXPECT_EQ(Tls().ExportX509Der(copy0, nullptr, 0, &copying), ids.ca.size());
    // A lookup past the end, or in a list without certificates, answers the invalid handle and
    // raises nothing, as the last check of this state confirms.
    EXPECT_EQ(Tls().GetX509FromList(copied.Ref(), 1, &copying).handle, 1u);
    List empty;
    EXPECT_EQ(Tls().GetX509FromList(empty.Ref(), 0, &copying).handle, 1u) << "an entry without data";
    EXPECT_EQ(copying.code, kTlsErrorNone);

    TlsErrorState parsed = Tls().CreateErrorState();
    TlsX509List* single = tls::ParseX509ListDer(ids.localhost.data(), ids.localhost.size(), &parsed);
    EXPECT_NE(single, nullptr);
    Tls().FreeX509List(single);
    const uint8_t junk[] = {1, 2, 3};
    EXPECT_EQ(tls::ParseX509ListDer(junk, sizeof(junk), &parsed), nullptr);
    EXPECT_EQ(parsed.code, kTlsErrorInvalidFormat);
}

TEST(TLSInterfaceTest, ExplicitTrustGivesTheConvertedFlagsAndACallbackDecides)
{
    Identities& ids = GetIdentities();
    List trust({ids.ca});
    struct Case
    {
        const char* name;
        const Bytes* leaf;
        const char* expected;
        uint32_t result;
    };
    // The two failing leaves differ from the good one in one respect each, so exactly one flag is
    // expected; the results are compared for equality, and a further flag would fail the case.
    // Without an expected name the length is kTlsNoName and the other name does not count.
    const Case cases[] = {
        {"trusted", &ids.localhost, "localhost", kTlsVerifyOk},
        {"another name", &ids.otherName, "localhost", kTlsVerifyNameMismatch},
        {"expired", &ids.expired, "localhost", kTlsVerifyExpired},
        {"no name check", &ids.otherName, nullptr, kTlsVerifyOk},
    };
    for (const Case& c : cases)
    {
        List chain({*c.leaf});
        TlsErrorState state = Tls().CreateErrorState();
        const uint32_t result = Tls().VerifyWithExplicitCA(
            chain.Ref(), trust.Ref(), c.expected, c.expected != nullptr ? std::strlen(c.expected) : kTlsNoName, nullptr, nullptr, &state);
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(state.code, kTlsErrorNone) << c.name;
    }

    List chain({ids.localhost});
    List empty;
    TlsErrorState untrusted = Tls().CreateErrorState();
    EXPECT_EQ(Tls().VerifyWithExplicitCA(chain.Ref(), empty.Ref(), "localhost", 9, nullptr, nullptr, &untrusted), kTlsVerifyNotTrusted);

    // The callback sees each certificate with the flags so far; its answer
    // for the leaf (the last call) is the result.
    struct Seen
    {
        std::vector<uint32_t> flags;
        uint32_t answer = 0;
    } seen;
    const TlsX509VerifyCallback record = [](void* data, TlsX509Ref, uint32_t flags, TlsErrorState*) -> uint32_t
    {
        Seen& s = *static_cast<Seen*>(data);
        s.flags.push_back(flags);
        return s.answer;
    };
    TlsErrorState accepted = Tls().CreateErrorState();
    // The chain has one certificate and the trust list is empty, so there is one call. It sees
    // flags already converted to the layer's values, and its answer 0 replaces
    // kTlsVerifyNotTrusted as the result.
    EXPECT_EQ(Tls().VerifyWithExplicitCA(chain.Ref(), empty.Ref(), "localhost", 9, record, &seen, &accepted), kTlsVerifyOk);
    EXPECT_EQ(seen.flags, std::vector<uint32_t>{kTlsVerifyNotTrusted});
    seen.answer = kTlsVerifyFatalError;
    TlsErrorState fatal = Tls().CreateErrorState();
    // This time the chain would be accepted and the callback alone refuses it. Its
    // kTlsVerifyFatalError becomes the result and also raises an error, unlike ordinary flags,
    // which leave the state without one.
    EXPECT_EQ(Tls().VerifyWithExplicitCA(chain.Ref(), trust.Ref(), "localhost", 9, record, &seen, &fatal), kTlsVerifyFatalError);
    EXPECT_EQ(fatal.code, kTlsErrorUserVerifyFailed);

    // The system trust (the Debian CA bundle) does not know the test CA.
    TlsErrorState system = Tls().CreateErrorState();
    // This holds on a machine without the bundle too, since the system trust is then an empty
    // list.
    EXPECT_EQ(Tls().VerifyWithSystemTrust(chain.Ref(), "localhost", 9, nullptr, nullptr, &system), kTlsVerifyNotTrusted);
    EXPECT_EQ(system.code, kTlsErrorNone);
}

// A server with its certificate and a client expecting "localhost", driven
// in turns until both handshakes end.
class TLSContextTest : public testing::Test
{
protected:
    void MakeServer(const Bytes& certificate)
    {
        Identities& ids = GetIdentities();
        m_ServerChain = std::make_unique<List>(std::vector<Bytes>{certificate});
        TlsErrorState state = Tls().CreateErrorState();
        TlsKey* key = Tls().ParseKeyDer(ids.serverKeyDer.data(), ids.serverKeyDer.size(), nullptr, 0, &state);
        m_Server = Tls().CreateServerContext(Tls().defaultProtocolRange, m_Link.ServerCallbacks(), m_ServerChain->Ref(),
                                             Tls().GetKeyRef(key, &state), &state);
        // The context works with its own copy of the key, so the caller's can go at once.
        Tls().FreeKey(key);
        ASSERT_EQ(state.code, kTlsErrorNone);
    }
    void MakeClient(const char* name = "localhost")
    {
        TlsErrorState state = Tls().CreateErrorState();
        m_Client = Tls().CreateClientContext(Tls().defaultProtocolRange, m_Link.ClientCallbacks(), name, std::strlen(name), &state);
        ASSERT_EQ(state.code, kTlsErrorNone);
    }
    // Trusts the test CA through the client's verification callback.
    void TrustTestCA()
    {
        // Needs m_Client, so MakeClient comes first. The callback gets a raw pointer to the list,
        // which is why the fixture owns it: it must live as long as the client may run a
        // handshake.
        m_Trust = std::make_unique<List>(std::vector<Bytes>{GetIdentities().ca});
        TlsErrorState state = Tls().CreateErrorState();
        Tls().SetVerifyCallback(
            m_Client,
            [](void* data, TlsX509ListRef chain, TlsErrorState* s) -> uint32_t
            { return GetTlsInterface().VerifyWithExplicitCA(chain, static_cast<List*>(data)->Ref(), "localhost", 9, nullptr, nullptr, s); },
            m_Trust.get(), &state);
    }
    struct Outcome
    {
        bool finished = false;
        uint32_t result = 0;
        TlsErrorState state{};
    };
    void Handshake()
    {
        // Both ends run on this thread, so an end that lacks input answers that it would block and
        // gets its next turn after the other has written. The limit of 50 turns makes a stalled
        // handshake fail the test instead of hanging it.
        for (int turn = 0; turn < 50 && !(Done(m_ClientOutcome) && Done(m_ServerOutcome)); ++turn)
        {
            Step(m_Client, m_ClientOutcome);
            Step(m_Server, m_ServerOutcome);
        }
    }
    static bool Done(const Outcome& outcome)
    {
        return outcome.finished || (outcome.state.code != 0 && outcome.state.code != kTlsErrorWouldBlock);
    }
    static void Step(TlsContext* context, Outcome& outcome)
    {
        // Leaves an end that is done alone, so that its result and its lasting error stay for the
        // test to check.
        if (Done(outcome))
            return;
        outcome.state = GetTlsInterface().CreateErrorState();
        outcome.result = GetTlsInterface().ProcessHandshake(context, &outcome.state);
        outcome.finished = outcome.state.code == kTlsErrorNone;
    }
    void TearDown() override
    {
        // Also called from within a test between its cases, so the pointers are reset below: the
        // next call must not free the contexts twice. Tests that make no server rely on
        // FreeContext accepting null.
        Tls().FreeContext(m_Client);
        Tls().FreeContext(m_Server);
        m_Client = nullptr;
        m_Server = nullptr;
    }

    MemoryLink m_Link;
    std::unique_ptr<List> m_ServerChain;
    std::unique_ptr<List> m_Trust;
    TlsContext* m_Server = nullptr;
    TlsContext* m_Client = nullptr;
    Outcome m_ClientOutcome;
    Outcome m_ServerOutcome;
};

TEST_F(TLSContextTest, ATrustedServerCompletesTheHandshakeOnTls12AndTheEndsExchangeData)
{
    MakeServer(GetIdentities().localhost);
    MakeClient();
    TrustTestCA();
    TlsErrorState early = Tls().CreateErrorState();
    uint8_t buffer[64];
    EXPECT_EQ(Tls().Read(m_Client, buffer, sizeof(buffer), &early), 0u);
    EXPECT_EQ(early.code, kTlsErrorInvalidState) << "no handshake yet";
    TlsErrorState protocol = Tls().CreateErrorState();
    EXPECT_EQ(Tls().GetProtocol(m_Client, &protocol), kTlsProtocolInvalid);
    EXPECT_EQ(protocol.code, kTlsErrorInvalidState);

    Handshake();
    ASSERT_TRUE(m_ClientOutcome.finished) << m_ClientOutcome.state.code;
    ASSERT_TRUE(m_ServerOutcome.finished) << m_ServerOutcome.state.code;
    EXPECT_EQ(m_ClientOutcome.result, kTlsVerifyOk);
    EXPECT_EQ(m_ServerOutcome.result, kTlsVerifyNotDone) << "the server verified no client";
    TlsErrorState state = Tls().CreateErrorState();
    EXPECT_EQ(Tls().GetProtocol(m_Client, &state), kTlsProtocolTls12);
    EXPECT_EQ(Tls().GetProtocol(m_Server, &state), kTlsProtocolTls12);
    EXPECT_EQ(Tls().GetCipherSuite(m_Client, &state), Tls().GetCipherSuite(m_Server, &state));
    EXPECT_NE(Tls().GetCipherSuite(m_Client, &state), kTlsInvalidCipherSuite);
    EXPECT_EQ(Tls().ProcessHandshake(m_Client, &state), kTlsVerifyOk) << "a finished handshake answers its result again";

    const std::string hello = "GET / HTTP/1.1\r\nHost: localhost\r\n\r\n";
    // The message has 16 + 17 + 2 = 35 bytes and fits in the 64-byte buffer, so a single read is
    // expected to bring all of it.
    EXPECT_EQ(Tls().Write(m_Client, reinterpret_cast<const uint8_t*>(hello.data()), hello.size(), &state), hello.size());
    const size_t read = Tls().Read(m_Server, buffer, sizeof(buffer), &state);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), read), hello);
    EXPECT_EQ(state.code, kTlsErrorNone);
    TlsErrorState blocked = Tls().CreateErrorState();
    EXPECT_EQ(Tls().Read(m_Server, buffer, sizeof(buffer), &blocked), 0u);
    EXPECT_EQ(blocked.code, kTlsErrorWouldBlock);

    Tls().NotifyClose(m_Client, &state);
    TlsErrorState closed = Tls().CreateErrorState();
    EXPECT_EQ(Tls().Read(m_Server, buffer, sizeof(buffer), &closed), 0u);
    EXPECT_EQ(closed.code, kTlsErrorStreamClosed);
    EXPECT_EQ(state.code, kTlsErrorNone);
    TlsErrorState afterClose = Tls().CreateErrorState();
    EXPECT_EQ(Tls().Write(m_Client, buffer, 1, &afterClose), 0u);
    EXPECT_EQ(afterClose.code, kTlsErrorStreamClosed);
}

TEST_F(TLSContextTest, ATransportThatEndsDuringTheHandshakeClosesTheContext)
{
    MakeClient();
    // Ends the client's side of the link, with no server made at all, so the handshake meets the
    // end of the stream instead of an answer.
    m_Link.client.ended = true;
    TlsErrorState ended = Tls().CreateErrorState();
    EXPECT_EQ(Tls().ProcessHandshake(m_Client, &ended), kTlsVerifyFatalError);
    EXPECT_EQ(ended.code, kTlsErrorStreamClosed);
    uint8_t buffer[16];
    TlsErrorState after = Tls().CreateErrorState();
    // The context remembers the end: the error is kTlsErrorStreamClosed, not the
    // kTlsErrorInvalidState that reading before a finished handshake gives otherwise.
    EXPECT_EQ(Tls().Read(m_Client, buffer, sizeof(buffer), &after), 0u);
    EXPECT_EQ(after.code, kTlsErrorStreamClosed);
}

TEST_F(TLSContextTest, ServerCertificatesForAnotherNameOrExpiredFailVerification)
{
    struct Case
    {
        const char* name;
        const Bytes* certificate;
        uint32_t flag;
    };
    const Case cases[] = {
        {"another name", &GetIdentities().otherName, kTlsVerifyNameMismatch},
        {"expired", &GetIdentities().expired, kTlsVerifyExpired},
    };
    for (const Case& c : cases)
    {
        // Both cases run in the same fixture, so each starts over. The old contexts go first and
        // then the link is reset, so that nothing of the previous handshake reaches the new
        // contexts; the outcomes are cleared because Step skips an end that is done.
        TearDown();
        m_Link.Reset();
        m_ClientOutcome = Outcome();
        m_ServerOutcome = Outcome();
        MakeServer(*c.certificate);
        MakeClient();
        TrustTestCA();
        Handshake();
        EXPECT_FALSE(m_ClientOutcome.finished) << c.name;
        // The refusal shows in two places: the flag from the callback's verification is the result
        // of the handshake, while the state carries only the general kTlsErrorInternal.
        EXPECT_EQ(m_ClientOutcome.result, c.flag) << c.name;
        EXPECT_EQ(m_ClientOutcome.state.code, kTlsErrorInternal) << c.name;
        EXPECT_FALSE(m_ServerOutcome.finished) << c.name << ": the refused server learns of it";
    }
}

TEST_F(TLSContextTest, AClientWithoutACallbackVerifiesThroughTheSystemTrustAndRejectsTheTestCA)
{
    MakeServer(GetIdentities().localhost);
    MakeClient();
    Handshake();
    EXPECT_FALSE(m_ClientOutcome.finished);
    EXPECT_NE(m_ClientOutcome.result, kTlsVerifyOk);
    EXPECT_EQ(m_ClientOutcome.result & kTlsVerifyNotTrusted, kTlsVerifyNotTrusted);
}

// The callbacks' choices: the server's certificate by the name in the
// client hello, and the client's own when the server asks for one.
struct Chosen
{
    TlsX509List* chain = nullptr;
    TlsKey* key = nullptr;
    std::vector<std::string> names;
};

void Choose(void* data, TlsContext*, const char* name, size_t nameLength, TlsX509ListRef* chain, TlsKeyRef* key, TlsErrorState* state)
{
    Chosen& chosen = *static_cast<Chosen*>(data);
    chosen.names.emplace_back(name, nameLength);
    *chain = GetTlsInterface().GetX509ListRef(chosen.chain, state);
    *key = GetTlsInterface().GetKeyRef(chosen.key, state);
}

TEST_F(TLSContextTest, CertificateCallbacksChooseTheServersCertificateByNameAndTheClientsWhenAsked)
{
    Identities& ids = GetIdentities();
    // The server starts with a certificate for another name; its callback
    // picks the one for "localhost".
    MakeServer(ids.otherName);
    MakeClient();
    TrustTestCA();
    // Another certificate for the same key, serverKey. Had the server kept its first certificate,
    // the client would report a name mismatch, so the finished handshake below proves the choice.
    List serverChoice({ids.localhost});
    TlsErrorState state = Tls().CreateErrorState();
    TlsKey* serverKey = Tls().ParseKeyDer(ids.serverKeyDer.data(), ids.serverKeyDer.size(), nullptr, 0, &state);
    Chosen forServer{serverChoice.list, serverKey, {}};
    Tls().SetCertificateCallback(m_Server, &Choose, &forServer, &state);

    IdentityMaker::Key clientKey;
    ids.maker.MakeKey(clientKey);
    List clientChoice({ids.maker.MakeCertificate(clientKey, "client", ids.caKey, "Velto Test CA", false)});
    const Bytes clientKeyDer = IdentityMaker::KeyDer(clientKey);
    TlsKey* clientTlsKey = Tls().ParseKeyDer(clientKeyDer.data(), clientKeyDer.size(), nullptr, 0, &state);
    Chosen forClient{clientChoice.list, clientTlsKey, {}};
    Tls().SetCertificateCallback(m_Client, &Choose, &forClient, &state);

    List clientTrust({ids.ca});
    Tls().RequireClientAuthentication(m_Server, clientTrust.Ref(), &state);
    // The client's certificate is issued to "client", which is no host name to compare, so this
    // verification passes kTlsNoName.
    Tls().SetVerifyCallback(
        m_Server,
        [](void* data, TlsX509ListRef chain, TlsErrorState* s) -> uint32_t {
            return GetTlsInterface().VerifyWithExplicitCA(chain, static_cast<List*>(data)->Ref(), nullptr, kTlsNoName, nullptr, nullptr, s);
        },
        &clientTrust, &state);
    ASSERT_EQ(state.code, kTlsErrorNone);

    Handshake();
    EXPECT_TRUE(m_ClientOutcome.finished) << m_ClientOutcome.state.code;
    EXPECT_TRUE(m_ServerOutcome.finished) << m_ServerOutcome.state.code;
    EXPECT_EQ(m_ClientOutcome.result, kTlsVerifyOk);
    EXPECT_EQ(m_ServerOutcome.result, kTlsVerifyOk) << "the client's certificate is trusted";
    // Each callback ran exactly once. The client's is given the name of the server it connects to,
    // not a name of its own.
    EXPECT_EQ(forServer.names, std::vector<std::string>{"localhost"});
    EXPECT_EQ(forClient.names, std::vector<std::string>{"localhost"});
    // The contexts live until TearDown, but the lists, keys and Chosen objects that their
    // callbacks use end with this test body, so no further handshake may run after this point.
    Tls().FreeKey(serverKey);
    Tls().FreeKey(clientTlsKey);
}

TEST_F(TLSContextTest, TheTraceCallbackReceivesTheLibrarysLines)
{
    MakeServer(GetIdentities().localhost);
    MakeClient();
    TrustTestCA();
    size_t lines = 0;
    TlsErrorState state = Tls().CreateErrorState();
    Tls().SetTraceCallback(
        m_Client, [](void* data, TlsContext*, const char*, size_t length) { *static_cast<size_t*>(data) += length > 0 ? 1 : 0; }, &lines,
        &state);
    Handshake();
    EXPECT_TRUE(m_ClientOutcome.finished);
    EXPECT_GT(lines, 0u);
}

TEST_F(TLSContextTest, ContextArgumentsAreChecked)
{
    MakeClient();
    // The same array serves both calls: a count of 2 includes the invalid value and is refused, a
    // count of 1 stops before it.
    const uint32_t suites[] = {0xC02B, kTlsInvalidCipherSuite};
    TlsErrorState invalidSuite = Tls().CreateErrorState();
    Tls().SetSupportedCipherSuites(m_Client, suites, 2, &invalidSuite);
    EXPECT_EQ(invalidSuite.code, kTlsErrorInvalidArgument);
    TlsErrorState suite = Tls().CreateErrorState();
    Tls().SetSupportedCipherSuites(m_Client, suites, 1, &suite);
    EXPECT_EQ(suite.code, kTlsErrorNone);

    List trust({GetIdentities().ca});
    TlsErrorState clientAuth = Tls().CreateErrorState();
    Tls().RequireClientAuthentication(m_Client, trust.Ref(), &clientAuth);
    EXPECT_EQ(clientAuth.code, kTlsErrorInvalidArgument) << "server contexts only";

    struct Case
    {
        const char* name;
        TlsProtocolRange range;
        TlsCallbacks callbacks;
    };
    // Each case breaks one argument and leaves the others valid, so the refusal can be put down to
    // that one. Creation is refused before a callback is needed, which allows the null user data.
    const Case cases[] = {
        {"maximum below minimum", {2, 1}, m_Link.ClientCallbacks()},
        {"a protocol above 2", {0, 3}, m_Link.ClientCallbacks()},
        {"no read callback", {0, 2}, {nullptr, &MemoryLink::WriteEnd, nullptr}},
        {"no write callback", {0, 2}, {&MemoryLink::ReadEnd, nullptr, nullptr}},
    };
    for (const Case& c : cases)
    {
        TlsErrorState state = Tls().CreateErrorState();
        EXPECT_EQ(Tls().CreateClientContext(c.range, c.callbacks, "localhost", 9, &state), nullptr) << c.name;
        EXPECT_EQ(state.code, kTlsErrorInvalidArgument) << c.name;
    }
}

TEST(TLSInterfaceTest, RandomBytesFillTheBufferInPieces)
{
    std::vector<uint8_t> first(3000, 0);
    std::vector<uint8_t> second(3000, 0);
    TlsErrorState state = Tls().CreateErrorState();
    Tls().GenerateRandomBytes(first.data(), first.size(), &state);
    Tls().GenerateRandomBytes(second.data(), second.size(), &state);
    EXPECT_EQ(state.code, kTlsErrorNone);
    EXPECT_NE(first, second);
    // The last piece starts at 2048 and has 3000 - 2048 = 952 bytes. Left out, it would hold 952
    // zeros; filled, it holds about 952 / 256, or 4.
    EXPECT_NE(std::count(first.begin() + 2048, first.end(), 0), 952) << "the last piece is filled too";
    Tls().GenerateRandomBytes(nullptr, 4, &state);
    EXPECT_EQ(state.code, kTlsErrorInvalidArgument);
}

// Kept at namespace scope because install is a plain function pointer: the lambda that records the
// tables cannot capture a local vector.
std::vector<const TlsInterface*> s_Installed;

TEST(TLSInterfaceTest, TheLayerIsHandedToTheManagedRuntimeOnceUntilShutDown)
{
    s_Installed.clear();
    ManagedTlsInstallation recorder;
    recorder.install = [](const TlsInterface* table) { s_Installed.push_back(table); };
    Seam<ManagedTlsInstallation>::ScopedOverride seam(recorder);
    // Clears a mark that an earlier installation in this process may have left, which would turn
    // the first install into a no-op. Of the two installs that follow, only the first hands over
    // the table.
    UninstallTlsLayer();
    InstallTlsLayer();
    InstallTlsLayer();
    EXPECT_TRUE(IsTlsLayerInstalled());
    EXPECT_EQ(s_Installed, std::vector<const TlsInterface*>{&GetTlsInterface()});
    UninstallTlsLayer();
    EXPECT_FALSE(IsTlsLayerInstalled());
    // Once the mark is cleared, installing hands the table over again, which makes the second
    // entry. The last call leaves the layer uninstalled for other tests.
    InstallTlsLayer();
    EXPECT_EQ(s_Installed.size(), 2u);
    UninstallTlsLayer();
}
} // namespace
