#pragma once

#include <cstddef>
#include <string>

#include "Runtime/Logging/LogHooks.h"

// Shared by the log's own source files; not for other modules.

// Text formatted into an inline buffer, or into a heap block when it does not
// fit. The heap block comes from malloc, not the engine allocator: the allocator
// reports its failures through the log.
class LogText
{
public:
    LogText() { m_Inline[0] = '\0'; }
    ~LogText();
    LogText(const LogText&) = delete;
    LogText& operator=(const LogText&) = delete;

    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Assign(const char* text, size_t length);
    const char* c_str() const { return m_Heap ? m_Heap : m_Inline; }

private:
    char* Reserve(size_t size);

    static constexpr size_t kInlineSize = 512;
    char m_Inline[kInlineSize];
    char* m_Heap = nullptr;
};

// Console output of log records and plain console messages: the console hook
// first, else standard output, flushed.
void WriteConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));

struct GatheredStackTrace
{
    std::string processed;
    std::string raw;
    std::string file;
    int32_t line = 0;
};

// Gathers the stack trace a record of this policy asks for; false when the record
// keeps the texts it came with.
bool GatherStackTrace(const LogRecord& record, StackTraceLogType policy, GatheredStackTrace* trace);
