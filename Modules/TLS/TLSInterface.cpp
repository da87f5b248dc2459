/*
 * Holds the layer's process-wide state and publishes its operations as one function table, which
 * InstallTlsLayer hands to the managed installation hook. The random generator and the system
 * trust are built on first use, each under its own once flag, and kept until the process ends.
 * Creating a context or random bytes depends on the stored result of seeding that generator. The
 * default key password is separate state behind a mutex.
 */
#include "Modules/TLS/TLSInterface.h"

#include <atomic>
#include <cctype>
#include <mutex>

#include "Modules/TLS/TLSInternal.h"
#include "Runtime/Misc/ModuleRegistration.h"

namespace tls
{
TlsErrorState CreateErrorState()
{
    return TlsErrorState{kErrorStateMagic, kTlsErrorNone, 0};
}

void RaiseError(TlsErrorState* state, uint32_t code)
{
    RaiseErrorWith(state, code, 0);
}

SharedState& GetSharedState()
{
    // Made once and kept for the process: contexts, keys and lists may
    // outlive any engine run that used them.
    static SharedState* shared = nullptr;
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       shared = NewSecure<SharedState>();
                       mbedtls_x509_crt_init(&shared->emptyList);
                       mbedtls_entropy_init(&shared->entropy);
                       mbedtls_ctr_drbg_init(&shared->generator);
                       // The result is stored and seeding is not tried again, so a failure here
                       // makes each later user report missing entropy.
                       shared->seedResult = mbedtls_ctr_drbg_seed(&shared->generator, &mbedtls_entropy_func, &shared->entropy, nullptr, 0);
                   });
    return *shared;
}

mbedtls_x509_crt& GetSystemTrust()
{
    static mbedtls_x509_crt* trust = nullptr;
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       trust = NewSecure<mbedtls_x509_crt>();
                       mbedtls_x509_crt_init(trust);
                       // A bundle with a certificate mbed TLS cannot read keeps the others.
                       if (mbedtls_x509_crt_parse_file(trust, kSystemTrustBundlePath) < 0)
                       {
                           // A negative answer means nothing usable was read. Freeing and
                           // initialising again leaves a valid empty list, so callers need no
                           // special case.
                           mbedtls_x509_crt_free(trust);
                           mbedtls_x509_crt_init(trust);
                       }
                   });
    return *trust;
}

namespace
{
std::mutex s_PasswordMutex;
// 36 characters of GUID text and a terminating zero; an empty string means no password.
char s_DefaultPassword[37] = {};

// Accepts hex digits in groups of 8, 4, 4, 4 and 12, which puts the dashes at 8, 13, 18 and 23.
bool IsGuidText(std::string_view text)
{
    if (text.size() != 36)
        return false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}
} // namespace

bool SetDefaultKeyPassword(std::string_view password)
{
    if (!password.empty() && !IsGuidText(password))
        return false;
    std::lock_guard<std::mutex> lock(s_PasswordMutex);
    // Clearing all 37 bytes first supplies the terminating zero and makes an empty password erase
    // the earlier one.
    std::memset(s_DefaultPassword, 0, sizeof(s_DefaultPassword));
    std::memcpy(s_DefaultPassword, password.data(), password.size());
    return true;
}

// Copies under the lock, so the caller works on its own buffer and sees no half-written password.
// False means none is set.
bool CopyDefaultKeyPassword(char (&password)[37])
{
    std::lock_guard<std::mutex> lock(s_PasswordMutex);
    std::memcpy(password, s_DefaultPassword, sizeof(password));
    return password[0] != '\0';
}

void GenerateRandomBytes(uint8_t* buffer, size_t length, TlsErrorState* state)
{
    if (!IsUsable(state))
        return;
    if (buffer == nullptr)
        return RaiseError(state, kTlsErrorInvalidArgument);
    SharedState& shared = GetSharedState();
    if (shared.seedResult != 0)
        return RaiseErrorWith(state, kTlsErrorNoEntropy, shared.seedResult);
    // mbed TLS limits one request to 1024 bytes by default, so 2500 bytes are drawn as 1024, 1024
    // and 452. On an error the earlier pieces stay filled, and the caller must go by state.
    while (length > 0)
    {
        const size_t piece = length < 1024 ? length : 1024;
        const int result = mbedtls_ctr_drbg_random(&shared.generator, buffer, piece);
        if (result == MBEDTLS_ERR_CTR_DRBG_ENTROPY_SOURCE_FAILED)
            return RaiseErrorWith(state, kTlsErrorNoEntropy, result);
        if (result != 0)
            return RaiseErrorWith(state, kTlsErrorInternal, result);
        buffer += piece;
        length -= piece;
    }
}
} // namespace tls

const TlsInterface& GetTlsInterface()
{
    static const TlsInterface table = {kTlsInvalidHandle,
                                       {kTlsProtocolTls10, kTlsProtocolTls12},
#define VELTO_TLS_ENTRY(name, result, parameters) &tls::name,
                                       VELTO_TLS_OPERATIONS(VELTO_TLS_ENTRY)
#undef VELTO_TLS_ENTRY
    };
    return table;
}

namespace
{
std::atomic<bool> s_Installed{false};
} // namespace

void InstallTlsLayer()
{
    // The exchange sets the flag and reads its old value in one step, so of two threads calling at
    // once just one hands over the table.
    if (s_Installed.exchange(true))
        return;
    if (GetManagedTlsInstallation().install != nullptr)
        GetManagedTlsInstallation().install(&GetTlsInterface());
}

void UninstallTlsLayer()
{
    // Resets the flag alone, so a later InstallTlsLayer hands the table over again. The shared
    // generator and trust stay in place.
    s_Installed = false;
}

bool IsTlsLayerInstalled()
{
    return s_Installed;
}

void RegisterTLSModule(ModuleRegistration& registration)
{
    registration.FillSeam(&InstallTlsLayer);
    registration.AtShutdown(&UninstallTlsLayer);
}
