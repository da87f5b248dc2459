#pragma once

#include <cstddef>
#include <cstdint>

// Graphics device events and the table of statically linked native plug-ins.
// A back end announces its creation (event 0) and destruction (event 1), with
// its renderer number, through SendGraphicsDeviceEvent; the event reaches the
// engine-wide device-event list and then every plug-in's device-event handler.
//
// Threads: the device's thread (the main thread, or the render thread that
// owns the back end).

enum GfxDeviceEventType : int32_t
{
    kGfxDeviceEventInitialize = 0,
    kGfxDeviceEventShutdown = 1,
};

// Declared by the audio module.
struct NativeAudioEffectDefinition;

// One statically linked plug-in; any handler may be null.
struct StaticPluginEntry
{
    const char* name;
    void (*deviceEventHandler)(void* context, int32_t renderer, int32_t eventType);
    void (*renderEventHandler)(void* context);
    // Sets *list to the plug-in's array of effect definitions, returns the count.
    int32_t (*audioEffectProvider)(NativeAudioEffectDefinition** list);
};

// Records the renderer on event 0, raises the device-event list with the
// event type, then, when a back end exists, calls every plug-in's
// device-event handler in table order, each between the back end's plug-in
// begin and end operations.
void SendGraphicsDeviceEvent(void* context, int32_t renderer, int32_t eventType);
// The same, under the name the graphics back ends call it by.
inline void NotifyGfxDeviceEventListeners(void* context, int32_t renderer, int32_t eventType)
{
    SendGraphicsDeviceEvent(context, renderer, eventType);
}

// The renderer number of the last initialise event (the plug-in interface's
// renderer query); kRendererBeforeFirstDevice before the first.
constexpr int32_t kRendererBeforeFirstDevice = 4;
int32_t GetRecordedGraphicsRenderer();

// With a graphics device: each plug-in's render-event handler, bracketed by the
// back end's plug-in begin and end operations. Without one: nothing.
void RunStaticPluginRenderEvents(void* context);

// Appends an entry to the table; the engine itself adds none.
void RegisterStaticPlugin(const StaticPluginEntry& entry);
size_t GetStaticPluginCount();
// The entry's effect count with *list set by its provider; 0 (list untouched)
// for an index outside the table or an entry without a provider.
int32_t GetStaticPluginAudioEffects(size_t index, NativeAudioEffectDefinition** list);
