#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Shell/Tests/LoopbackServerSupport.h"

// A loopback stand-in for the analytics endpoints that the tests start: the
// configuration endpoint ("/config") answers a JSON configuration with an
// "ETag"; the events endpoint ("/events") records each request with its
// headers and body and answers 200, or (when asked) slowly and at random 200,
// 404 and 503, or not at all (the next request hangs until the server stops).
namespace analytics_tests
{
// One request the events endpoint received and the status it answered (0:
// no answer, the request hung).
struct EventPost
{
    loopback::ReceivedRequest request;
    int status = 0;
};

// The parts of an events body in any of its three forms.
struct PostedBatch
{
    std::string header;              // the session header object, empty without one
    std::vector<std::string> events; // the event texts in order
};

// The index just past the JSON object that starts at `start` (text quoted
// in the object is skipped), or npos when it does not end.
inline size_t ObjectEnd(const std::string& text, size_t start)
{
    int depth = 0;
    bool quoted = false;
    for (size_t i = start; i < text.size(); ++i)
    {
        const char c = text[i];
        if (quoted)
        {
            if (c == '\\')
                ++i;
            else if (c == '"')
                quoted = false;
            continue;
        }
        if (c == '"')
            quoted = true;
        else if (c == '{')
            ++depth;
        else if (c == '}' && --depth == 0)
            return i + 1;
    }
    return std::string::npos;
}

// Splits an events body: one object whose "header" member comes first and
// whose "events" member is the event objects joined by "," (no brackets);
// lines, the first of which may be {"common": header}; or one raw event.
inline PostedBatch SplitEventsBody(const std::string& body)
{
    PostedBatch batch;
    const std::string headerKey = "{\"header\":";
    const std::string eventsKey = "\"events\":";
    const std::string commonKey = "{\"common\":";
    if (body.compare(0, headerKey.size(), headerKey) == 0 || body.compare(0, eventsKey.size() + 1, "{" + eventsKey) == 0)
    {
        size_t at = 1;
        if (body.compare(0, headerKey.size(), headerKey) == 0)
        {
            const size_t end = ObjectEnd(body, headerKey.size());
            if (end == std::string::npos)
                return batch;
            batch.header = body.substr(headerKey.size(), end - headerKey.size());
            at = end + 1; // the ","
        }
        if (body.compare(at, eventsKey.size(), eventsKey) != 0)
            return batch;
        at += eventsKey.size();
        while (at < body.size() && body[at] == '{')
        {
            const size_t end = ObjectEnd(body, at);
            if (end == std::string::npos)
                break;
            batch.events.push_back(body.substr(at, end - at));
            at = body[end] == ',' ? end + 1 : end;
        }
        return batch;
    }
    if (body.empty() || body.back() != '\n')
    {
        if (!body.empty())
            batch.events.push_back(body);
        return batch;
    }
    size_t at = 0;
    while (at < body.size())
    {
        const size_t end = body.find('\n', at);
        const std::string line = body.substr(at, end - at);
        if (at == 0 && line.compare(0, commonKey.size(), commonKey) == 0)
            batch.header = line.substr(commonKey.size(), line.size() - commonKey.size() - 1);
        else if (!line.empty())
            batch.events.push_back(line);
        at = end + 1;
    }
    return batch;
}

class AnalyticsTestServer
{
public:
    // How the events endpoint answers.
    struct EventAnswers
    {
        // 200 always, or chosen at random: 200, 404 or 503.
        bool random = false;
        uint32_t seed = 1;
        // Each answer waits this long first (a slow server).
        int delayMilliseconds = 0;
    };

    explicit AnalyticsTestServer(std::string configJson = DefaultConfigJson(), std::string etag = "\"config-1\"")
        : m_ConfigJson(std::move(configJson)), m_Etag(std::move(etag))
    {
    }

    // A configuration that keeps analytics on and changes nothing else.
    static std::string DefaultConfigJson() { return R"({"connect":{"enabled":true},"analytics":{"enabled":true}})"; }

    std::string ConfigUrl() const { return m_Server.Url("/config"); }
    std::string EventsUrl() const { return m_Server.Url("/events"); }

    void SetEventAnswers(const EventAnswers& answers)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Answers = answers;
        m_Random.seed(answers.seed);
    }
    // The next events request is not answered: it hangs until the server
    // stops (the server takes no other connection meanwhile).
    void HangNextEventRequest() { m_HangNext.store(true); }

    // Whether a request hangs now (it was received and is not answered).
    bool HasHungRequest() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (const EventPost& post : m_EventPosts)
            if (post.status == 0)
                return true;
        return false;
    }
    // Every request, in the order received.
    std::vector<loopback::ReceivedRequest> Requests() const { return m_Server.Requests(); }
    // Connections accepted (a request the client dropped unsent counts too).
    int Accepted() const { return m_Server.Accepted(); }
    std::vector<loopback::ReceivedRequest> ConfigRequests() const { return RequestsTo("/config"); }
    std::vector<EventPost> EventPosts() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_EventPosts;
    }
    // The event texts of every events request in order, whatever it was
    // answered.
    std::vector<std::string> PostedEventTexts() const
    {
        std::vector<std::string> texts;
        for (const EventPost& post : EventPosts())
            for (std::string& text : SplitEventsBody(post.request.body).events)
                texts.push_back(std::move(text));
        return texts;
    }
    const std::string& Etag() const { return m_Etag; }

private:
    std::vector<loopback::ReceivedRequest> RequestsTo(const std::string& target) const
    {
        std::vector<loopback::ReceivedRequest> found;
        for (const loopback::ReceivedRequest& request : m_Server.Requests())
            if (request.target == target)
                found.push_back(request);
        return found;
    }

    std::string Answer(const loopback::ReceivedRequest& request)
    {
        if (request.target == "/config")
            return loopback::Answer("200 OK",
                                    "Content-Type: application/json\r\nETag: " + m_Etag + "\r\nContent-Length: " +
                                        std::to_string(m_ConfigJson.size()) + "\r\n",
                                    m_ConfigJson);
        if (request.target != "/events")
            return loopback::Answer("404 Not Found", "Content-Length: 0\r\n", "");
        if (m_HangNext.exchange(false))
        {
            Record(request, 0);
            return loopback::kHang;
        }
        int status = 200;
        int delay = 0;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            delay = m_Answers.delayMilliseconds;
            if (m_Answers.random)
            {
                const uint32_t pick = m_Random() % 20;
                status = pick < 10 ? 200 : pick < 13 ? 404 : 503;
            }
        }
        if (delay > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        Record(request, status);
        const char* line = status == 200 ? "200 OK" : status == 404 ? "404 Not Found" : "503 Service Unavailable";
        return loopback::Answer(line, "Content-Length: 0\r\n", "");
    }

    void Record(const loopback::ReceivedRequest& request, int status)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_EventPosts.push_back({request, status});
    }

    const std::string m_ConfigJson;
    const std::string m_Etag;
    mutable std::mutex m_Mutex;
    EventAnswers m_Answers;
    std::mt19937 m_Random{1};
    std::atomic<bool> m_HangNext{false};
    std::vector<EventPost> m_EventPosts;
    // Last: its thread answers through the members above, so it stops first.
    loopback::LoopbackServer m_Server{[this](const loopback::ReceivedRequest& request) { return Answer(request); }};
};
} // namespace analytics_tests
