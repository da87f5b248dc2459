#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/PluginInterface.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Threads/ThreadRegistry.h"

// The profiler interface of native plug-ins: category, marker, marker-event,
// frame and thread-creation listeners on top of the profiler core and the
// thread registry. Every function answers 0 on success and -1 on failure;
// functions 1 to 8 fail while no profiler core exists, 9 and 10 while no
// thread registry exists.
//
// Threads: plug-ins may call every function from any thread. A removed
// marker-event registration is unlinked at once and freed at the second frame
// boundary after its removal, so that an event another thread is still
// delivering to it finishes first.

struct VeltoProfilerCategoryDesc
{
    uint16_t id;
    uint16_t reserved;
    uint32_t rgbaColor;
    const char* name;
};

typedef void (*VeltoProfilerCategoryCallback)(const VeltoProfilerCategoryDesc* category, void* userData);
typedef void (*VeltoProfilerMarkerCallback)(const ProfilerMarkerDesc* marker, void* userData);
typedef void (*VeltoProfilerFrameCallback)(void* userData);

struct IVeltoProfilerCallbacks
{
    int (*AddCategoryCreatedListener)(VeltoProfilerCategoryCallback callback, void* userData);
    int (*RemoveCategoryCreatedListener)(VeltoProfilerCategoryCallback callback, void* userData);
    int (*AddMarkerCreatedListener)(VeltoProfilerMarkerCallback callback, void* userData);
    int (*RemoveMarkerCreatedListener)(VeltoProfilerMarkerCallback callback, void* userData);
    int (*AddMarkerEventListener)(const ProfilerMarkerDesc* marker, ProfilerMarkerEventCallback callback, void* userData);
    // A null marker removes the callback from every marker (matching the user
    // data only when it is not null); a marker only its first such entry.
    int (*RemoveMarkerEventListener)(const ProfilerMarkerDesc* marker, ProfilerMarkerEventCallback callback, void* userData);
    int (*AddFrameListener)(VeltoProfilerFrameCallback callback, void* userData);
    int (*RemoveFrameListener)(VeltoProfilerFrameCallback callback, void* userData);
    int (*AddThreadCreatedListener)(ThreadCreatedCallback callback, void* userData);
    int (*RemoveThreadCreatedListener)(ThreadCreatedCallback callback, void* userData);
};

constexpr VeltoInterfaceGUID kVeltoProfilerCallbacksInterfaceGUID = {0x572fdb38ce3c4b1fULL, 0xa6071a9a7c4f52d8ULL};

// Made by the start-up at order -9 (after the registry) and registered under
// the identifier; destroying it removes every registration it made with the
// profiler core and frees its records. Both are idempotent.
void CreateProfilerPluginInterface();
void DestroyProfilerPluginInterface();
