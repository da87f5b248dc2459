// Fuzz target of the TLS layer's parsers: the first byte chooses the parser
// (a key from DER or PEM, a certificate list from DER or PEM), the rest is
// its input. Every certificate a list took must export as many bytes as its
// length says, and a failed parse must leave an error in the state.
//
// VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus there and exits.

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "Modules/TLS/TLSInterface.h"
#include "Runtime/Utilities/Fuzz/FuzzSupport.h"

namespace
{
// A self-signed EC certificate for "localhost", as a certificate list holds
// it.
const uint8_t kCertificateDer[] = {
    0x30, 0x82, 0x01, 0x2E, 0x30, 0x81, 0xD4, 0xA0, 0x03, 0x02, 0x01, 0x02, 0x02, 0x01, 0x01, 0x30, 0x0C, 0x06, 0x08, 0x2A, 0x86, 0x48,
    0xCE, 0x3D, 0x04, 0x03, 0x02, 0x05, 0x00, 0x30, 0x14, 0x31, 0x12, 0x30, 0x10, 0x06, 0x03, 0x55, 0x04, 0x03, 0x0C, 0x09, 0x6C, 0x6F,
    0x63, 0x61, 0x6C, 0x68, 0x6F, 0x73, 0x74, 0x30, 0x20, 0x17, 0x0D, 0x32, 0x30, 0x30, 0x31, 0x30, 0x31, 0x30, 0x30, 0x30, 0x30, 0x30,
    0x30, 0x5A, 0x18, 0x0F, 0x32, 0x30, 0x39, 0x39, 0x31, 0x32, 0x33, 0x31, 0x32, 0x33, 0x35, 0x39, 0x35, 0x39, 0x5A, 0x30, 0x14, 0x31,
    0x12, 0x30, 0x10, 0x06, 0x03, 0x55, 0x04, 0x03, 0x0C, 0x09, 0x6C, 0x6F, 0x63, 0x61, 0x6C, 0x68, 0x6F, 0x73, 0x74, 0x30, 0x59, 0x30,
    0x13, 0x06, 0x07, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x02, 0x01, 0x06, 0x08, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x03, 0x01, 0x07, 0x03, 0x42,
    0x00, 0x04, 0xB4, 0xE4, 0x8A, 0xE0, 0x63, 0x29, 0x35, 0x6A, 0x53, 0x3C, 0x37, 0x4C, 0x35, 0xE7, 0x66, 0x5C, 0xBA, 0xCD, 0x18, 0xCB,
    0xF5, 0xD2, 0xF9, 0xE0, 0xDE, 0xBE, 0x2B, 0x37, 0xC8, 0xC8, 0xD5, 0x1A, 0xD5, 0xD0, 0x72, 0xBD, 0x5D, 0xDD, 0xEE, 0x35, 0xB4, 0xB9,
    0x94, 0x4F, 0x2D, 0x6D, 0x65, 0x82, 0x29, 0x45, 0xB1, 0xB6, 0x05, 0x58, 0x78, 0xE4, 0xD6, 0x0B, 0xDC, 0x46, 0xCE, 0x62, 0x19, 0x1F,
    0xA3, 0x13, 0x30, 0x11, 0x30, 0x0F, 0x06, 0x03, 0x55, 0x1D, 0x13, 0x01, 0x01, 0xFF, 0x04, 0x05, 0x30, 0x03, 0x01, 0x01, 0xFF, 0x30,
    0x0C, 0x06, 0x08, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x04, 0x03, 0x02, 0x05, 0x00, 0x03, 0x47, 0x00, 0x30, 0x44, 0x02, 0x20, 0x52, 0x00,
    0x6A, 0x0B, 0xC3, 0x44, 0xBB, 0x3D, 0x1E, 0x75, 0x75, 0x90, 0xA1, 0xD9, 0xD8, 0x5F, 0x08, 0x38, 0xAB, 0x94, 0xCF, 0xF9, 0xDA, 0x80,
    0x1C, 0x12, 0xD9, 0xCB, 0x2F, 0xF2, 0x2F, 0xBC, 0x02, 0x20, 0x39, 0xBD, 0x1A, 0xDA, 0xF5, 0x97, 0x3C, 0xDB, 0x58, 0x63, 0xC3, 0xF1,
    0x6C, 0xB7, 0x51, 0x8B, 0x3D, 0x85, 0xE9, 0xCF, 0xBC, 0x47, 0x2F, 0x46, 0xB3, 0x02, 0xCD, 0x56, 0xCA, 0xEF,
};

std::string PemOf(const uint8_t* der, size_t size)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text = "-----BEGIN CERTIFICATE-----\n";
    for (size_t i = 0; i < size; i += 3)
    {
        const uint32_t chunk = (uint32_t(der[i]) << 16) | (i + 1 < size ? uint32_t(der[i + 1]) << 8 : 0) | (i + 2 < size ? der[i + 2] : 0);
        text += kAlphabet[(chunk >> 18) & 63];
        text += kAlphabet[(chunk >> 12) & 63];
        text += i + 1 < size ? kAlphabet[(chunk >> 6) & 63] : '=';
        text += i + 2 < size ? kAlphabet[chunk & 63] : '=';
        if (i % 48 == 45)
            text += '\n';
    }
    return text + "\n-----END CERTIFICATE-----\n";
}

