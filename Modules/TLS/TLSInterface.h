#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Runtime/Utilities/Seam.h"

class ModuleRegistration;

// The TLS layer that the managed class library's secure sockets run on:
// error states, private keys, X.509 certificates and lists, chain
// verification, TLS client and server contexts over the caller's read and
// write callbacks, and random bytes, all over mbed TLS. The operations are
// one table of plain functions (TlsInterface), built once and handed to the
// managed runtime when the engine initialises.
//
// Every operation takes an error state and does nothing (answering its
// failure value) unless the state is usable: made by CreateErrorState and
// holding no error yet. The first error raised wins.
//
// Threads: any thread; one context is used by one thread at a time (the
// caller serialises the calls on a context).

// Error codes the layer raises.
enum : uint32_t
{
    kTlsErrorNone = 0,
    kTlsErrorInvalidArgument = 1,
    kTlsErrorInvalidFormat = 2,
    kTlsErrorInvalidPassword = 3,
    kTlsErrorInvalidState = 4,
    kTlsErrorBufferOverflow = 5,
    kTlsErrorInternal = 7,
    kTlsErrorNoEntropy = 9,
    kTlsErrorStreamClosed = 10,
    kTlsErrorWouldBlock = 0x100001,
    kTlsErrorUserVerifyFailed = 0x100004,
};

// The verification result: 0 trusted, otherwise flags; all ones when the
// verification could not run.
enum : uint32_t
{
    kTlsVerifyOk = 0,
    kTlsVerifyExpired = 0x1,
    kTlsVerifyRevoked = 0x2,
    kTlsVerifyNameMismatch = 0x4,
    kTlsVerifyNotTrusted = 0x8,
    kTlsVerifyUnknownError = 0x08000000,
    kTlsVerifyNotDone = 0x80000000,
    kTlsVerifyFatalError = 0xFFFFFFFF,
};

inline constexpr uint64_t kTlsInvalidHandle = 1;
inline constexpr uint32_t kTlsInvalidCipherSuite = 0xFFFFFF;
inline constexpr size_t kTlsNoName = SIZE_MAX;

// Protocol numbers: 0 TLS 1.0, 1 TLS 1.1, 2 TLS 1.2; 3 unknown.
enum : uint32_t
{
    kTlsProtocolTls10 = 0,
    kTlsProtocolTls11 = 1,
    kTlsProtocolTls12 = 2,
    kTlsProtocolInvalid = 3,
};

struct TlsErrorState
{
    uint32_t magic;
    uint32_t code;
    uint64_t reserved;
};
static_assert(sizeof(TlsErrorState) == 16);

struct TlsKey;
struct TlsX509List;
struct TlsContext;

// References: handles of objects owned elsewhere (kTlsInvalidHandle when
// none).
struct TlsKeyRef
{
    uint64_t handle;
};
struct TlsX509Ref
{
    uint64_t handle;
};
struct TlsX509ListRef
{
    uint64_t handle;
};

struct TlsProtocolRange
{
    uint32_t min;
    uint32_t max;
};

// The transport callbacks report that they would block by raising
// kTlsErrorWouldBlock in the state they are given.
using TlsReadCallback = size_t (*)(void* userData, uint8_t* buffer, size_t length, TlsErrorState* state);
using TlsWriteCallback = size_t (*)(void* userData, const uint8_t* data, size_t length, TlsErrorState* state);
struct TlsCallbacks
{
    TlsReadCallback read;
    TlsWriteCallback write;
    void* userData;
};

// Judges one certificate of a chain being verified: answers the result that
// replaces the flags (0 trusts the certificate).
using TlsX509VerifyCallback = uint32_t (*)(void* userData, TlsX509Ref certificate, uint32_t result, TlsErrorState* state);
// Judges the peer's chain during a handshake.
using TlsContextVerifyCallback = uint32_t (*)(void* userData, TlsX509ListRef chain, TlsErrorState* state);
// Chooses the certificate chain and key for a server name (server: for each
// client hello naming one; client: when the server asks for a client
// certificate). Both or neither are returned.
using TlsCertificateCallback = void (*)(void* userData, TlsContext* context, const char* name, size_t nameLength, TlsX509ListRef* chain,
                                        TlsKeyRef* key, TlsErrorState* state);
using TlsTraceCallback = void (*)(void* userData, TlsContext* context, const char* text, size_t textLength);

