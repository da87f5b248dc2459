#pragma once

#include <cstdint>

// Logs a kit call that failed as "%s(%d) : Error executing %s (%s)": the
// unit's path, the line, the call's text and the kit's error text ("Unknown
// error." for codes above 95). Nothing for result 0. Each unit's path is its
// own text under "./Modules/Audio/Public/", which the messages keep whichever
// of the module's folders the unit stands in.
void ReportKitError(const char* path, int line, const char* expression, int result);
// The kit's text for a result code.
const char* KitErrorText(int result);

// Runs a kit call whose failure is only reported; answers its result.
#define VELTO_AUDIO_CHECK(path, call, text)                                                                                                \
    [&]()                                                                                                                                  \
    {                                                                                                                                      \
        const int velto_audio_result = static_cast<int>(call);                                                                             \
        if (velto_audio_result != 0)                                                                                                       \
            ReportKitError((path), __LINE__, (text), velto_audio_result);                                                                  \
        return velto_audio_result;                                                                                                         \
    }()

// Stops the process with "Function %s may only be called from main thread!"
// (the signature in place of %s) when called on any other thread.
void AssertAudioMainThread(const char* signature);