std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

void WriteTlsParserSeeds(const char* folder)
{
    const std::vector<uint8_t> der(std::begin(kCertificateDer), std::end(kCertificateDer));
    const std::string pem = PemOf(kCertificateDer, sizeof(kCertificateDer));
    const std::string damaged = "-----BEGIN CERTIFICATE-----\nQUJ\n-----END CERTIFICATE-----\n";
    // An encrypted key's outer form: an algorithm identifier and an octet
    // string.
    const std::vector<uint8_t> encrypted = {0x30, 0x10, 0x30, 0x0B, 0x06, 0x09, 0x2A, 0x86, 0x48,
                                            0x86, 0xF7, 0x0D, 0x01, 0x05, 0x0D, 0x04, 0x01, 0x00};
    const std::string keyPem = "-----BEGIN EC PRIVATE KEY-----\nMHcCAQEEIBAQEBAQEBAQEBAQ==\n-----END EC PRIVATE KEY-----\n";
    WriteFuzzSeed(folder, "key-der", FuzzSeedWithLeadingByte(0, encrypted));
    WriteFuzzSeed(folder, "key-pem", FuzzSeedWithLeadingByte(1, Bytes(keyPem)));
    WriteFuzzSeed(folder, "list-der", FuzzSeedWithLeadingByte(2, der));
    WriteFuzzSeed(folder, "list-pem", FuzzSeedWithLeadingByte(3, Bytes(pem + damaged + pem)));
    WriteFuzzSeed(folder, "list-space", FuzzSeedWithLeadingByte(3, Bytes(" \t\n")));
}

void CheckList(const TlsInterface& tls, TlsX509List* list)
{
    TlsErrorState state = tls.CreateErrorState();
    const TlsX509ListRef ref = tls.GetX509ListRef(list, &state);
    for (size_t index = 0;; ++index)
    {
        const TlsX509Ref certificate = tls.GetX509FromList(ref, index, &state);
        if (certificate.handle == tls.invalidHandle)
            break;
        const size_t length = tls.ExportX509Der(certificate, nullptr, 0, &state);
        std::vector<uint8_t> bytes(length);
        if (length == 0 || tls.ExportX509Der(certificate, bytes.data(), bytes.size(), &state) != length)
            __builtin_trap();
    }
    if (state.code != kTlsErrorNone)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteFuzzSeedsAndExitWhenAsked(&WriteTlsParserSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const TlsInterface& tls = GetTlsInterface();
    const uint8_t* input = data + 1;
    const size_t length = size - 1;
    TlsErrorState state = tls.CreateErrorState();
    switch (data[0] % 4)
    {
    case 0:
    case 1:
    {
        TlsKey* key = data[0] % 4 == 0 ? tls.ParseKeyDer(input, length, nullptr, 0, &state)
                                       : tls.ParseKeyPem(reinterpret_cast<const char*>(input), length, nullptr, 0, &state);
        if ((key == nullptr) != (state.code != kTlsErrorNone))
            __builtin_trap();
        tls.FreeKey(key);
        break;
    }
    case 2:
    {
        TlsX509List* list = tls::ParseX509ListDer(input, length, &state);
        if ((list == nullptr) != (state.code != kTlsErrorNone))
            __builtin_trap();
        if (list != nullptr)
            CheckList(tls, list);
        tls.FreeX509List(list);
        break;
    }
    default:
    {
        TlsX509List* list = tls.CreateX509List(&state);
        const size_t appended = tls.AppendX509ListPem(list, reinterpret_cast<const char*>(input), length, &state);
        CheckList(tls, list);
        TlsErrorState count = tls.CreateErrorState();
        size_t listed = 0;
        while (tls.GetX509FromList(tls.GetX509ListRef(list, &count), listed, &count).handle != tls.invalidHandle)
            ++listed;
        if (listed != appended)
            __builtin_trap();
        tls.FreeX509List(list);
        break;
    }
    }
    return 0;
}
