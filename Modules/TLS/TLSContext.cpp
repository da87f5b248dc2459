// TLS client and server contexts over the caller's read and write
// callbacks. Each context has its own mbed TLS configuration, so that what a
// caller sets on one context (trust, suites, its own certificate) touches no
// other.

#include <mbedtls/debug.h>

#include "Modules/TLS/TLSInternal.h"

namespace tls
{
namespace
{
// mbed TLS's transport functions over the caller's callbacks. A callback's
// error stays in the context's read or write state until the operation that
// drove it copies it into the caller's state.
int SendThroughCallback(void* data, const unsigned char* bytes, size_t length)
{
    TlsContext& context = *static_cast<TlsContext*>(data);
    // Each attempt starts from a clean state, so a would-block left by an earlier attempt is not
    // taken for this one's.
    context.writeState = CreateErrorState();
    const size_t written = context.callbacks.write(context.callbacks.userData, bytes, length, &context.writeState);
    // The "want" code tells mbed TLS to keep the unsent bytes and go on from there at the next
    // call. The internal error below gives no such second chance.
    if (context.writeState.code == kTlsErrorWouldBlock)
        return MBEDTLS_ERR_SSL_WANT_WRITE;
    if (context.writeState.code != kTlsErrorNone)
        return MBEDTLS_ERR_SSL_INTERNAL_ERROR;
    // A count above length would make mbed TLS believe it had sent bytes it does not have.
    if (written > length)
    {
        RaiseError(&context.writeState, kTlsErrorInternal);
        return MBEDTLS_ERR_SSL_INTERNAL_ERROR;
    }
    return static_cast<int>(written);
}

// The counterpart of SendThroughCallback. An answer of 0 bytes without an error goes through as 0,
// which mbed TLS takes as the end of the transport.
int ReceiveThroughCallback(void* data, unsigned char* buffer, size_t length)
{
    TlsContext& context = *static_cast<TlsContext*>(data);
    context.readState = CreateErrorState();
    const size_t read = context.callbacks.read(context.callbacks.userData, buffer, length, &context.readState);
    if (context.readState.code == kTlsErrorWouldBlock)
        return MBEDTLS_ERR_SSL_WANT_READ;
    if (context.readState.code != kTlsErrorNone)
        return MBEDTLS_ERR_SSL_INTERNAL_ERROR;
    if (read > length)
    {
        RaiseError(&context.readState, kTlsErrorInternal);
        return MBEDTLS_ERR_SSL_INTERNAL_ERROR;
    }
    return static_cast<int>(read);
}

// Only the leaf is judged: by the caller's callback, or by the system trust
// with the expected server name. Its answer decides.
int VerifyPeer(void* data, mbedtls_x509_crt* crt, int depth, uint32_t* flags)
{
    TlsContext& context = *static_cast<TlsContext*>(data);
    // The leaf's check below covers the whole chain again, so what mbed TLS found for the issuers
    // is dropped. Left in place, those flags would refuse the peer whatever the leaf's answer was.
    if (depth != 0)
    {
        *flags = 0;
        return 0;
    }
    TlsErrorState state = CreateErrorState();
    // The certificate at depth 0 heads the list the peer sent, so this reference also reaches the
    // intermediates through next.
    const TlsX509ListRef chain{HandleOf(crt)};
    uint32_t result;
    if (context.verifyCallback != nullptr)
        result = context.verifyCallback(context.verifyUserData, chain, &state);
    else if (context.serverName != nullptr)
        result = VerifyWithSystemTrust(chain, context.serverName, context.serverNameLength, nullptr, nullptr, &state);
    else
        result = VerifyWithSystemTrust(chain, nullptr, kTlsNoName, nullptr, nullptr, &state);
    // An error outweighs the answer, even when a callback reported one and still returned
    // kTlsVerifyOk.
    if (state.code != kTlsErrorNone)
        result = kTlsVerifyFatalError;
    // mbed TLS gets just one refusal bit, so the full result is kept here for ProcessHandshake to
    // return.
    context.lastVerifyResult = result;
    *flags = result == kTlsVerifyOk ? 0 : MBEDTLS_X509_BADCERT_NOT_TRUSTED;
    // The verdict lies in flags. A client's default mode then ends the handshake on a refusal,
    // while a server set up by RequireClientAuthentication goes on.
    return 0;
}

// CreateContext installs this for every context before a trace callback can be set, hence the null
// check. The level, source file and line mbed TLS supplies are dropped.
void ForwardTrace(void* data, int, const char*, int, const char* text)
{
    TlsContext& context = *static_cast<TlsContext*>(data);
    if (context.traceCallback != nullptr)
        context.traceCallback(context.traceUserData, &context, text, std::strlen(text));
}

// Takes the chain and key a certificate callback returned as the pair of
// this handshake; both or neither must come back.
bool TakeChosenPair(TlsContext& context, TlsX509ListRef chain, TlsKeyRef key, TlsErrorState* state)
{
    const bool hasChain = CertificateOf(chain.handle) != nullptr;
    const bool hasKey = key.handle != kTlsInvalidHandle && key.handle != 0;
    if (hasChain != hasKey)
    {
        RaiseError(state, kTlsErrorInternal);
        return false;
    }
    // No choice was made. This false leaves state without an error, and both callers rely on that
    // to tell it from a failure.
    if (!hasChain)
        return false;
    // CopyChain appends, so an earlier choice has to go first. Otherwise the new leaf would stand
    // behind the old one, and the old one would head the chain that is sent.
    mbedtls_x509_crt_free(&context.chosenChain);
    mbedtls_x509_crt_init(&context.chosenChain);
    mbedtls_pk_free(&context.chosenKey);
    mbedtls_pk_init(&context.chosenKey);
    return CopyChain(context.chosenChain, CertificateOf(chain.handle), state) &&
           CopyKey(context.chosenKey, reinterpret_cast<TlsKey*>(key.handle)->pk, state);
}

// mbed TLS calls this on a server while it reads the client's hello, if the client sent a server
// name. Any non-zero answer ends the handshake.
int ChooseForServerName(void* data, mbedtls_ssl_context* ssl, const unsigned char* name, size_t length)
{
    TlsContext& context = *static_cast<TlsContext*>(data);
    TlsErrorState state = CreateErrorState();
    TlsX509ListRef chain{kTlsInvalidHandle};
    TlsKeyRef key{kTlsInvalidHandle};
    // The name points into the received message and has no terminating zero, so the callback must
    // go by length.
    context.certificateCallback(context.certificateUserData, &context, reinterpret_cast<const char*>(name), length, &chain, &key, &state);
    if (state.code != kTlsErrorNone)
        return -1;
    // Without a choice the answer is 0, and the handshake goes on with the pair given to
    // CreateServerContext.
    if (!TakeChosenPair(context, chain, key, &state))
        return state.code == kTlsErrorNone ? 0 : -1;
    // Applies to this handshake alone. mbed TLS keeps the two pointers, which is why the pair
    // lives in the context and not on the stack.
    return mbedtls_ssl_set_hs_own_cert(ssl, &context.chosenChain, &context.chosenKey);
}

// Copies the I/O callbacks' errors into state, then turns mbed TLS's answer
// into the layer's code.
void FinishIo(TlsContext& context, int result, TlsErrorState* state)
{
    // The callbacks' own errors go in before mbed TLS's answer is looked at, because that answer
    // says no more than that the transport failed.
    CopyError(state, context.readState);
    CopyError(state, context.writeState);
    // Both states are emptied once delivered. Otherwise a would-block from a Read would be
    // reported again by the next Write.
    context.readState = CreateErrorState();
    context.writeState = CreateErrorState();
    if (result >= 0)
        return;
    // Nothing is lost here: the caller repeats the same call with a usable state, and mbed TLS
    // resumes where it stopped.
    if (result == MBEDTLS_ERR_SSL_WANT_READ || result == MBEDTLS_ERR_SSL_WANT_WRITE)
        return RaiseError(state, kTlsErrorWouldBlock);
    // A transport that ended without the close notification (its read
    // callback answered 0 bytes) closed the connection all the same. (A
    // read of application data answers such an end as 0 bytes.)
    if (result == MBEDTLS_ERR_SSL_PEER_CLOSE_NOTIFY || result == MBEDTLS_ERR_SSL_CONN_EOF)
    {
        // From here on CheckOpenSession answers Read and Write with the same closed error without
        // going to mbed TLS.
        context.closed = true;
        return RaiseError(state, kTlsErrorStreamClosed);
    }
    RaiseErrorWith(state, kTlsErrorInternal, result);
}

// The session goes before the configuration it points to. mbed TLS does not own the chains, keys
// and suite list it was given, so they are freed here one by one, after the structures that refer
// to them.
void DestroyContext(TlsContext* context)
{
    mbedtls_ssl_free(&context->ssl);
    mbedtls_ssl_config_free(&context->config);
    mbedtls_x509_crt_free(&context->ownChain);
    mbedtls_pk_free(&context->ownKey);
    mbedtls_x509_crt_free(&context->chosenChain);
    mbedtls_pk_free(&context->chosenKey);
    mbedtls_x509_crt_free(&context->clientTrust);
    if (context->serverName != nullptr)
        VELTO_FREE(kMemSecure, context->serverName);
    if (context->cipherSuites != nullptr)
        VELTO_FREE(kMemSecure, context->cipherSuites);
    DeleteSecure(context);
}

// Builds all that client and server share and leaves the session out: the caller adds its
// certificate or name and then calls StartSession. On failure it returns null with the reason in
// state and nothing left to free.
TlsContext* CreateContext(bool server, TlsProtocolRange range, const TlsCallbacks& callbacks, TlsErrorState* state)
{
    if (range.max < range.min || range.max > kTlsProtocolTls12 || callbacks.read == nullptr || callbacks.write == nullptr)
    {
        RaiseError(state, kTlsErrorInvalidArgument);
        return nullptr;
    }
    SharedState& shared = GetSharedState();
    // Without a seeded generator no handshake can run, so this is settled before anything is
    // allocated.
    if (shared.seedResult != 0)
    {
        RaiseErrorWith(state, kTlsErrorNoEntropy, shared.seedResult);
        return nullptr;
    }
    TlsContext* context = NewSecure<TlsContext>();
    // Every structure is initialised before the first step that can fail, because DestroyContext
    // frees all of them whatever stage was reached.
    mbedtls_ssl_init(&context->ssl);
    mbedtls_ssl_config_init(&context->config);
    mbedtls_x509_crt_init(&context->ownChain);
    mbedtls_pk_init(&context->ownKey);
    mbedtls_x509_crt_init(&context->chosenChain);
    mbedtls_pk_init(&context->chosenKey);
    mbedtls_x509_crt_init(&context->clientTrust);
    context->isServer = server;
    context->callbacks = callbacks;
    context->readState = CreateErrorState();
    context->writeState = CreateErrorState();
    // The defaults make a client require a valid peer certificate and a server ask for none.
    // RequireClientAuthentication changes the latter.
    const int result = mbedtls_ssl_config_defaults(&context->config, server ? MBEDTLS_SSL_IS_SERVER : MBEDTLS_SSL_IS_CLIENT,
                                                   MBEDTLS_SSL_TRANSPORT_STREAM, MBEDTLS_SSL_PRESET_DEFAULT);
    if (result != 0)
    {
        RaiseErrorWith(state, kTlsErrorInternal, result);
        DestroyContext(context);
        return nullptr;
    }
    mbedtls_ssl_conf_rng(&context->config, &mbedtls_ctr_drbg_random, &shared.generator);
    // A client that must verify its peer needs some trust list in mbed TLS, and an empty one meets
    // that. The real decision is made in VerifyPeer, which overwrites what mbed TLS concluded from
    // this list.
    mbedtls_ssl_conf_ca_chain(&context->config, &shared.emptyList, nullptr);
    // The layer counts versions from 0 and the protocol's minor number from 1: a value of 2
    // becomes minor 3, which is TLS 1.2. GetProtocol does the reverse.
    mbedtls_ssl_conf_min_version(&context->config, MBEDTLS_SSL_MAJOR_VERSION_3, static_cast<int>(MBEDTLS_SSL_MINOR_VERSION_1 + range.min));
    mbedtls_ssl_conf_max_version(&context->config, MBEDTLS_SSL_MAJOR_VERSION_3, static_cast<int>(MBEDTLS_SSL_MINOR_VERSION_1 + range.max));
    // Verification, tracing and I/O all get the raw context pointer, so a context must stay at one
    // address for its whole life.
    mbedtls_ssl_conf_verify(&context->config, &VerifyPeer, context);
    mbedtls_ssl_conf_dbg(&context->config, &ForwardTrace, context);
    return context;
}

// The session is set up once the configuration is complete: mbed TLS keeps
// a pointer to it.
bool StartSession(TlsContext* context, TlsErrorState* state)
{
    const int result = mbedtls_ssl_setup(&context->ssl, &context->config);
    if (result != 0)
    {
        RaiseErrorWith(state, kTlsErrorInternal, result);
        return false;
    }
    // No receive function with a timeout is given. Waiting is left to the caller, who learns of it
    // through the would-block error.
    mbedtls_ssl_set_bio(&context->ssl, context, &SendThroughCallback, &ReceiveThroughCallback, nullptr);
    return true;
}

// The gate for calls on a context: with an error already in state the call does nothing, so a
// caller may chain several calls and check once at the end.
bool CheckContext(TlsContext* context, TlsErrorState* state)
{
    if (!IsUsable(state))
        return false;
    if (context == nullptr || context == reinterpret_cast<TlsContext*>(kTlsInvalidHandle))
    {
        RaiseError(state, kTlsErrorInvalidArgument);
        return false;
    }
    return true;
}

// The closed test comes first, so a context closed in mid-handshake reports a closed stream and
// not a wrong state.
bool CheckOpenSession(TlsContext* context, TlsErrorState* state)
{
    if (!CheckContext(context, state))
        return false;
    if (context->closed)
    {
        RaiseError(state, kTlsErrorStreamClosed);
        return false;
    }
    if (!context->handshakeFinished)
    {
        RaiseError(state, kTlsErrorInvalidState);
        return false;
    }
    return true;
}

// A client asked for its certificate: the callback may choose one, which
// becomes the context's own.
bool AskForClientCertificate(TlsContext& context, TlsErrorState* state)
{
    // Set before the callback runs, so the question is put at most once per context, even if the
    // handshake step after it blocks and ProcessHandshake is called again.
    context.clientCertificateAsked = true;
    TlsErrorState callbackState = CreateErrorState();
    TlsX509ListRef chain{kTlsInvalidHandle};
    TlsKeyRef key{kTlsInvalidHandle};
    context.certificateCallback(context.certificateUserData, &context, context.serverName, context.serverNameLength, &chain, &key,
                                &callbackState);
    if (callbackState.code != kTlsErrorNone)
    {
        CopyError(state, callbackState);
        return false;
    }
    // With no choice made, state is still usable and the true result lets the handshake go on
    // without a client certificate.
    if (!TakeChosenPair(context, chain, key, state))
        return IsUsable(state);
    // The session reads its configuration through a pointer, so a pair added now is still found
    // when the certificate message is written.
    const int result = mbedtls_ssl_conf_own_cert(&context.config, &context.chosenChain, &context.chosenKey);
    if (result != 0)
        RaiseErrorWith(state, kTlsErrorInternal, result);
    return IsUsable(state);
}
} // namespace

// Chain and key are copied into the context, so the caller may free its own once this returns.
TlsContext* CreateServerContext(TlsProtocolRange range, TlsCallbacks callbacks, TlsX509ListRef chain, TlsKeyRef key, TlsErrorState* state)
{
    if (!IsUsable(state))
        return nullptr;
    if (CertificateOf(chain.handle) == nullptr || key.handle == kTlsInvalidHandle || key.handle == 0)
    {
        RaiseError(state, kTlsErrorInvalidArgument);
        return nullptr;
    }
    TlsContext* context = CreateContext(true, range, callbacks, state);
    if (context == nullptr)
        return nullptr;
    TlsErrorState copyState = CreateErrorState();
    int result = 0;
    if (CopyChain(context->ownChain, CertificateOf(chain.handle), &copyState) &&
        CopyKey(context->ownKey, reinterpret_cast<TlsKey*>(key.handle)->pk, &copyState))
        result = mbedtls_ssl_conf_own_cert(&context->config, &context->ownChain, &context->ownKey);
    if (copyState.code != kTlsErrorNone || result != 0)
    {
        // Whichever step failed, the caller sees one internal error carrying the mbed TLS code:
        // from the configuration call if that failed, otherwise the one the copy left in reserved.
        RaiseErrorWith(state, kTlsErrorInternal, result != 0 ? result : static_cast<int64_t>(copyState.reserved));
        DestroyContext(context);
        return nullptr;
    }
    if (!StartSession(context, state))
    {
        DestroyContext(context);
        return nullptr;
    }
    return context;
}

// A null name is allowed with length 0. The client then sends no server name, and VerifyPeer
// checks the chain without comparing names.
TlsContext* CreateClientContext(TlsProtocolRange range, TlsCallbacks callbacks, const char* serverName, size_t nameLength,
                                TlsErrorState* state)
{
    if (!IsUsable(state))
        return nullptr;
    if (serverName == nullptr && nameLength != 0)
    {
        RaiseError(state, kTlsErrorInvalidArgument);
        return nullptr;
    }
    TlsContext* context = CreateContext(false, range, callbacks, state);
    if (context == nullptr)
        return nullptr;
    // The copy gets a terminating zero for mbed TLS, and serverNameLength leaves that zero out: an
    // 11-byte name takes 12 bytes and keeps length 11.
    if (serverName != nullptr)
    {
        context->serverName = static_cast<char*>(VELTO_MALLOC(kMemSecure, nameLength + 1));
        std::memcpy(context->serverName, serverName, nameLength);
        context->serverName[nameLength] = '\0';
        context->serverNameLength = nameLength;
    }
    if (!StartSession(context, state))
    {
        DestroyContext(context);
        return nullptr;
    }
    if (context->serverName != nullptr)
    {
        // Puts the name into the client's hello. The check of the peer's certificate uses
        // context->serverName instead.
        const int result = mbedtls_ssl_set_hostname(&context->ssl, context->serverName);
        if (result != 0)
        {
            RaiseErrorWith(state, kTlsErrorInternal, result);
            DestroyContext(context);
            return nullptr;
        }
    }
    return context;
}

// For servers, before the handshake. CopyChain appends, so a second call adds to the trust given
// by the first.
void RequireClientAuthentication(TlsContext* context, TlsX509ListRef trust, TlsErrorState* state)
{
    if (!CheckContext(context, state))
        return;
    if (!context->isServer || CertificateOf(trust.handle) == nullptr)
        return RaiseError(state, kTlsErrorInvalidArgument);
    if (!CopyChain(context->clientTrust, CertificateOf(trust.handle), state))
        return;
    mbedtls_ssl_conf_ca_chain(&context->config, &context->clientTrust, nullptr);
    // Optional lets the handshake finish after a refusal, so the server has to act on the result
    // of ProcessHandshake.
    mbedtls_ssl_conf_authmode(&context->config, MBEDTLS_SSL_VERIFY_OPTIONAL);
}

// A server's callback runs through ChooseForServerName, a client's through AskForClientCertificate
// once the server has asked for a certificate. Null turns the callback off in both roles.
void SetCertificateCallback(TlsContext* context, TlsCertificateCallback callback, void* userData, TlsErrorState* state)
{
    if (!CheckContext(context, state))
        return;
    context->certificateCallback = callback;
    context->certificateUserData = userData;
    if (context->isServer)
        mbedtls_ssl_conf_sni(&context->config, callback != nullptr ? &ChooseForServerName : nullptr, context);
}

// Clearing the callback stops the text for this context, but the threshold stays raised and
// ForwardTrace drops what mbed TLS still produces.
void SetTraceCallback(TlsContext* context, TlsTraceCallback callback, void* userData, TlsErrorState* state)
{
    if (!CheckContext(context, state))
        return;
    context->traceCallback = callback;
    context->traceUserData = userData;
    // The threshold is mbed TLS's own, for the whole process.
    mbedtls_debug_set_threshold(4);
}

// Null returns the decision to the system trust. It has to be set before the handshake reaches the
// peer's certificate, since VerifyPeer reads it at that moment.
void SetVerifyCallback(TlsContext* context, TlsContextVerifyCallback callback, void* userData, TlsErrorState* state)
{
    if (!CheckContext(context, state))
        return;
    context->verifyCallback = callback;
    context->verifyUserData = userData;
}

void SetSupportedCipherSuites(TlsContext* context, const uint32_t* suites, size_t count, TlsErrorState* state)
{
    if (!CheckContext(context, state))
        return;
    if (suites == nullptr && count != 0)
        return RaiseError(state, kTlsErrorInvalidArgument);
    // All entries are checked before anything changes, so a rejected list leaves the earlier one
    // in force.
    for (size_t i = 0; i < count; ++i)
        if (suites[i] == kTlsInvalidCipherSuite)
            return RaiseError(state, kTlsErrorInvalidArgument);
    // mbed TLS expects a list ended by 0 and keeps the pointer without copying, so two suites take
    // three ints that live as long as the context.
    int* list = static_cast<int*>(VELTO_MALLOC(kMemSecure, (count + 1) * sizeof(int)));
    for (size_t i = 0; i < count; ++i)
        list[i] = static_cast<int>(suites[i]);
    list[count] = 0;
    // The configuration moves to the new list before the old one is freed, so it does not point at
    // released memory in between.
    mbedtls_ssl_conf_ciphersuites(&context->config, list);
    if (context->cipherSuites != nullptr)
        VELTO_FREE(kMemSecure, context->cipherSuites);
    context->cipherSuites = list;
}

uint32_t GetCipherSuite(TlsContext* context, TlsErrorState* state)
{
    if (!CheckOpenSession(context, state))
        return kTlsInvalidCipherSuite;
    // mbed TLS gives the suite by name, so its number is looked up from that. A name it does not
    // know yields 0, which becomes the invalid value.
    const char* name = mbedtls_ssl_get_ciphersuite(&context->ssl);
    const int id = name != nullptr ? mbedtls_ssl_get_ciphersuite_id(name) : 0;
    return id > 0 ? static_cast<uint32_t>(id) : kTlsInvalidCipherSuite;
}

uint32_t GetProtocol(TlsContext* context, TlsErrorState* state)
{
    if (!CheckOpenSession(context, state))
        return kTlsProtocolInvalid;
    const int minor = context->ssl.minor_ver;
    return minor >= 1 && minor <= 3 ? static_cast<uint32_t>(minor - 1) : kTlsProtocolInvalid;
}

// Runs the handshake step by step so that it can step in before the client's certificate is sent.
// A blocked transport returns kTlsVerifyFatalError with would-block in state; calling again with a
// usable state resumes at the stored step. After completion, further calls repeat the earlier
// verdict.
uint32_t ProcessHandshake(TlsContext* context, TlsErrorState* state)
{
    if (!CheckContext(context, state))
        return kTlsVerifyFatalError;
    if (context->handshakeFinished)
        return context->lastVerifyResult;
    while (context->ssl.state != MBEDTLS_SSL_HANDSHAKE_OVER)
    {
        // At this step the server's messages have been read and client_auth tells whether it wants
        // a certificate. The question must come before the next step, which writes the client's
        // certificate message.
        if (!context->isServer && !context->clientCertificateAsked && context->certificateCallback != nullptr &&
            context->ssl.state == MBEDTLS_SSL_CLIENT_CERTIFICATE && context->ssl.client_auth != 0 &&
            !AskForClientCertificate(*context, state))
            return kTlsVerifyFatalError;
        const int result = mbedtls_ssl_handshake_step(&context->ssl);
        if (result != 0)
        {
            FinishIo(*context, result, state);
            // A peer whose certificate was refused ends the handshake; the
            // caller learns why from the result.
            if (result == MBEDTLS_ERR_X509_CERT_VERIFY_FAILED)
                return context->lastVerifyResult;
            return kTlsVerifyFatalError;
        }
    }
    // Read and Write are refused until this is set.
    context->handshakeFinished = true;
    return context->lastVerifyResult;
}

// Returns 0 in several cases that state tells apart: would-block, closed and failure each leave an
// error, while a transport that simply ended leaves none.
size_t Read(TlsContext* context, uint8_t* buffer, size_t length, TlsErrorState* state)
{
    if (!CheckOpenSession(context, state))
        return 0;
    if (length == 0)
        return 0;
    if (buffer == nullptr)
    {
        RaiseError(state, kTlsErrorInvalidArgument);
        return 0;
    }
    const int result = mbedtls_ssl_read(&context->ssl, buffer, length);
    FinishIo(*context, result, state);
    return result > 0 ? static_cast<size_t>(result) : 0;
}

// May take less than length, as mbed TLS sends at most one record per call, so the caller repeats
// with the rest. After a would-block the call must be repeated with the same data and length.
size_t Write(TlsContext* context, const uint8_t* data, size_t length, TlsErrorState* state)
{
    if (!CheckOpenSession(context, state))
        return 0;
    if (length == 0)
        return 0;
    if (data == nullptr)
    {
        RaiseError(state, kTlsErrorInvalidArgument);
        return 0;
    }
    const int result = mbedtls_ssl_write(&context->ssl, data, length);
    FinishIo(*context, result, state);
    return result > 0 ? static_cast<size_t>(result) : 0;
}

void NotifyClose(TlsContext* context, TlsErrorState* state)
{
    if (!CheckContext(context, state))
        return;
    const int result = mbedtls_ssl_close_notify(&context->ssl);
    FinishIo(*context, result, state);
    // A blocked notification leaves the context open so the caller can try again. Any other
    // outcome, failure included, closes it for Read and Write.
    if (result != MBEDTLS_ERR_SSL_WANT_READ && result != MBEDTLS_ERR_SSL_WANT_WRITE)
        context->closed = true;
}

// Sends nothing to the peer; a caller who wants an orderly end calls NotifyClose first.
void FreeContext(TlsContext* context)
{
    if (context == nullptr || context == reinterpret_cast<TlsContext*>(kTlsInvalidHandle))
        return;
    DestroyContext(context);
}
} // namespace tls
