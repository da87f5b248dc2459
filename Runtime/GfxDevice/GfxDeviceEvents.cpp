/*
 * Passes device and render events on to the registered plug-ins and remembers the renderer number.
 * RegisterStaticPlugin fills one shared table, which the event senders walk in order and the audio
 * query reads by index. Plug-ins hear device events only while both the main and the back-end
 * device pointers are set, so a shutdown must be announced before those are cleared.
 */
#include "Runtime/GfxDevice/GfxDeviceEvents.h"

#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
struct StaticPluginTable
{
    dynamic_array<StaticPluginEntry> entries{kMemManager};
};

RuntimeStatic<StaticPluginTable> s_StaticPlugins(kMemManager, 16);
// Constant-initialised, so the query gives a defined answer even during static initialisation.
constinit int32_t s_RecordedRenderer = kRendererBeforeFirstDevice;
} // namespace

void SendGraphicsDeviceEvent(void* context, int32_t renderer, int32_t eventType)
{
    // Other events leave the number alone, so after a shutdown the query still names the last
    // initialised renderer.
    if (eventType == kGfxDeviceEventInitialize)
        s_RecordedRenderer = renderer;
    GetGlobalCallbacks().deviceEvent.Invoke(eventType);
    GfxDevice* device = HasGfxDevice() ? GetBackendGfxDevice() : nullptr;
    if (device == nullptr)
        return;
    // Indexed: a handler may register further plug-ins.
    for (size_t i = 0; i < s_StaticPlugins->entries.size(); ++i)
    {
        // Copied, not referenced: a handler that registers a plug-in may make the array
        // reallocate, which would leave a reference dangling.
        const StaticPluginEntry entry = s_StaticPlugins->entries[i];
        if (entry.deviceEventHandler == nullptr)
            continue;
        device->BeginPluginEvent();
        entry.deviceEventHandler(context, renderer, eventType);
        device->EndPluginEvent();
    }
}

int32_t GetRecordedGraphicsRenderer()
{
    return s_RecordedRenderer;
}

void RunStaticPluginRenderEvents(void* context)
{
    if (!HasGfxDevice())
        return;
    GfxDevice* device = GetBackendGfxDevice();
    if (device == nullptr)
        return;
    // The size is read again on each pass, so an entry appended by a handler is reached in the
    // same run.
    for (size_t i = 0; i < s_StaticPlugins->entries.size(); ++i)
    {
        const StaticPluginEntry entry = s_StaticPlugins->entries[i];
        if (entry.renderEventHandler == nullptr)
            continue;
        device->BeginPluginEvent();
        entry.renderEventHandler(context);
        device->EndPluginEvent();
    }
}

void RegisterStaticPlugin(const StaticPluginEntry& entry)
{
    s_StaticPlugins->entries.push_back(entry);
}

size_t GetStaticPluginCount()
{
    return s_StaticPlugins->entries.size();
}

int32_t GetStaticPluginAudioEffects(size_t index, NativeAudioEffectDefinition** list)
{
    if (index >= s_StaticPlugins->entries.size())
        return 0;
    const StaticPluginEntry& entry = s_StaticPlugins->entries[index];
    if (entry.audioEffectProvider == nullptr)
        return 0;
    return entry.audioEffectProvider(list);
}
