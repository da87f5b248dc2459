/*
 * Maps shader tag names to small integer ids and back, ignoring case. One registry behind an
 * atomic pointer serves both directions: lookups share a read lock, and adding a name takes the
 * write lock. InitializeShaderTags must run before ids are requested, and it also fills the global
 * tag constants. CleanupShaderTags takes no lock, so no other call may be running by then.
 */
#include "Runtime/Shaders/ShaderTags.h"

#include <atomic>
#include <cstring>
#include <map>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Utilities/stl_allocator.h"

// These constants are 0, the id of no tag, until InitializeShaderTags fills them. Cleanup does not
// reset them.
ShaderTagID kTagLightMode;
ShaderTagID kTagShadowCaster;
ShaderTagID kTagShadowCollector;
ShaderTagID kTagVertex;
ShaderTagID kTagVertexLM;
ShaderTagID kTagVertexLMRGBM;
ShaderTagID kTagTrue;
ShaderTagID kTagQueue;
ShaderTagID kTagRequireOptions;
ShaderTagID kTagForceNoShadowCasting;
ShaderTagID kTagIgnoreProjector;
ShaderTagID kTagShadowSupport;
ShaderTagID kTagPassFlags;
ShaderTagID kTagRenderType;
ShaderTagID kTagDisableBatching;
ShaderTagID kTagLodFading;
ShaderTagID kTagRenderPipeline;
ShaderTagID kPassTypeTagIDs[kPassTypeCount];

namespace
{
struct TagNameLess
{
    bool operator()(const char* a, const char* b) const { return StrICmp(a, b) < 0; }
};

// Keys are the registry's own copies, ordered ignoring case; the list holds
// the same copies by id, so naming an id needs no walk.
struct ShaderTagRegistry
{
    std::map<const char*, ShaderTagID, TagNameLess, stl_allocator<std::pair<const char* const, ShaderTagID>, kMemShaderId>> ids;
    dynamic_array<const char*> names{kMemShader};
};

// Null before initialization and after cleanup. The release store pairs with the acquire loads, so
// a thread that sees the pointer also sees a constructed registry.
std::atomic<ShaderTagRegistry*> s_ShaderTags{nullptr};
ReadWriteSpinLock s_ShaderTagsLock;

const char kUnknownTagName[] = "<unknown tag>";

struct BuiltinTag
{
    ShaderTagID* constant;
    const char* name;
};

// The spelling registered first is the one an id names back. "Vertex" here precedes the pass type
// "VERTEX", so their shared id reads "Vertex".
const BuiltinTag kBuiltinTags[] = {
    {&kTagLightMode, "LIGHTMODE"},
    {&kTagShadowCaster, "SHADOWCASTER"},
    {&kTagShadowCollector, "SHADOWCOLLECTOR"},
    {&kTagVertex, "Vertex"},
    {&kTagVertexLM, "VertexLM"},
    {&kTagVertexLMRGBM, "VertexLMRGBM"},
    {&kTagTrue, "true"},
    {&kTagQueue, "QUEUE"},
    {&kTagRequireOptions, "REQUIREOPTIONS"},
    {&kTagForceNoShadowCasting, "FORCENOSHADOWCASTING"},
    {&kTagIgnoreProjector, "IGNOREPROJECTOR"},
    {&kTagShadowSupport, "SHADOWSUPPORT"},
    {&kTagPassFlags, "PASSFLAGS"},
    {&kTagRenderType, "RenderType"},
    {&kTagDisableBatching, "DisableBatching"},
    {&kTagLodFading, "LodFading"},
    {&kTagRenderPipeline, "RenderPipeline"},
};

// Entry i supplies kPassTypeTagIDs[i], so the order must follow the pass type numbers.
const char* const kPassTypeTagNames[kPassTypeCount] = {
    "ALWAYS",      "VERTEX",       "VERTEXLM", "VERTEXLMRGBM",  "FORWARDBASE",   "FORWARDADD",      "PREPASSBASE",     "PREPASSFINAL",
    "SHADOWCASTER", "SHADOWCOLLECTOR", "DEFERRED", "META", "MOTIONVECTORS", "NEVEREXECUTED", "SRPDEFAULTUNLIT",
};
} // namespace

