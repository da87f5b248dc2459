#pragma once

// What the layer's sources share: the objects behind the handles, the
// shared generator and trust lists, the error-state helpers and scratch
// buffers. Not for callers of the layer.

#include <algorithm>
#include <cstring>
#include <new>

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/pk.h>
#include <mbedtls/platform_util.h>
#include <mbedtls/ssl.h>
#include <mbedtls/x509_crt.h>

#include "Modules/TLS/TLSInterface.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/Allocator/MemoryLabels.h"

#if !defined(MBEDTLS_THREADING_C)
#error "the TLS layer needs an mbed TLS built with its locking (MBEDTLS_THREADING_C)"
#endif

struct TlsKey
{
    mbedtls_pk_context pk;
};

struct TlsX509List
{
    mbedtls_x509_crt chain;
};

struct TlsContext
{
    mbedtls_ssl_context ssl;
    mbedtls_ssl_config config;
    bool isServer = false;
    TlsCallbacks callbacks{};
    mbedtls_x509_crt ownChain;
    mbedtls_pk_context ownKey;
    // The pair a certificate callback chose for this handshake.
    mbedtls_x509_crt chosenChain;
    mbedtls_pk_context chosenKey;
    mbedtls_x509_crt clientTrust;
    char* serverName = nullptr;
    size_t serverNameLength = 0;
    TlsCertificateCallback certificateCallback = nullptr;
    void* certificateUserData = nullptr;
    TlsContextVerifyCallback verifyCallback = nullptr;
    void* verifyUserData = nullptr;
    TlsTraceCallback traceCallback = nullptr;
    void* traceUserData = nullptr;
    int* cipherSuites = nullptr;
    uint32_t lastVerifyResult = kTlsVerifyNotDone;
    TlsErrorState readState{};
    TlsErrorState writeState{};
    bool clientCertificateAsked = false;
    bool handshakeFinished = false;
    bool closed = false;
};

namespace tls
{
inline constexpr uint32_t kErrorStateMagic = 0x56544C53; // 'VTLS'

inline bool IsUsable(const TlsErrorState* state)
{
    return state != nullptr && state->magic == kErrorStateMagic && state->code == kTlsErrorNone;
}

// Raises code with an extra number (mbed TLS's value) in a usable state.
inline void RaiseErrorWith(TlsErrorState* state, uint32_t code, int64_t extra)
{
    if (!IsUsable(state))
        return;
    state->code = code;
    state->reserved = static_cast<uint64_t>(extra);
}

// Copies another state's error into state (when that one has one).
inline void CopyError(TlsErrorState* state, const TlsErrorState& from)
{
    if (from.code != kTlsErrorNone)
        RaiseErrorWith(state, from.code, static_cast<int64_t>(from.reserved));
}

template <class T> T* NewSecure()
{
    void* block = VELTO_MALLOC(kMemSecure, sizeof(T));
    return new (block) T();
}

template <class T> void DeleteSecure(T* object)
{
    if (object == nullptr)
        return;
    object->~T();
    VELTO_FREE(kMemSecure, object);
}

// A scratch buffer: on the stack up to 1,999 bytes, else from "TempAlloc".
class ScratchBuffer
{
public:
    explicit ScratchBuffer(size_t size) : m_Size(size)
    {
        if (size > sizeof(m_Stack))
            m_Heap = static_cast<uint8_t*>(VELTO_MALLOC(kMemTempAlloc, size));
    }
    ~ScratchBuffer()
    {
        if (m_Heap != nullptr)
            VELTO_FREE(kMemTempAlloc, m_Heap);
    }
    ScratchBuffer(const ScratchBuffer&) = delete;
    ScratchBuffer& operator=(const ScratchBuffer&) = delete;

    uint8_t* Data() { return m_Heap != nullptr ? m_Heap : m_Stack; }
    size_t Size() const { return m_Size; }

private:
    uint8_t m_Stack[1999];
    uint8_t* m_Heap = nullptr;
    size_t m_Size;
};

// The process's shared state, made on first use: the generator seeded from
// the entropy context (the answer of its seeding kept) and the empty list
// that contexts trust by default.
struct SharedState
{
    mbedtls_entropy_context entropy;
    mbedtls_ctr_drbg_context generator;
    int seedResult = 0;
    mbedtls_x509_crt emptyList;
};
SharedState& GetSharedState();

// The system trust: the Debian CA bundle, read on first use (an unreadable
// bundle leaves the list empty, so that nothing is trusted through it).
mbedtls_x509_crt& GetSystemTrust();
inline constexpr const char kSystemTrustBundlePath[] = "/etc/ssl/certs/ca-certificates.crt";

// The default key password: false when none is set.
bool CopyDefaultKeyPassword(char (&password)[37]);

// Verification profile of the engine: mbed TLS's default without SHA-1.
extern const mbedtls_x509_crt_profile kVerifyProfile;
uint32_t ConvertVerifyFlags(uint32_t flags);

// The certificate of a reference, the head of a list of a reference; null for
// the invalid handle.
inline mbedtls_x509_crt* CertificateOf(uint64_t handle)
{
    return handle == kTlsInvalidHandle || handle == 0 ? nullptr : reinterpret_cast<mbedtls_x509_crt*>(handle);
}
inline uint64_t HandleOf(const void* object)
{
    return object == nullptr ? kTlsInvalidHandle : reinterpret_cast<uint64_t>(object);
}

// Decodes the first PEM block starting at or after text: its Base64 body
// into destination (null: only the needed length), the label up to 32
// characters into label when given. Answers the decoded length (0 on an
// error raised in state) and where the block ends in end.
size_t DecodePemBlock(const char* text, size_t length, uint8_t* destination, size_t destinationSize, char (*label)[33], size_t* end,
                      TlsErrorState* state);

// Writes key as DER at the front of a 5,679-byte buffer; answers the length
// (0 with code 5 or 7 raised).
size_t ExportKeyDer(mbedtls_pk_context& key, uint8_t (&buffer)[5679], TlsErrorState* state);

// Appends copies of every certificate of the chain starting at head.
bool CopyChain(mbedtls_x509_crt& destination, const mbedtls_x509_crt* head, TlsErrorState* state);
// Copies key into destination through its DER form.
bool CopyKey(mbedtls_pk_context& destination, mbedtls_pk_context& key, TlsErrorState* state);
} // namespace tls
