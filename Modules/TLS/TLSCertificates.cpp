// X.509 certificates, certificate lists and chain verification.

#include "Modules/TLS/TLSInternal.h"

namespace tls
{
// Certificates signed with SHA-1 or an older digest fail this profile, and so do RSA keys below
// 2048 bits. A 1024-bit RSA key, for example, sets a bad-key flag, which ConvertVerifyFlags
// reports as the unknown error.
const mbedtls_x509_crt_profile kVerifyProfile = {
    MBEDTLS_X509_ID_FLAG(MBEDTLS_MD_SHA224) | MBEDTLS_X509_ID_FLAG(MBEDTLS_MD_SHA256) | MBEDTLS_X509_ID_FLAG(MBEDTLS_MD_SHA384) |
        MBEDTLS_X509_ID_FLAG(MBEDTLS_MD_SHA512),
    0xFFFFFFF, // any public-key algorithm
    0xFFFFFFF, // any curve
    2048,
};

// Four reasons keep their own bit and the rest fold into one. Expired plus a bad key, for example,
// gives kTlsVerifyExpired | kTlsVerifyUnknownError, while 0 stays 0.
uint32_t ConvertVerifyFlags(uint32_t flags)
{
    constexpr uint32_t kKept =
        MBEDTLS_X509_BADCERT_EXPIRED | MBEDTLS_X509_BADCERT_REVOKED | MBEDTLS_X509_BADCERT_CN_MISMATCH | MBEDTLS_X509_BADCERT_NOT_TRUSTED;
    // Masking works as a translation just while both sets use the same bit values, so a difference
    // has to stop the build.
    static_assert(MBEDTLS_X509_BADCERT_EXPIRED == kTlsVerifyExpired && MBEDTLS_X509_BADCERT_REVOKED == kTlsVerifyRevoked &&
                  MBEDTLS_X509_BADCERT_CN_MISMATCH == kTlsVerifyNameMismatch && MBEDTLS_X509_BADCERT_NOT_TRUSTED == kTlsVerifyNotTrusted);
    uint32_t result = flags & kKept;
    if ((flags & ~kKept) != 0)
        result |= kTlsVerifyUnknownError;
    return result;
}

// Meant for two calls: a null buffer returns the size needed, and a second call copies. If the
// certificate takes 900 bytes and the buffer holds 800, the call raises an overflow, returns 0 and
// writes nothing.
size_t ExportX509Der(TlsX509Ref certificate, uint8_t* buffer, size_t bufferSize, TlsErrorState* state)
{
    if (!IsUsable(state))
        return 0;
    const mbedtls_x509_crt* crt = CertificateOf(certificate.handle);
    if (crt == nullptr || crt->raw.p == nullptr)
    {
        RaiseError(state, kTlsErrorInvalidArgument);
        return 0;
    }
    if (buffer == nullptr)
        return crt->raw.len;
    if (bufferSize < crt->raw.len)
    {
        RaiseError(state, kTlsErrorBufferOverflow);
        return 0;
    }
    std::memcpy(buffer, crt->raw.p, crt->raw.len);
    return crt->raw.len;
}

// The reference is the address of the chain head inside the list, not a copy, so it must not be
// used after FreeX509List.
TlsX509ListRef GetX509ListRef(TlsX509List* list, TlsErrorState* state)
{
    if (!IsUsable(state))
        return {kTlsInvalidHandle};
    if (list == nullptr)
    {
        RaiseError(state, kTlsErrorInvalidArgument);
        return {kTlsInvalidHandle};
    }
    return {HandleOf(&list->chain)};
}

// Running past the end answers the invalid handle without raising an error, so a caller can count
// index up from 0 until that handle comes back.
TlsX509Ref GetX509FromList(TlsX509ListRef list, size_t index, TlsErrorState* state)
{
    if (!IsUsable(state))
        return {kTlsInvalidHandle};
    const mbedtls_x509_crt* crt = CertificateOf(list.handle);
    if (crt == nullptr)
    {
        RaiseError(state, kTlsErrorInvalidArgument);
        return {kTlsInvalidHandle};
    }
    for (size_t i = 0; i < index && crt != nullptr; ++i)
        crt = crt->next;
    // An empty list still has its head node, with no raw bytes, so index 0 has to answer like an
    // index past the end.
    if (crt == nullptr || crt->raw.p == nullptr)
        return {kTlsInvalidHandle};
    return {HandleOf(crt)};
}

// The caller owns the list and gives it back through FreeX509List. The head must be initialised
// before the first append, because mbed TLS reads it to see whether it is still free.
TlsX509List* CreateX509List(TlsErrorState* state)
{
    if (!IsUsable(state))
        return nullptr;
    TlsX509List* list = NewSecure<TlsX509List>();
    mbedtls_x509_crt_init(&list->chain);
    return list;
}

// Parses each certificate's DER again, so the destination owns its bytes and can outlive the
// source. It appends to what the destination holds, and a failure part-way leaves the certificates
// copied so far in place. An empty source succeeds and adds nothing.
bool CopyChain(mbedtls_x509_crt& destination, const mbedtls_x509_crt* head, TlsErrorState* state)
{
    for (const mbedtls_x509_crt* crt = head; crt != nullptr; crt = crt->next)
    {
        if (crt->raw.p == nullptr)
            continue;
        const int result = mbedtls_x509_crt_parse_der(&destination, crt->raw.p, crt->raw.len);
        if (result != 0)
        {
            RaiseErrorWith(state, kTlsErrorInternal, result);
            return false;
        }
    }
    return true;
}

// Adds this one certificate, not the ones linked behind it; CopyChain does that for whole chains.
void AppendX509ToList(TlsX509List* list, TlsX509Ref certificate, TlsErrorState* state)
{
    if (!IsUsable(state))
        return;
    const mbedtls_x509_crt* crt = CertificateOf(certificate.handle);
    if (list == nullptr || crt == nullptr || crt->raw.p == nullptr)
        return RaiseError(state, kTlsErrorInvalidArgument);
    // These bytes were parsed once already, so a failure here counts as internal and not as bad
    // input, unlike in AppendX509ListDer.
    const int result = mbedtls_x509_crt_parse_der(&list->chain, crt->raw.p, crt->raw.len);
    if (result != 0)
        RaiseErrorWith(state, kTlsErrorInternal, result);
}

void AppendX509ListDer(TlsX509List* list, const uint8_t* bytes, size_t length, TlsErrorState* state)
{
    if (!IsUsable(state))
        return;
    if (list == nullptr || bytes == nullptr || length == 0)
        return RaiseError(state, kTlsErrorInvalidArgument);
    const int result = mbedtls_x509_crt_parse_der(&list->chain, bytes, length);
    if (result != 0)
        RaiseErrorWith(state, kTlsErrorInvalidFormat, result);
}

// Each block is judged alone: of three blocks with a broken second, the first and third are
// appended, the result is 2 and the second's error is passed to state. A caller therefore has to
// look at both the count and the state.
size_t AppendX509ListPem(TlsX509List* list, const char* text, size_t length, TlsErrorState* state)
{
    if (!IsUsable(state))
        return 0;
    if (list == nullptr || text == nullptr)
    {
        RaiseError(state, kTlsErrorInvalidArgument);
        return 0;
    }
    static constexpr char kBegin[] = "-----BEGIN ";
    constexpr size_t kBeginLength = sizeof(kBegin) - 1;
    size_t appended = 0;
    // Base64 turns four characters into three bytes, so a buffer as long as the text holds the
    // largest block.
    ScratchBuffer scratch(length);
    // The bound keeps the 11-byte comparison inside the text, which needs no terminating zero.
    for (size_t at = 0; at + kBeginLength <= length; ++at)
    {
        if (std::memcmp(text + at, kBegin, kBeginLength) != 0)
            continue;
        // Each block needs its own state, since AppendX509ListDer does nothing on one that already
        // holds an error.
        TlsErrorState blockState = CreateErrorState();
        const size_t decoded = DecodePemBlock(text + at, length - at, scratch.Data(), scratch.Size(), nullptr, nullptr, &blockState);
        if (IsUsable(&blockState))
            AppendX509ListDer(list, scratch.Data(), decoded, &blockState);
        if (IsUsable(&blockState))
            ++appended;
        else
            CopyError(state, blockState);
    }
    // Text of white space alone, or of length 0, counts as an empty list and returns 0 without an
    // error; text such as "abc" is a format error.
    if (appended == 0)
    {
        for (size_t i = 0; i < length; ++i)
        {
            const char c = text[i];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r')
            {
                RaiseError(state, kTlsErrorInvalidFormat);
                break;
            }
        }
    }
    return appended;
}

void FreeX509List(TlsX509List* list)
{
    if (list == nullptr || list == reinterpret_cast<TlsX509List*>(kTlsInvalidHandle))
        return;
    // Frees the certificates behind the head and the head's contents, but not the head itself,
    // which is part of the list and goes with DeleteSecure.
    mbedtls_x509_crt_free(&list->chain);
    DeleteSecure(list);
}

TlsX509List* ParseX509ListDer(const uint8_t* bytes, size_t length, TlsErrorState* state)
{
    TlsX509List* list = CreateX509List(state);
    if (list == nullptr)
        return nullptr;
    AppendX509ListDer(list, bytes, length, state);
    // The append reports through state alone, so state decides whether the caller gets the list or
    // it is freed again.
    if (IsUsable(state))
        return list;
    FreeX509List(list);
    return nullptr;
}

namespace
{
// Carries the caller's callback through mbed TLS's single data pointer. It lives on
// VerifyWithExplicitCA's stack, which suffices because the verification ends before that function
// returns.
struct VerifyRun
{
    TlsX509VerifyCallback callback;
    void* userData;
    TlsErrorState* state;
    uint32_t lastAnswer = kTlsVerifyOk;
};

// Called by mbed TLS for each certificate of the chain, the leaf last.
int JudgeCertificate(void* data, mbedtls_x509_crt* crt, int, uint32_t* flags)
{
    VerifyRun& run = *static_cast<VerifyRun*>(data);
    TlsErrorState callbackState = CreateErrorState();
    const uint32_t answer = run.callback(run.userData, TlsX509Ref{HandleOf(crt)}, ConvertVerifyFlags(*flags), &callbackState);
    CopyError(run.state, callbackState);
    run.lastAnswer = answer;
    *flags = (answer != kTlsVerifyOk || callbackState.code != kTlsErrorNone) ? MBEDTLS_X509_BADCERT_NOT_TRUSTED : 0;
    // A refusal travels in flags; a non-zero return would stop mbed TLS's walk through the chain.
    return 0;
}
} // namespace

// A refused chain is a result and not an error: its reasons come back as bits and state stays
// usable. kTlsVerifyFatalError goes with an error in state.
uint32_t VerifyWithExplicitCA(TlsX509ListRef chain, TlsX509ListRef trust, const char* name, size_t nameLength,
                              TlsX509VerifyCallback callback, void* userData, TlsErrorState* state)
{
    if (!IsUsable(state))
        return kTlsVerifyFatalError;
    mbedtls_x509_crt* leaf = CertificateOf(chain.handle);
    mbedtls_x509_crt* anchors = CertificateOf(trust.handle);
    if (leaf == nullptr || anchors == nullptr || (name == nullptr && nameLength != kTlsNoName && nameLength != 0))
    {
        RaiseError(state, kTlsErrorInvalidArgument);
        return kTlsVerifyFatalError;
    }
    const bool checkName = nameLength != kTlsNoName && name != nullptr;
    // mbed TLS wants a zero-terminated name but callers pass a length, so an 11-byte name gets a
    // 12-byte copy.
    ScratchBuffer scratch(checkName ? nameLength + 1 : 1);
    char* expected = reinterpret_cast<char*>(scratch.Data());
    if (checkName)
    {
        std::memcpy(expected, name, nameLength);
        expected[nameLength] = '\0';
    }
    VerifyRun run{callback, userData, state};
    uint32_t flags = 0;
    const int result = mbedtls_x509_crt_verify_with_profile(leaf, anchors, nullptr, &kVerifyProfile, checkName ? expected : nullptr, &flags,
                                                            callback != nullptr ? &JudgeCertificate : nullptr, &run);
    if (result != 0 && result != MBEDTLS_ERR_X509_CERT_VERIFY_FAILED)
        RaiseErrorWith(state, kTlsErrorInternal, result);
    // JudgeCertificate reduces flags to one bit, so with a callback its own answer is returned in
    // place of them.
    const uint32_t verified = callback != nullptr ? run.lastAnswer : ConvertVerifyFlags(flags);
    if (verified == kTlsVerifyFatalError)
        RaiseError(state, kTlsErrorUserVerifyFailed);
    // An error in state overrides the answer. Without this, lastAnswer's initial kTlsVerifyOk
    // would pass for success when mbed TLS stopped before the callback ran.
    return IsUsable(state) ? verified : kTlsVerifyFatalError;
}

uint32_t VerifyWithSystemTrust(TlsX509ListRef chain, const char* name, size_t nameLength, TlsX509VerifyCallback callback, void* userData,
                               TlsErrorState* state)
{
    if (!IsUsable(state))
        return kTlsVerifyFatalError;
    return VerifyWithExplicitCA(chain, TlsX509ListRef{HandleOf(&GetSystemTrust())}, name, nameLength, callback, userData, state);
}
} // namespace tls
