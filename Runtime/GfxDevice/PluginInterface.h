#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/ShaderKeywords.h"
#include "Runtime/Utilities/dynamic_array.h"

// The interfaces native plug-ins reach the engine through: tables of
// functions registered under 128-bit identifiers in one registry, the
// graphics interface (renderer, device events, plug-in event ids), and the
// lists that describe rendering-extension and shader-compiler-extension
// plug-ins with the configuration those plug-ins fill. Start-up: the registry
// at initialisation order -10, the profiler interface at -9
// (ProfilerPluginInterface.h), the graphics interface, both lists and the
// configuration at 0.
//
// Threads: interfaces are registered during start-up and looked up later;
// the registry takes no lock. AllocatePluginEventIds may be called from any
// thread; device-event listeners are added and removed on the main thread.

// A 128-bit identifier as two halves, in this order in memory.
struct VeltoInterfaceGUID
{
    uint64_t high;
    uint64_t low;
};

// The registry's own table, handed to plug-ins; the order is fixed.
struct IVeltoInterfaces
{
    // Null for an identifier without interface.
    void* (*FindInterface)(const VeltoInterfaceGUID* guid);
    // The first registration of an identifier stays in force.
    void (*AddInterface)(const VeltoInterfaceGUID* guid, void* ptr);
    void* (*FindInterfaceByHalves)(uint64_t high, uint64_t low);
    void (*AddInterfaceByHalves)(uint64_t high, uint64_t low, void* ptr);
};

// Not a seam: the registry the engine hands native plug-ins, every entry set.
IVeltoInterfaces* GetPluginInterfaceRegistry();

// The graphics interface, registered under kVeltoGraphicsInterfaceGUID.
typedef void (*VeltoGraphicsDeviceEventCallback)(int eventType);
struct IVeltoGraphics
{
    // The renderer of the last initialise event; 4 before the first.
    int32_t (*GetCurrentRendererId)();
    // The engine-wide device-event list (a plain callback, no user data).
    void (*AddDeviceEventListener)(VeltoGraphicsDeviceEventCallback callback);
    void (*RemoveDeviceEventListener)(VeltoGraphicsDeviceEventCallback callback);
    // Reserves count plug-in event ids and answers the counter's new value
    // (the counter starts at 11).
    int32_t (*AllocatePluginEventIds)(int32_t count);
};
constexpr VeltoInterfaceGUID kVeltoGraphicsInterfaceGUID = {0x7cba0a9ca4ddb544ULL, 0x8c5ad4926eb17b11ULL};

// Registers the graphics interface (the start-up does it at order 0).
void RegisterGraphicsPluginInterface();

// A rendering-extension plug-in; either function may be null.
struct RenderingExtensionPluginRecord
{
    void* plugin;
    void (*eventFunction)(int32_t event, void* data);
    bool (*queryFunction)(int32_t query);
};

// A shader-compiler-extension plug-in.
struct ShaderCompilerExtensionPluginRecord
{
    void* plugin;
    void* configure;
    uint32_t programTypeMask;
    uint32_t variantMask;
};

// The two lists; whatever loads such plug-ins fills them.
dynamic_array<RenderingExtensionPluginRecord>& GetRenderingExtensionPlugins();
dynamic_array<ShaderCompilerExtensionPluginRecord>& GetShaderCompilerExtensionPlugins();

// Calls every rendering-extension event function with (event, data), in list order.
void SendRenderingExtensionEvent(int32_t event, void* data);

enum RenderingExtensionQueryMode : int32_t
{
    kRenderingExtensionQueryNoneTrue = 0, // true when no query function answers true
    kRenderingExtensionQueryAnyTrue = 1, // true when some query function answers true
    kRenderingExtensionQueryAll = 2, // asks every query function, answers false
};
// False for an empty list and for any other mode.
bool QueryRenderingExtensions(int32_t query, int32_t mode);

// True when some shader-compiler-extension record has bit (value mod 32)
// set in its program-type mask, respectively its variant mask.
bool AnyShaderCompilerExtensionHasProgramType(uint32_t programType);
bool AnyShaderCompilerExtensionHasVariantBit(uint32_t bit);

// What a shader-compiler-extension plug-in configures.
class IVeltoShaderCompilerExtPluginConfigure
{
public:
    virtual ~IVeltoShaderCompilerExtPluginConfigure() = default;
    virtual void ClaimKeyword(const char* name) = 0;
    virtual void MergeProgramTypeMask(uint32_t mask) = 0;
    virtual void MergeVariantMask(uint32_t mask) = 0;
};

class VeltoShaderCompilerExtPluginConfigure : public IVeltoShaderCompilerExtPluginConfigure
{
public:
    // Null does nothing; otherwise the keyword (registered when new) joins
    // the keyword mask.
    void ClaimKeyword(const char* name) override;
    void MergeProgramTypeMask(uint32_t mask) override { programTypeMask |= mask; }
    void MergeVariantMask(uint32_t mask) override { variantMask |= mask; }

    ShaderKeywordSet keywordMask;
    uint32_t programTypeMask = 0;
    uint32_t variantMask = 0;
};

VeltoShaderCompilerExtPluginConfigure& GetShaderCompilerExtPluginConfigure();

// True when the set shares a keyword with the configuration's keyword mask.
bool KeywordSetIntersectsPluginKeywords(const ShaderKeywordSet& keywordSet);