// Finds the id of a name, adding the name if it is new. Null and empty names give 0 and are never
// stored.
ShaderTagID GetShaderTagID(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return 0;
    ShaderTagRegistry* registry = s_ShaderTags.load(std::memory_order_acquire);
    CheckOrReturnValue(registry != nullptr, 0, "Shader tags are used before InitializeShaderTags");
    {
        // The block ends the read lock before the write lock is requested, which would otherwise
        // wait for this very reader.
        ReadWriteSpinLock::AutoReadLock lock(s_ShaderTagsLock);
        auto found = registry->ids.find(name);
        if (found != registry->ids.end())
            return found->second;
    }

    const size_t length = std::strlen(name);
    // Copied before the write lock is taken, to keep that section short.
    char* copy = static_cast<char*>(VELTO_MALLOC_ALIGNED(kMemShader, length + 1, 16));
    std::memcpy(copy, name, length + 1);

    ReadWriteSpinLock::AutoWriteLock lock(s_ShaderTagsLock);
    // Another thread may have added the name between the two locks. Searching again keeps ids
    // unique, and the spare copy is freed.
    auto found = registry->ids.find(name);
    if (found != registry->ids.end())
    {
        VELTO_FREE(kMemShader, copy);
        return found->second;
    }
    // Map and list grow together, so the size before insertion is also the copy's index in names:
    // with 18 tags present, the new one gets 18.
    const ShaderTagID id = static_cast<ShaderTagID>(registry->ids.size());
    registry->ids.emplace(copy, id);
    registry->names.push_back(copy);
    return id;
}

ShaderTagID GetShaderTagID(const core::string& name)
{
    return GetShaderTagID(name.c_str());
}

// Id 0 gives an empty string, although the registry stores a name for it. Negative or unassigned
// ids give a placeholder.
core::string GetShaderTagName(ShaderTagID id)
{
    if (id == 0)
        return core::string();
    ShaderTagRegistry* registry = s_ShaderTags.load(std::memory_order_acquire);
    if (registry == nullptr || id < 0)
        return core::string(kUnknownTagName);
    ReadWriteSpinLock::AutoReadLock lock(s_ShaderTagsLock);
    if (static_cast<size_t>(id) >= registry->names.size())
        return core::string(kUnknownTagName);
    return core::string(registry->names[static_cast<size_t>(id)]);
}

void InitializeShaderTags()
{
    if (s_ShaderTags.load(std::memory_order_acquire) != nullptr)
        return;
    void* memory = VELTO_MALLOC_ALIGNED(kMemShader, sizeof(ShaderTagRegistry), alignof(ShaderTagRegistry));
    // Published before any name is added, because GetShaderTagID finds the registry through this
    // pointer.
    s_ShaderTags.store(new (memory) ShaderTagRegistry(), std::memory_order_release);

    // Must be the first name added: it takes id 0, which leaves 0 free to mean no tag.
    GetShaderTagID("<invalid>");
    for (const BuiltinTag& tag : kBuiltinTags)
        *tag.constant = GetShaderTagID(tag.name);
    for (int32_t i = 0; i < kPassTypeCount; ++i)
        kPassTypeTagIDs[i] = GetShaderTagID(kPassTypeTagNames[i]);
}

void CleanupShaderTags()
{
    // The exchange gives the registry to one caller only, so a repeated cleanup finds null and
    // returns.
    ShaderTagRegistry* registry = s_ShaderTags.exchange(nullptr, std::memory_order_acq_rel);
    if (registry == nullptr)
        return;
    // The map's keys are these same pointers, so freeing them through the list covers both.
    for (const char* name : registry->names)
        VELTO_FREE(kMemShader, const_cast<char*>(name));
    registry->~ShaderTagRegistry();
    VELTO_FREE(kMemShader, registry);
}
