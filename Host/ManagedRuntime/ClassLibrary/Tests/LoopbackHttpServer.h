#pragma once

// A scripted HTTP server on 127.0.0.1 for the tests of the web request and
// its callers. Each accepted connection reads the request's head, then plays
// the script: byte runs, pauses, waits for the test to open a gate, and the
// end (the server closes the connection). It serves at most a bounded number
// of connections and stops by itself when dropped.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace loopbackhttp
{
struct Step
{
    enum Kind
    {
        Send,
        Pause,
        WaitForGate,
    };
    Kind kind = Send;
    std::string bytes;
    int milliseconds = 0;
};

inline Step Send(std::string bytes)
{
    return Step{Step::Send, std::move(bytes), 0};
}
inline Step Pause(int milliseconds)
{
    return Step{Step::Pause, {}, milliseconds};
}
inline Step WaitForGate()
{
    return Step{Step::WaitForGate, {}, 0};
}

// The head of a 200 answer without a length (the body ends when the server
// closes).
inline std::string OkHead(const char* contentType = "multipart/x-mixed-replace; boundary=frame")
{
    return std::string("HTTP/1.1 200 OK\r\nContent-Type: ") + contentType + "\r\nConnection: close\r\n\r\n";
}

class Server
{
public:
    // Serves every connection with the same script, up to maxConnections.
    explicit Server(std::vector<Step> script, int maxConnections = 1) : m_Script(std::move(script)), m_MaxConnections(maxConnections)
    {
        m_Listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        setsockopt(m_Listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        listen(m_Listener, 64);
        socklen_t length = sizeof(address);
        getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_Port = ntohs(address.sin_port);
        m_Thread = std::thread([this] { Run(); });
    }

    ~Server()
    {
        m_Stopping.store(true);
        OpenGate();
        m_Thread.join();
        close(m_Listener);
    }

    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    int Port() const { return m_Port; }
    std::string Url(const char* path = "/stream") const { return "http://127.0.0.1:" + std::to_string(m_Port) + path; }

    // Lets every connection waiting at a gate go on (and every later gate).
    void OpenGate()
    {
        {
            std::lock_guard<std::mutex> guard(m_Lock);
            m_GateOpen = true;
        }
        m_Wake.notify_all();
    }

    // Waits until a connection has reached a gate (false after the time).
    bool WaitUntilAtGate(std::chrono::milliseconds limit = std::chrono::milliseconds(5000))
    {
        std::unique_lock<std::mutex> guard(m_Lock);
        return m_Wake.wait_for(guard, limit, [this] { return m_AtGate > 0; });
    }

    // The head of the last request.
    std::string LastRequest()
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        return m_LastRequest;
    }

    int Connections() const { return m_Connections.load(); }

    // A port on 127.0.0.1 that nothing listens on.
    static int ClosedPort()
    {
        const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
        close(probe);
        return ntohs(address.sin_port);
    }

private:
    void Run()
    {
        std::vector<std::thread> connections;
        // Bounded: the server ends after its connections or 60 seconds.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!m_Stopping.load() && static_cast<int>(connections.size()) < m_MaxConnections && std::chrono::steady_clock::now() < deadline)
        {
            pollfd waiting{m_Listener, POLLIN, 0};
            if (poll(&waiting, 1, 20) <= 0)
                continue;
            const int peer = accept4(m_Listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (peer < 0)
                continue;
            m_Connections.fetch_add(1);
            connections.emplace_back([this, peer] { Serve(peer); });
        }
        for (std::thread& connection : connections)
            connection.join();
    }

    void Serve(int peer)
    {
        std::string head;
        char buffer[1024];
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (head.find("\r\n\r\n") == std::string::npos && !m_Stopping.load() && std::chrono::steady_clock::now() < deadline)
        {
            pollfd waiting{peer, POLLIN, 0};
            if (poll(&waiting, 1, 20) <= 0)
                continue;
            const ssize_t n = recv(peer, buffer, sizeof(buffer), 0);
            if (n <= 0)
                break;
            head.append(buffer, static_cast<size_t>(n));
        }
        {
            std::lock_guard<std::mutex> guard(m_Lock);
            m_LastRequest = head;
        }
        for (const Step& step : m_Script)
        {
            if (m_Stopping.load())
                break;
            if (step.kind == Step::Send)
            {
                size_t sent = 0;
                while (sent < step.bytes.size())
                {
                    const ssize_t n = send(peer, step.bytes.data() + sent, step.bytes.size() - sent, MSG_NOSIGNAL);
                    if (n <= 0)
                        break;
                    sent += static_cast<size_t>(n);
                }
                if (sent < step.bytes.size())
                    break;
            }
            else if (step.kind == Step::Pause)
                std::this_thread::sleep_for(std::chrono::milliseconds(step.milliseconds));
            else
            {
                std::unique_lock<std::mutex> guard(m_Lock);
                ++m_AtGate;
                m_Wake.notify_all();
                m_Wake.wait_for(guard, std::chrono::seconds(30), [this] { return m_GateOpen; });
                --m_AtGate;
            }
        }
        shutdown(peer, SHUT_RDWR);
        close(peer);
    }

    std::vector<Step> m_Script;
    int m_MaxConnections;
    int m_Listener = -1;
    int m_Port = 0;
    std::atomic<bool> m_Stopping{false};
    std::atomic<int> m_Connections{0};
    std::mutex m_Lock;
    std::condition_variable m_Wake;
    bool m_GateOpen = false;
    int m_AtGate = 0;
    std::string m_LastRequest;
    std::thread m_Thread;
};
} // namespace loopbackhttp
