/*
 * Gives native plug-ins tables of plain functions and keeps the state behind them. Lookups and
 * registrations, by pointer or by halves, end in one ordered map, which must exist before anything
 * registers. The graphics table passes listeners on to the engine's global callbacks and hands out
 * event ids from an atomic counter. Events and queries walk the rendering-extension list, mask
 * tests walk the shader-compiler list, and a separate configuration object collects the claimed
 * keywords.
 */
#include "Runtime/GfxDevice/PluginInterface.h"

#include <atomic>
#include <map>
#include <utility>

#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceEvents.h"
#include "Runtime/Utilities/InitCleanup.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/Utilities/stl_allocator.h"

namespace
{
struct PluginGUIDLess
{
    // High halves decide and low halves break ties, so {1, 9} sorts before {2, 0} and {2, 0}
    // before {2, 5}.
    bool operator()(const VeltoInterfaceGUID& a, const VeltoInterfaceGUID& b) const
    {
        return a.high != b.high ? a.high < b.high : a.low < b.low;
    }
};

struct PluginInterfaceMap
{
    std::map<VeltoInterfaceGUID, void*, PluginGUIDLess, stl_allocator<std::pair<const VeltoInterfaceGUID, void*>, kMemPermanentId>> map;
};

// Start-up order -10: before the profiler interface (-9) registers itself.
RuntimeStatic<PluginInterfaceMap> s_PluginInterfaces(kMemPermanent, 16, "", "", kRuntimeStaticCreateAtInitialize, -10);

void* FindPluginInterfaceByHalves(uint64_t high, uint64_t low)
{
    const PluginInterfaceMap& registry = *s_PluginInterfaces;
    auto found = registry.map.find(VeltoInterfaceGUID{high, low});
    return found != registry.map.end() ? found->second : nullptr;
}

void AddPluginInterfaceByHalves(uint64_t high, uint64_t low, void* ptr)
{
    // emplace leaves an existing entry alone and its result is dropped, so a caller whose
    // identifier was taken is not told. A null pointer is stored too: it occupies the identifier,
    // yet a lookup cannot tell it from a missing one.
    s_PluginInterfaces->map.emplace(VeltoInterfaceGUID{high, low}, ptr);
}

void* FindPluginInterface(const VeltoInterfaceGUID* guid)
{
    return guid != nullptr ? FindPluginInterfaceByHalves(guid->high, guid->low) : nullptr;
}

void AddPluginInterface(const VeltoInterfaceGUID* guid, void* ptr)
{
    if (guid != nullptr)
        AddPluginInterfaceByHalves(guid->high, guid->low, ptr);
}

IVeltoInterfaces s_PluginInterfaceTable = {&FindPluginInterface, &AddPluginInterface, &FindPluginInterfaceByHalves,
                                           &AddPluginInterfaceByHalves};

std::atomic<int32_t> s_NextPluginEventId{11};

int32_t GraphicsGetCurrentRendererId()
{
    return GetRecordedGraphicsRenderer();
}

void GraphicsAddDeviceEventListener(VeltoGraphicsDeviceEventCallback callback)
{
    GetGlobalCallbacks().deviceEvent.Register(callback);
}

void GraphicsRemoveDeviceEventListener(VeltoGraphicsDeviceEventCallback callback)
{
    GetGlobalCallbacks().deviceEvent.Unregister(callback);
}

int32_t GraphicsAllocatePluginEventIds(int32_t count)
{
    // fetch_add answers the value before the addition, so count is added once more: a first call
    // with 3 moves the counter from 11 to 14 and returns 14.
    return s_NextPluginEventId.fetch_add(count, std::memory_order_seq_cst) + count;
}

IVeltoGraphics s_GraphicsInterface = {&GraphicsGetCurrentRendererId, &GraphicsAddDeviceEventListener, &GraphicsRemoveDeviceEventListener,
                                      &GraphicsAllocatePluginEventIds};

void RegisterGraphicsPluginInterfaceCallback(void*)
{
    RegisterGraphicsPluginInterface();
}

InitCleanupRegistration s_GraphicsPluginInterfaceRecord;
// Order 0 comes after the map is made at -10; the callback writes to that map, so it must not move
// ahead of it.
InitCleanupAutoRegistration s_GraphicsPluginInterfaceRegistration(s_GraphicsPluginInterfaceRecord, &RegisterGraphicsPluginInterfaceCallback,
                                                                 nullptr, 0);

struct RenderingExtensionPluginList
{
    dynamic_array<RenderingExtensionPluginRecord> records{kMemDynamicArray};
};
struct ShaderCompilerExtensionPluginList
{
    dynamic_array<ShaderCompilerExtensionPluginRecord> records{kMemDynamicArray};
};

RuntimeStatic<RenderingExtensionPluginList> s_RenderingExtensionPlugins(kMemRenderer, 16, "", "", kRuntimeStaticCreateAtInitialize, 0);
RuntimeStatic<ShaderCompilerExtensionPluginList> s_ShaderCompilerExtensionPlugins(kMemShader, 16, "", "", kRuntimeStaticCreateAtInitialize,
                                                                                 0);
RuntimeStatic<VeltoShaderCompilerExtPluginConfigure> s_ShaderCompilerExtConfigure(kMemShader, 16, "", "", kRuntimeStaticCreateAtInitialize,
                                                                                  0);
} // namespace

