#pragma once

// Keys and certificates the TLS tests make with mbed TLS: EC P-256 keys, a
// test CA and certificates it signs (for a given name and validity), and an
// encrypted PKCS#8 form of a key.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/ecp.h>
#include <mbedtls/entropy.h>
#include <mbedtls/pk.h>
#include <mbedtls/pkcs5.h>
#include <mbedtls/x509_crt.h>

namespace tls_test
{
using Bytes = std::vector<uint8_t>;

class IdentityMaker
{
public:
    IdentityMaker()
    {
        mbedtls_entropy_init(&m_Entropy);
        mbedtls_ctr_drbg_init(&m_Generator);
        mbedtls_ctr_drbg_seed(&m_Generator, &mbedtls_entropy_func, &m_Entropy, nullptr, 0);
    }
    ~IdentityMaker()
    {
        mbedtls_ctr_drbg_free(&m_Generator);
        mbedtls_entropy_free(&m_Entropy);
    }
    IdentityMaker(const IdentityMaker&) = delete;
    IdentityMaker& operator=(const IdentityMaker&) = delete;

    struct Key
    {
        Key() { mbedtls_pk_init(&pk); }
        ~Key() { mbedtls_pk_free(&pk); }
        Key(const Key&) = delete;
        Key& operator=(const Key&) = delete;
        mbedtls_pk_context pk;
    };

    void MakeKey(Key& key)
    {
        mbedtls_pk_setup(&key.pk, mbedtls_pk_info_from_type(MBEDTLS_PK_ECKEY));
        mbedtls_ecp_gen_key(MBEDTLS_ECP_DP_SECP256R1, mbedtls_pk_ec(key.pk), &mbedtls_ctr_drbg_random, &m_Generator);
    }

    // A certificate of subject's key signed by issuer's key; "CN=<name>".
    Bytes MakeCertificate(Key& subject, const std::string& subjectName, Key& issuer, const std::string& issuerName, bool authority,
                          const char* notBefore = "20200101000000", const char* notAfter = "20991231235959")
    {
        mbedtls_x509write_cert writer;
        mbedtls_x509write_crt_init(&writer);
        mbedtls_mpi serial;
        mbedtls_mpi_init(&serial);
        mbedtls_mpi_lset(&serial, ++m_Serial);
        mbedtls_x509write_crt_set_version(&writer, MBEDTLS_X509_CRT_VERSION_3);
        mbedtls_x509write_crt_set_serial(&writer, &serial);
        mbedtls_x509write_crt_set_validity(&writer, notBefore, notAfter);
        mbedtls_x509write_crt_set_subject_name(&writer, ("CN=" + subjectName).c_str());
        mbedtls_x509write_crt_set_issuer_name(&writer, ("CN=" + issuerName).c_str());
        mbedtls_x509write_crt_set_subject_key(&writer, &subject.pk);
        mbedtls_x509write_crt_set_issuer_key(&writer, &issuer.pk);
        mbedtls_x509write_crt_set_md_alg(&writer, MBEDTLS_MD_SHA256);
        mbedtls_x509write_crt_set_basic_constraints(&writer, authority ? 1 : 0, -1);
        unsigned char buffer[4096];
        const int length = mbedtls_x509write_crt_der(&writer, buffer, sizeof(buffer), &mbedtls_ctr_drbg_random, &m_Generator);
        mbedtls_mpi_free(&serial);
        mbedtls_x509write_crt_free(&writer);
        if (length <= 0)
            return {};
        return Bytes(buffer + sizeof(buffer) - length, buffer + sizeof(buffer));
    }

    static Bytes KeyDer(Key& key)
    {
        unsigned char buffer[1024];
        const int length = mbedtls_pk_write_key_der(&key.pk, buffer, sizeof(buffer));
        return length > 0 ? Bytes(buffer + sizeof(buffer) - length, buffer + sizeof(buffer)) : Bytes();
    }