// The operations in the order of the interface table: X(name, result,
// parameters).
#define VELTO_TLS_OPERATIONS(X)                                                                                                            \
    X(CreateErrorState, TlsErrorState, ())                                                                                                 \
    X(RaiseError, void, (TlsErrorState * state, uint32_t code))                                                                            \
    X(GetKeyRef, TlsKeyRef, (TlsKey * key, TlsErrorState * state))                                                                         \
    X(ParseKeyDer, TlsKey*, (const uint8_t* bytes, size_t length, const char* password, size_t passwordLength, TlsErrorState* state))      \
    X(ParseKeyPem, TlsKey*, (const char* text, size_t length, const char* password, size_t passwordLength, TlsErrorState* state))          \
    X(FreeKey, void, (TlsKey * key))                                                                                                       \
    X(ExportX509Der, size_t, (TlsX509Ref certificate, uint8_t * buffer, size_t bufferSize, TlsErrorState * state))                         \
    X(GetX509ListRef, TlsX509ListRef, (TlsX509List * list, TlsErrorState * state))                                                         \
    X(GetX509FromList, TlsX509Ref, (TlsX509ListRef list, size_t index, TlsErrorState * state))                                             \
    X(CreateX509List, TlsX509List*, (TlsErrorState * state))                                                                               \
    X(AppendX509ToList, void, (TlsX509List * list, TlsX509Ref certificate, TlsErrorState * state))                                         \
    X(AppendX509ListDer, void, (TlsX509List * list, const uint8_t* bytes, size_t length, TlsErrorState* state))                            \
    X(AppendX509ListPem, size_t, (TlsX509List * list, const char* text, size_t length, TlsErrorState* state))                              \
    X(FreeX509List, void, (TlsX509List * list))                                                                                            \
    X(VerifyWithSystemTrust, uint32_t,                                                                                                     \
      (TlsX509ListRef chain, const char* name, size_t nameLength, TlsX509VerifyCallback callback, void* userData, TlsErrorState* state))   \
    X(VerifyWithExplicitCA, uint32_t,                                                                                                      \
      (TlsX509ListRef chain, TlsX509ListRef trust, const char* name, size_t nameLength, TlsX509VerifyCallback callback, void* userData,    \
       TlsErrorState* state))                                                                                                              \
    X(CreateServerContext, TlsContext*,                                                                                                    \
      (TlsProtocolRange range, TlsCallbacks callbacks, TlsX509ListRef chain, TlsKeyRef key, TlsErrorState * state))                        \
    X(CreateClientContext, TlsContext*,                                                                                                    \
      (TlsProtocolRange range, TlsCallbacks callbacks, const char* serverName, size_t nameLength, TlsErrorState* state))                   \
    X(RequireClientAuthentication, void, (TlsContext * context, TlsX509ListRef trust, TlsErrorState * state))                              \
    X(SetCertificateCallback, void, (TlsContext * context, TlsCertificateCallback callback, void* userData, TlsErrorState* state))         \
    X(SetTraceCallback, void, (TlsContext * context, TlsTraceCallback callback, void* userData, TlsErrorState* state))                     \
    X(SetVerifyCallback, void, (TlsContext * context, TlsContextVerifyCallback callback, void* userData, TlsErrorState* state))            \
    X(SetSupportedCipherSuites, void, (TlsContext * context, const uint32_t* suites, size_t count, TlsErrorState* state))                  \
    X(GetCipherSuite, uint32_t, (TlsContext * context, TlsErrorState * state))                                                             \
    X(GetProtocol, uint32_t, (TlsContext * context, TlsErrorState * state))                                                                \
    X(ProcessHandshake, uint32_t, (TlsContext * context, TlsErrorState * state))                                                           \
    X(Read, size_t, (TlsContext * context, uint8_t * buffer, size_t length, TlsErrorState * state))                                        \
    X(Write, size_t, (TlsContext * context, const uint8_t* data, size_t length, TlsErrorState* state))                                     \
    X(NotifyClose, void, (TlsContext * context, TlsErrorState * state))                                                                    \
    X(FreeContext, void, (TlsContext * context))                                                                                           \
    X(GenerateRandomBytes, void, (uint8_t * buffer, size_t length, TlsErrorState * state))

namespace tls
{
#define VELTO_TLS_DECLARE(name, result, parameters) result name parameters;
VELTO_TLS_OPERATIONS(VELTO_TLS_DECLARE)
#undef VELTO_TLS_DECLARE

// The web request transport's parse of a server certificate: a new list
// holding it, or null with kTlsErrorInvalidFormat (and mbed TLS's value).
// Freed with FreeX509List.
TlsX509List* ParseX509ListDer(const uint8_t* bytes, size_t length, TlsErrorState* state);

// The default key password, tried when a key is parsed without one: a
// setting with no built-in value (36 characters in GUID form, as
// "01234567-89ab-cdef-0123-456789abcdef"). Answers false, and keeps the
// previous setting, for a text of another form; an empty text clears it.
bool SetDefaultKeyPassword(std::string_view password);
} // namespace tls

struct TlsInterface
{
    uint64_t invalidHandle;
    TlsProtocolRange defaultProtocolRange;
#define VELTO_TLS_MEMBER(name, result, parameters) result(*name) parameters;
    VELTO_TLS_OPERATIONS(VELTO_TLS_MEMBER)
#undef VELTO_TLS_MEMBER
};
static_assert(offsetof(TlsInterface, CreateErrorState) == 16);
static_assert(sizeof(TlsInterface) == 16 + 31 * sizeof(void*));

// The one table of the process.
const TlsInterface& GetTlsInterface();

// The managed runtime's installation entry of a TLS provider, which the
// class library's secure sockets read.
struct ManagedTlsInstallation
{
    void (*install)(const TlsInterface* table) = nullptr;
};
VELTO_SEAM(ManagedTlsInstallation, GetManagedTlsInstallation, "VeltoManagedTls")

// At engine initialisation: hands the table to the managed runtime, once per
// process (later calls do nothing while it is installed). At shut-down:
// clears the installed mark.
void InstallTlsLayer();
void UninstallTlsLayer();
bool IsTlsLayerInstalled();

// Installs the layer as the engine initialises and clears the mark at
// clean-up.
void RegisterTLSModule(ModuleRegistration& registration);
