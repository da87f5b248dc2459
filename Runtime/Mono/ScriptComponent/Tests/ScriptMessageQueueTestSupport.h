/*
 * Gathers console output in a string through a hook that receives the capturing object as its user
 * data.
 */
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

#include "Runtime/Logging/LogHooks.h"

// Collects what the engine prints to the console while it lives.
class ConsoleCapture
{
public:
    ConsoleCapture() { SetConsoleHook(&Receive, this); }
    ~ConsoleCapture() { SetConsoleHook(nullptr, nullptr); }
    // The hook holds this object's address, and a copy's destructor would remove the hook early.
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    const std::string& Text() const { return m_Text; }

private:
    static bool Receive(void* userData, const char* format, va_list args)
    {
        // Each call adds at most 1023 characters; vsnprintf cuts the rest.
        char buffer[1024];
        std::vsnprintf(buffer, sizeof(buffer), format, args);
        static_cast<ConsoleCapture*>(userData)->m_Text += buffer;
        return true;
    }

    std::string m_Text;
};