    static std::string Pem(const char* label, const Bytes& der)
    {
        static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string body;
        for (size_t i = 0; i < der.size(); i += 3)
        {
            const uint32_t chunk = (uint32_t(der[i]) << 16) | (i + 1 < der.size() ? uint32_t(der[i + 1]) << 8 : 0) |
                                   (i + 2 < der.size() ? uint32_t(der[i + 2]) : 0);
            body += kAlphabet[(chunk >> 18) & 63];
            body += kAlphabet[(chunk >> 12) & 63];
            body += i + 1 < der.size() ? kAlphabet[(chunk >> 6) & 63] : '=';
            body += i + 2 < der.size() ? kAlphabet[chunk & 63] : '=';
        }
        std::string text = std::string("-----BEGIN ") + label + "-----\n";
        for (size_t i = 0; i < body.size(); i += 64)
            text += body.substr(i, 64) + "\n";
        return text + "-----END " + label + "-----\n";
    }

    // The key as an encrypted PKCS#8 structure (PBES2: PBKDF2 with
    // HMAC-SHA1, DES-EDE3-CBC) under password.
    static Bytes EncryptedKeyDer(Key& key, const std::string& password)
    {
        const Bytes ecPublicKey = {0x06, 0x07, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x02, 0x01};
        const Bytes prime256 = {0x06, 0x08, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x03, 0x01, 0x07};
        const Bytes pbes2 = {0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x05, 0x0D};
        const Bytes pbkdf2 = {0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x05, 0x0C};
        const Bytes desEde3 = {0x06, 0x08, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x03, 0x07};
        const Bytes plain = Tlv(0x30, Join({Bytes{0x02, 0x01, 0x00}, Tlv(0x30, Join({ecPublicKey, prime256})), Tlv(0x04, KeyDer(key))}));
        const Bytes salt = {1, 2, 3, 4, 5, 6, 7, 8};
        const Bytes iv = {8, 7, 6, 5, 4, 3, 2, 1};
        const Bytes kdf = Tlv(0x30, Join({pbkdf2, Tlv(0x30, Join({Tlv(0x04, salt), Bytes{0x02, 0x02, 0x03, 0xE8}}))}));
        const Bytes parameters = Join({kdf, Tlv(0x30, Join({desEde3, Tlv(0x04, iv)}))});
        mbedtls_asn1_buf buffer;
        buffer.tag = MBEDTLS_ASN1_CONSTRUCTED | MBEDTLS_ASN1_SEQUENCE;
        buffer.len = parameters.size();
        buffer.p = const_cast<unsigned char*>(parameters.data());
        Bytes encrypted(plain.size() + 8);
        if (mbedtls_pkcs5_pbes2(&buffer, MBEDTLS_PKCS5_ENCRYPT, reinterpret_cast<const unsigned char*>(password.data()), password.size(),
                                plain.data(), plain.size(), encrypted.data()) != 0)
            return {};
        encrypted.resize((plain.size() / 8 + 1) * 8);
        return Tlv(0x30, Join({Tlv(0x30, Join({pbes2, Tlv(0x30, parameters)})), Tlv(0x04, encrypted)}));
    }

private:
    static Bytes Join(std::initializer_list<Bytes> parts)
    {
        Bytes joined;
        for (const Bytes& part : parts)
            joined.insert(joined.end(), part.begin(), part.end());
        return joined;
    }
    static Bytes Tlv(uint8_t tag, const Bytes& content)
    {
        Bytes out = {tag};
        if (content.size() < 0x80)
            out.push_back(static_cast<uint8_t>(content.size()));
        else if (content.size() < 0x100)
            out.insert(out.end(), {0x81, static_cast<uint8_t>(content.size())});
        else
            out.insert(out.end(), {0x82, static_cast<uint8_t>(content.size() >> 8), static_cast<uint8_t>(content.size())});
        out.insert(out.end(), content.begin(), content.end());
        return out;
    }

    mbedtls_entropy_context m_Entropy;
    mbedtls_ctr_drbg_context m_Generator;
    int m_Serial = 0;
};
} // namespace tls_test
