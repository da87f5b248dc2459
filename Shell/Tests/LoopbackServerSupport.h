/*
 * Runs a small HTTP server on its own thread, so that a test in the same process can connect to it
 * by Url and then look at what arrived. The constructor opens the port and sets up TLS before the
 * thread starts, so Port and Url hold as soon as it returns. Serve takes a connection, ServeOne
 * reads one request from it, records it, and writes the handler's string back as it stands. The
 * handler runs on the server thread, while the recorded requests are shared with the test under a
 * mutex. The destructor raises a stop flag that the waiting loops poll, then joins the thread.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

// A loopback HTTP/1.1 server for the connection tests, plain or over TLS
// with a certificate made for the run.
namespace loopback
{
// What the loopback server read of one request.
struct ReceivedRequest
{
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // Names compare without regard to case and the first match wins. The pointer leads into
    // headers, so it holds only while this request lives and the list is unchanged; null means the
    // header is absent.
    const std::string* Header(const std::string& name) const
    {
        for (const auto& header : headers)
            if (strcasecmp(header.first.c_str(), name.c_str()) == 0)
                return &header.second;
        return nullptr;
    }
};

// The answer to a request: the raw response, or kHang to keep the
// connection open without an answer until the server stops.
inline const char* const kHang = "hang";

// A self-signed certificate for 127.0.0.1 and its key, made for the run.
struct TestCertificate
{
    // Both pointers are owned here and freed by the destructor, which is why copying is deleted.
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    std::vector<uint8_t> der;

    TestCertificate()
    {
        key = EVP_EC_gen("P-256");
        certificate = X509_new();
        // The version field counts from zero, so 2 means X.509 v3, the version that may carry
        // extensions.
        X509_set_version(certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        // Validity begins a minute in the past, so a check made at once, or by a slightly
        // different clock, still passes. It ends an hour from now.
        X509_gmtime_adj(X509_getm_notBefore(certificate), -60);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        // Issuer equal to subject, with the signature made by its own key, is what makes the
        // certificate self-signed.
        X509_set_issuer_name(certificate, name);
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
        // Clients match an IP address against this extension's IP entries, so the common name
        // alone would not be enough.
        X509_EXTENSION* altName = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1");
        X509_add_ext(certificate, altName, -1);
        // X509_add_ext stores a copy, so the original is still ours to free.
        X509_EXTENSION_free(altName);
        // Signing comes last because the signature covers every field set above.
        X509_sign(certificate, key, EVP_sha256());
        // The first call only measures. The second writes and moves its pointer past the end,
        // hence the separate cursor.
        int length = i2d_X509(certificate, nullptr);
        der.resize(static_cast<size_t>(length));
        unsigned char* cursor = der.data();
        i2d_X509(certificate, &cursor);
    }
    // A certificate and its key made elsewhere (DER).
    TestCertificate(const std::vector<uint8_t>& certificateDer, const std::vector<uint8_t>& keyDer) : der(certificateDer)
    {
        const unsigned char* cursor = der.data();
        certificate = d2i_X509(nullptr, &cursor, static_cast<long>(der.size()));
        cursor = keyDer.data();
        key = d2i_AutoPrivateKey(nullptr, &cursor, static_cast<long>(keyDer.size()));
    }
    TestCertificate(const TestCertificate&) = delete;
    TestCertificate& operator=(const TestCertificate&) = delete;
    ~TestCertificate()
    {
        X509_free(certificate);
        EVP_PKEY_free(key);
    }
};

inline const TestCertificate& SharedCertificate()
{
    // Made on the first call and kept until the program ends, so servers can share one identity.
    static TestCertificate certificate;
    return certificate;
}

// An HTTP/1.1 server on 127.0.0.1 (optionally over TLS with the test
// certificate, or with the identity given), one connection at a time, that
// records each request and answers it from the handler.
class LoopbackServer
{
public:
    using Handler = std::function<std::string(const ReceivedRequest&)>;

    explicit LoopbackServer(Handler handler, bool tls = false) : LoopbackServer(std::move(handler), tls ? &SharedCertificate() : nullptr) {}
    LoopbackServer(Handler handler, const TestCertificate* identity) : m_Handler(std::move(handler))
    {
        m_Listen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port in address is still zero, so the system picks a free one and getsockname reads
        // it back below. Servers running side by side therefore don't collide.
        bind(m_Listen, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        listen(m_Listen, 32);
        socklen_t length = sizeof(address);
        getsockname(m_Listen, reinterpret_cast<sockaddr*>(&address), &length);
        m_Port = ntohs(address.sin_port);
        if (identity != nullptr)
        {
            m_Tls = SSL_CTX_new(TLS_server_method());
            // The context takes its own references to the certificate and key, so identity need
            // not outlive the constructor.
            SSL_CTX_use_certificate(m_Tls, identity->certificate);
            SSL_CTX_use_PrivateKey(m_Tls, identity->key);
        }
        // Started last, since Serve uses m_Listen and m_Tls without a lock.
        m_Thread = std::thread([this]() { Serve(); });
    }
    ~LoopbackServer()
    {
        // The order matters: flag, join, then close. Closing first would leave the thread polling
        // a descriptor number that may already belong to something else.
        m_Stop.store(true);
        m_Thread.join();
        close(m_Listen);
        if (m_Tls != nullptr)
            SSL_CTX_free(m_Tls);
    }

    int Port() const { return m_Port; }
    std::string Url(const std::string& path) const { return std::string(m_Tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_Port) + path; }
    std::vector<ReceivedRequest> Requests() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Requests;
    }
    // Counts connections before any TLS handshake, so it can exceed the number of Requests when a
    // handshake fails or a request never completes.
    int Accepted() const { return m_Accepted.load(); }

private:
    struct Peer
    {
        int fd;
        SSL* ssl;
        long Read(char* buffer, size_t size) { return ssl ? SSL_read(ssl, buffer, static_cast<int>(size)) : ::read(fd, buffer, size); }
        void Write(const std::string& text) { ssl ? (void)SSL_write(ssl, text.data(), static_cast<int>(text.size())) : (void)!::write(fd, text.data(), text.size()); }
    };

    // Waits in 20 ms slices so that a stop is noticed; false means the server is stopping. A
    // hang-up also counts as readable, and the read that follows reports it.
    bool Readable(int fd)
    {
        while (!m_Stop.load())
        {
            pollfd entry = {fd, POLLIN, 0};
            if (poll(&entry, 1, 20) > 0)
                return true;
        }
        return false;
    }

    // Reads until `until` is in the buffer, or the peer closes.
    bool ReadUntil(Peer& peer, std::string& buffer, const std::function<bool()>& complete)
    {
        char chunk[4096];
        // Checked before the first read, because an earlier call may have left enough bytes in the
        // buffer.
        while (!complete())
        {
            // Bytes that OpenSSL has already decrypted are invisible to poll, so waiting on the
            // descriptor could stall although data is at hand.
            if ((peer.ssl == nullptr || SSL_pending(peer.ssl) == 0) && !Readable(peer.fd))
                return false;
            long count = peer.Read(chunk, sizeof(chunk));
            if (count <= 0)
                return false;
            buffer.append(chunk, static_cast<size_t>(count));
        }
        return true;
    }

    void Serve()
    {
        while (Readable(m_Listen))
        {
            int fd = accept(m_Listen, nullptr, nullptr);
            if (fd < 0)
                continue;
            ++m_Accepted;
            Peer peer = {fd, nullptr};
            if (m_Tls != nullptr)
            {
                peer.ssl = SSL_new(m_Tls);
                SSL_set_fd(peer.ssl, fd);
                // A failed handshake drops this connection only; the loop goes on to the next.
                if (SSL_accept(peer.ssl) != 1)
                {
                    SSL_free(peer.ssl);
                    close(fd);
                    continue;
                }
            }
            ServeOne(peer);
            if (peer.ssl != nullptr)
            {
                SSL_shutdown(peer.ssl);
                SSL_free(peer.ssl);
            }
            close(fd);
        }
    }

    void ServeOne(Peer& peer)
    {
        std::string buffer;
        if (!ReadUntil(peer, buffer, [&]() { return buffer.find("\r\n\r\n") != std::string::npos; }))
            return;
        size_t headerEnd = buffer.find("\r\n\r\n");
        ReceivedRequest request;
        std::string head = buffer.substr(0, headerEnd);
        // What stays in the buffer is the start of the body, which may have arrived together with
        // the headers.
        buffer.erase(0, headerEnd + 4);
        size_t lineEnd = head.find("\r\n");
        std::string requestLine = head.substr(0, lineEnd);
        size_t space = requestLine.find(' ');
        request.method = requestLine.substr(0, space);
        // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so two characters from 4 are taken:
        // "/a".
        request.target = requestLine.substr(space + 1, requestLine.rfind(' ') - space - 1);
        while (lineEnd != std::string::npos)
        {
            size_t next = head.find("\r\n", lineEnd + 2);
            std::string line = head.substr(lineEnd + 2, next == std::string::npos ? std::string::npos : next - lineEnd - 2);
            size_t colon = line.find(':');
            if (colon != std::string::npos)
                request.headers.emplace_back(line.substr(0, colon), line.substr(line.find_first_not_of(' ', colon + 1)));
            lineEnd = next;
        }
        if (const std::string* length = request.Header("Content-Length"))
        {
            size_t expected = std::stoul(*length);
            // If the peer closes early, the body is whatever arrived, and the request is still
            // recorded.
            ReadUntil(peer, buffer, [&]() { return buffer.size() >= expected; });
            request.body = buffer.substr(0, expected);
        }
        else if (const std::string* encoding = request.Header("Transfer-Encoding"); encoding != nullptr && *encoding == "chunked")
        {
            for (;;)
            {
                if (!ReadUntil(peer, buffer, [&]() { return buffer.find("\r\n") != std::string::npos; }))
                    break;
                size_t sizeEnd = buffer.find("\r\n");
                size_t size = std::stoul(buffer.substr(0, sizeEnd), nullptr, 16);
                // A chunk is a hex size line, the data and a closing line break. For
                // "5\r\nhello\r\n" sizeEnd is 1, so 1 + 2 + 5 + 2 = 10 bytes are needed and the
                // data starts at 3.
                if (!ReadUntil(peer, buffer, [&]() { return buffer.size() >= sizeEnd + 2 + size + 2; }))
                    break;
                request.body += buffer.substr(sizeEnd + 2, size);
                buffer.erase(0, sizeEnd + 2 + size + 2);
                // The zero-sized chunk ends the body.
                if (size == 0)
                    break;
            }
        }
        {
            // Recorded before the answer is sent, so a client holding its answer finds its request
            // in Requests. The lock ends with this block, so the handler may call Requests itself.
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Requests.push_back(request);
        }
        std::string response = m_Handler(request);
        if (response == kHang)
        {
            // The only serving thread waits here, so no other connection is answered until the
            // stop.
            while (!m_Stop.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return;
        }
        peer.Write(response);
    }

    Handler m_Handler;
    int m_Listen = -1;
    int m_Port = 0;
    SSL_CTX* m_Tls = nullptr;
    std::atomic<bool> m_Stop{false};
    std::atomic<int> m_Accepted{0};
    mutable std::mutex m_Mutex;
    std::vector<ReceivedRequest> m_Requests;
    std::thread m_Thread;
};

inline std::string Answer(const std::string& statusLine, const std::string& headers, const std::string& body)
{
    // Each line in headers must bring its own "\r\n", as the Connection line follows directly. No
    // length is added: unless headers gives one, the body ends where the connection closes.
    return "HTTP/1.1 " + statusLine + "\r\n" + headers + "Connection: close\r\n\r\n" + body;
}

} // namespace loopback
