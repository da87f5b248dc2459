#pragma once

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Logging/LogHooks.h"

// Test helper: while alive, keeps the console quiet and collects every record the
// log forwards to its listeners, from any thread. Captures may nest; the console
// is restored when the outermost one ends. Tests of the exact console text need
// their own console hook instead.
class LogCapture
{
public:
    struct Entry
    {
        std::string message;
        uint32_t mode;
        LogType type;
        bool isMainThread;
        std::string file;
        int line;
        int32_t instanceID;
    };

    LogCapture()
    {
        if (s_Depth.fetch_add(1) == 0)
            SetConsoleHook(&Silence, nullptr);
        RegisterLogCallback(&Receive, this);
    }
    ~LogCapture()
    {
        UnregisterLogCallback(&Receive, this);
        if (s_Depth.fetch_sub(1) == 1)
            SetConsoleHook(nullptr, nullptr);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Entry> Records() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Records;
    }
    std::vector<Entry> Entries() const { return Records(); }

    std::vector<std::string> Messages() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        std::vector<std::string> messages;
        for (const Entry& entry : m_Records)
            messages.push_back(entry.message);
        return messages;
    }

    std::vector<std::string> Messages(LogType type) const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        std::vector<std::string> messages;
        for (const Entry& entry : m_Records)
            if (entry.type == type)
                messages.push_back(entry.message);
        return messages;
    }

    size_t Count() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Records.size();
    }

    size_t Count(LogType type) const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        size_t count = 0;
        for (const Entry& entry : m_Records)
            count += entry.type == type;
        return count;
    }

    // Records of the type whose message is exactly the text.
    size_t Count(LogType type, const std::string& text) const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        size_t count = 0;
        for (const Entry& entry : m_Records)
            count += entry.type == type && entry.message == text;
        return count;
    }

    // True when some record's message holds the text.
    bool Contains(const std::string& text) const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (const Entry& entry : m_Records)
            if (entry.message.find(text) != std::string::npos)
                return true;
        return false;
    }

private:
    static bool Silence(void*, const char*, va_list) { return true; }

    static void Receive(void* userData, const LogRecord& record, LogType type, bool isMainThread)
    {
        LogCapture& self = *static_cast<LogCapture*>(userData);
        std::lock_guard<std::mutex> lock(self.m_Mutex);
        self.m_Records.push_back(
            Entry{record.message, record.mode, type, isMainThread, record.file != nullptr ? record.file : "", record.line,
                  record.instanceID});
    }

    static inline std::atomic<int> s_Depth{0};

    mutable std::mutex m_Mutex;
    std::vector<Entry> m_Records;
};
