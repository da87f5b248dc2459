/*
 * Formats console text and delivers it to the installed hook or, when there is none or it
 * declines, to standard output. WriteConsole and PrintConsole both go through WriteConsoleV, and
 * PrintMultilineToConsole calls PrintConsole once per line. LogText holds text of any length,
 * using the heap only beyond its inline buffer.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "Runtime/Logging/LogInternal.h"

namespace
{
std::mutex s_HookMutex;
ConsoleHook s_Hook = nullptr;
void* s_HookUserData = nullptr;

void WriteConsoleV(const char* format, va_list args)
{
    ConsoleHook hook;
    void* userData;
    {
        // Function and user data are read as a pair, and the lock is dropped before the call so
        // that a hook may call SetConsoleHook.
        std::lock_guard<std::mutex> lock(s_HookMutex);
        hook = s_Hook;
        userData = s_HookUserData;
    }
    if (hook)
    {
        va_list hookArgs;
        // The hook consumes its argument list; vfprintf needs an untouched one if the hook returns
        // false.
        va_copy(hookArgs, args);
        const bool written = hook(userData, format, hookArgs);
        va_end(hookArgs);
        if (written)
            return;
    }
    vfprintf(stdout, format, args);
    fflush(stdout);
}

bool IsLineBreak(char c)
{
    return c == '\r' || c == '\n';
}
} // namespace

LogText::~LogText()
{
    free(m_Heap);
}

// The size includes the terminator. Any earlier heap text is freed, and on failure m_Heap stays
// null, so c_str() falls back to the inline buffer.
char* LogText::Reserve(size_t size)
{
    free(m_Heap);
    m_Heap = nullptr;
    if (size <= kInlineSize)
        return m_Inline;
    m_Heap = static_cast<char*>(malloc(size));
    return m_Heap;
}

void LogText::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list retry;
    va_copy(retry, args);
    Reserve(0);
    // This pass both writes and measures: length 511 fits inline, while 512 needs a 513-byte block
    // and a second pass with the copied arguments.
    const int length = vsnprintf(m_Inline, kInlineSize, format, args);
    va_end(args);
    if (length < 0)
        m_Inline[0] = '\0';
    // Without memory for the whole text the cut inline text is still worth writing.
    if (length >= 0 && static_cast<size_t>(length) >= kInlineSize)
    {
        if (char* block = Reserve(static_cast<size_t>(length) + 1))
            vsnprintf(block, static_cast<size_t>(length) + 1, format, retry);
    }
    va_end(retry);
}

void LogText::Assign(const char* text, size_t length)
{
    char* target = Reserve(length + 1);
    if (!target)
    {
        target = m_Inline;
        length = kInlineSize - 1;
    }
    memcpy(target, text, length);
    target[length] = '\0';
}

void WriteConsole(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    WriteConsoleV(format, args);
    va_end(args);
}

void SetConsoleHook(ConsoleHook hook, void* userData)
{
    std::lock_guard<std::mutex> lock(s_HookMutex);
    s_Hook = hook;
    s_HookUserData = hook ? userData : nullptr;
}

void PrintConsole(const char* format, ...)
{
    if (!format)
        return;
    va_list args;
    va_start(args, format);
    WriteConsoleV(format, args);
    va_end(args);
}

// For example, "a\r\n\nb" prints "a" and "b" as two messages, with no empty line between them.
void PrintMultilineToConsole(const char* text, int length)
{
    if (!text)
        return;
    const size_t size = length < 0 ? strlen(text) : strnlen(text, static_cast<size_t>(length));
    const char* end = text + size;
    const char* cursor = text;
    while (cursor < end)
    {
        while (cursor < end && IsLineBreak(*cursor))
            ++cursor;
        if (cursor == end)
            break;
        const char* lineEnd = cursor;
        while (lineEnd < end && !IsLineBreak(*lineEnd))
            ++lineEnd;
        LogText line;
        line.Assign(cursor, static_cast<size_t>(lineEnd - cursor));
        PrintConsole("%s\n", line.c_str());
        cursor = lineEnd;
    }
}