IVeltoInterfaces* GetPluginInterfaceRegistry()
{
    s_PluginInterfaces.Get();
    return &s_PluginInterfaceTable;
}

void RegisterGraphicsPluginInterface()
{
    // Calling this again changes nothing, because the first entry for the identifier is kept.
    AddPluginInterface(&kVeltoGraphicsInterfaceGUID, &s_GraphicsInterface);
}

dynamic_array<RenderingExtensionPluginRecord>& GetRenderingExtensionPlugins()
{
    return s_RenderingExtensionPlugins->records;
}

dynamic_array<ShaderCompilerExtensionPluginRecord>& GetShaderCompilerExtensionPlugins()
{
    return s_ShaderCompilerExtensionPlugins->records;
}

void SendRenderingExtensionEvent(int32_t event, void* data)
{
    for (const RenderingExtensionPluginRecord& record : GetRenderingExtensionPlugins())
    {
        if (record.eventFunction != nullptr)
            record.eventFunction(event, data);
    }
}

bool QueryRenderingExtensions(int32_t query, int32_t mode)
{
    const dynamic_array<RenderingExtensionPluginRecord>& records = GetRenderingExtensionPlugins();
    // Tested before the mode, so an empty list answers false even for the none-true mode, whereas
    // a list whose records all lack a query function answers true there.
    if (records.empty())
        return false;
    switch (mode)
    {
    case kRenderingExtensionQueryAll:
        for (const RenderingExtensionPluginRecord& record : records)
        {
            if (record.queryFunction != nullptr)
                record.queryFunction(query);
        }
        return false;
    case kRenderingExtensionQueryAnyTrue:
    case kRenderingExtensionQueryNoneTrue:
    {
        bool anyTrue = false;
        for (const RenderingExtensionPluginRecord& record : records)
        {
            if (record.queryFunction != nullptr && record.queryFunction(query))
            {
                // The first true settles both modes, so later functions are not called; a query
                // that each plug-in must see needs the all mode.
                anyTrue = true;
                break;
            }
        }
        return mode == kRenderingExtensionQueryAnyTrue ? anyTrue : !anyTrue;
    }
    default:
        return false;
    }
}

bool AnyShaderCompilerExtensionHasProgramType(uint32_t programType)
{
    // The remainder keeps the shift below 32, since a wider one would be undefined: type 35 gives
    // 3 and tests mask 8, the same bit as type 3.
    const uint32_t bit = 1u << (programType % 32);
    for (const ShaderCompilerExtensionPluginRecord& record : GetShaderCompilerExtensionPlugins())
    {
        if ((record.programTypeMask & bit) != 0)
            return true;
    }
    return false;
}

bool AnyShaderCompilerExtensionHasVariantBit(uint32_t variantBit)
{
    const uint32_t bit = 1u << (variantBit % 32);
    for (const ShaderCompilerExtensionPluginRecord& record : GetShaderCompilerExtensionPlugins())
    {
        if ((record.variantMask & bit) != 0)
            return true;
    }
    return false;
}

void VeltoShaderCompilerExtPluginConfigure::ClaimKeyword(const char* name)
{
    if (name == nullptr)
        return;
    keywordMask.Enable(ShaderKeyword::Find(name));
}

VeltoShaderCompilerExtPluginConfigure& GetShaderCompilerExtPluginConfigure()
{
    return *s_ShaderCompilerExtConfigure;
}

bool KeywordSetIntersectsPluginKeywords(const ShaderKeywordSet& keywordSet)
{
    const ShaderKeywordSet& mask = GetShaderCompilerExtPluginConfigure().keywordMask;
    // Collects the overlap of all four words and tests it once; a single shared bit in one word is
    // enough, and a mask of zero words matches no set.
    uint64_t common = 0;
    for (int word = 0; word < 4; ++word)
        common |= keywordSet.words[word] & mask.words[word];
    return common != 0;
}
