// Private keys and the PEM decoding that keys and certificate lists share.

#include <mbedtls/asn1.h>
#include <mbedtls/base64.h>

#include "Modules/TLS/TLSInternal.h"

namespace tls
{
namespace
{
constexpr char kBeginPrefix[] = "-----BEGIN ";
constexpr char kEndPrefix[] = "-----END ";

bool IsPemSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Finds the marker only where it fits whole before end, so the text needs no terminating zero and
// a marker cut off by the end is no match. Answers null when there is none.
const char* Find(const char* from, const char* end, const char* what)
{
    const size_t length = std::strlen(what);
    for (const char* at = from; at + length <= end; ++at)
        if (std::memcmp(at, what, length) == 0)
            return at;
    return nullptr;
}

// An encrypted PKCS#8 key: a sequence of an algorithm identifier and an
// octet string, nothing else. mbed TLS reads such a key only with a
// password and answers a plain format error without one (and after a wrong
// password whose padding happened to check).
bool LooksEncrypted(const uint8_t* bytes, size_t length)
{
    unsigned char* p = const_cast<unsigned char*>(bytes);
    const unsigned char* end = bytes + length;
    size_t size = 0;
    // The outer sequence must fill the input exactly, so a key with trailing bytes is not taken
    // for an encrypted one. The call moves p past the header, which makes p + size the end of the
    // contents.
    if (mbedtls_asn1_get_tag(&p, end, &size, MBEDTLS_ASN1_CONSTRUCTED | MBEDTLS_ASN1_SEQUENCE) != 0 || p + size != end)
        return false;
    mbedtls_asn1_buf algorithm;
    mbedtls_asn1_buf parameters;
    // Tells the two PKCS#8 forms apart. A plain key starts with a version integer where an
    // algorithm identifier, itself a sequence, is expected: 30 03 02 01 05 fails here because 02
    // follows the outer header, and ParseKeyDer then reports a format error.
    if (mbedtls_asn1_get_alg(&p, end, &algorithm, &parameters) != 0)
        return false;
    return mbedtls_asn1_get_tag(&p, end, &size, MBEDTLS_ASN1_OCTET_STRING) == 0 && p + size == end;
}
} // namespace

size_t DecodePemBlock(const char* text, size_t length, uint8_t* destination, size_t destinationSize, char (*label)[33], size_t* end,
                      TlsErrorState* state)
{
    const char* const textEnd = text + length;
    const char* begin = Find(text, textEnd, kBeginPrefix);
    if (begin == nullptr)
    {
        RaiseError(state, kTlsErrorInvalidFormat);
        return 0;
    }
    const char* cursor = begin + sizeof(kBeginPrefix) - 1;
    const char* labelStart = cursor;
    while (cursor < textEnd && *cursor != '-')
        ++cursor;
    if (label != nullptr)
    {
        const size_t labelLength = std::min<size_t>(static_cast<size_t>(cursor - labelStart), 32);
        std::memcpy(*label, labelStart, labelLength);
        (*label)[labelLength] = '\0';
    }
    while (cursor < textEnd && (*cursor == '-' || IsPemSpace(*cursor)))
        ++cursor;
    const char* bodyEnd = Find(cursor, textEnd, kEndPrefix);
    if (bodyEnd == nullptr)
    {
        RaiseError(state, kTlsErrorInvalidFormat);
        return 0;
    }
    if (end != nullptr)
    {
        // The position answered is just behind the end prefix, not behind the whole end line. A
        // caller that goes on from there still has the label and the closing dashes in front,
        // which the search for the next begin prefix passes over.
        const char* after = bodyEnd + sizeof(kEndPrefix) - 1;
        *end = static_cast<size_t>(after - text);
    }
    const size_t bodyLength = static_cast<size_t>(bodyEnd - cursor);
    // Counts the characters other than white space, since Base64 works in groups of four: QUJ
    // gives 3 and is an invalid argument. An empty body passes with a decoded length of 0 and no
    // error, and ParseKeyDer then refuses that length.
    size_t visible = 0;
    for (const char* at = cursor; at < bodyEnd; ++at)
        visible += IsPemSpace(*at) ? 0 : 1;
    if (visible > 0 && visible < 4)
    {
        RaiseError(state, kTlsErrorInvalidArgument);
        return 0;
    }
    size_t written = 0;
    // Without a destination the size is passed as 0, which makes the decoder store the needed
    // length in written and answer that the buffer is too small; the next test turns that into
    // success.
    const int result = mbedtls_base64_decode(destination, destination == nullptr ? 0 : destinationSize, &written,
                                             reinterpret_cast<const unsigned char*>(cursor), bodyLength);
    if (result == MBEDTLS_ERR_BASE64_BUFFER_TOO_SMALL && destination == nullptr)
        return written;
    if (result == MBEDTLS_ERR_BASE64_INVALID_CHARACTER)
        RaiseErrorWith(state, kTlsErrorInvalidFormat, result);
    else if (result == MBEDTLS_ERR_BASE64_BUFFER_TOO_SMALL)
        RaiseErrorWith(state, kTlsErrorBufferOverflow, result);
    else if (result != 0)
        RaiseErrorWith(state, kTlsErrorInternal, result);
    return result == 0 ? written : 0;
}

TlsKeyRef GetKeyRef(TlsKey* key, TlsErrorState* state)
{
    if (!IsUsable(state))
        return {kTlsInvalidHandle};
    if (key == nullptr)
    {
        RaiseError(state, kTlsErrorInvalidArgument);
        return {kTlsInvalidHandle};
    }
    return {HandleOf(key)};
}

TlsKey* ParseKeyDer(const uint8_t* bytes, size_t length, const char* password, size_t passwordLength, TlsErrorState* state)
{
    if (!IsUsable(state))
        return nullptr;
    if (bytes == nullptr || length == 0)
    {
        RaiseError(state, kTlsErrorInvalidArgument);
        return nullptr;
    }
    char defaultPassword[37];
    const bool given = password != nullptr && passwordLength != 0;
    // An empty password counts as none. The default is copied into the local array, which has to
    // stay intact until the parse is over; with no default set the parse runs with a null
    // password.
    if (!given)
    {
        password = CopyDefaultKeyPassword(defaultPassword) ? defaultPassword : nullptr;
        passwordLength = password != nullptr ? std::strlen(password) : 0;
    }
    TlsKey* key = NewSecure<TlsKey>();
    mbedtls_pk_init(&key->pk);
    const int result = mbedtls_pk_parse_key(&key->pk, bytes, length, reinterpret_cast<const unsigned char*>(password), passwordLength);
    // The password may point into this array, so it is cleared after the parse and before either
    // way out.
    mbedtls_platform_zeroize(defaultPassword, sizeof(defaultPassword));
    if (result == 0)
        return key;
    mbedtls_pk_free(&key->pk);
    DeleteSecure(key);
    // An encrypted key that does not decrypt to a key was given the wrong
    // password (a wrong one passes the padding check now and then).
    if (result == MBEDTLS_ERR_PK_PASSWORD_REQUIRED || result == MBEDTLS_ERR_PK_PASSWORD_MISMATCH || LooksEncrypted(bytes, length))
        RaiseErrorWith(state, kTlsErrorInvalidPassword, result);
    else
        RaiseErrorWith(state, kTlsErrorInvalidFormat, result);
    return nullptr;
}

TlsKey* ParseKeyPem(const char* text, size_t length, const char* password, size_t passwordLength, TlsErrorState* state)
{
    if (!IsUsable(state))
        return nullptr;
    if (text == nullptr || length == 0)
    {
        RaiseError(state, kTlsErrorInvalidArgument);
        return nullptr;
    }
    // Base64 turns four characters into three bytes, so a buffer as long as the text holds any
    // decoded block.
    ScratchBuffer scratch(length);
    const size_t decoded = DecodePemBlock(text, length, scratch.Data(), scratch.Size(), nullptr, nullptr, state);
    if (!IsUsable(state))
        return nullptr;
    TlsKey* key = ParseKeyDer(scratch.Data(), decoded, password, passwordLength, state);
    mbedtls_platform_zeroize(scratch.Data(), decoded);
    return key;
}

void FreeKey(TlsKey* key)
{
    if (key == nullptr || key == reinterpret_cast<TlsKey*>(kTlsInvalidHandle))
        return;
    mbedtls_pk_free(&key->pk);
    DeleteSecure(key);
}

size_t ExportKeyDer(mbedtls_pk_context& key, uint8_t (&buffer)[5679], TlsErrorState* state)
{
    const int result = mbedtls_pk_write_key_der(&key, buffer, sizeof(buffer));
    if (result == MBEDTLS_ERR_ASN1_BUF_TOO_SMALL)
    {
        RaiseErrorWith(state, kTlsErrorBufferOverflow, result);
        return 0;
    }
    if (result <= 0)
    {
        RaiseErrorWith(state, kTlsErrorInternal, result);
        return 0;
    }
    // mbed TLS writes at the end of the buffer.
    const size_t length = static_cast<size_t>(result);
    // For a 121-byte key the data starts at 5679 - 121 = 5558. This is memmove and not memcpy
    // because a key longer than half the buffer overlaps its new place.
    std::memmove(buffer, buffer + sizeof(buffer) - length, length);
    return length;
}

bool CopyKey(mbedtls_pk_context& destination, mbedtls_pk_context& key, TlsErrorState* state)
{
    uint8_t der[5679];
    const size_t length = ExportKeyDer(key, der, state);
    if (length == 0)
        return false;
    const int result = mbedtls_pk_parse_key(&destination, der, length, nullptr, 0);
    // Clears the whole array and not just length bytes: the move in ExportKeyDer leaves a second
    // copy of the key's bytes at the end of the buffer.
    mbedtls_platform_zeroize(der, sizeof(der));
    if (result != 0)
    {
        RaiseErrorWith(state, kTlsErrorInternal, result);
        return false;
    }
    return true;
}
} // namespace tls
