/*
 * Turns property names into integer ids and ids back into text. Init looks in the registry under a
 * shared lock, then in the built-in tables, and takes the exclusive lock just to insert a name it
 * has not found. The atomic registry pointer doubles as the started flag: while it is null, Init
 * queues names in a plain array, and InitializeShaderPropertyNames publishes the registry and
 * replays that queue. The fixed constant buffers get their ids in a second start-up step, which
 * needs the registry. CleanupShaderPropertyNames takes the pointer back before it frees the texts.
 */
#include "Runtime/Shaders/ShaderPropertyNames.h"

#include <atomic>
#include <cstring>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GpuProgram.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Utilities/Crc32.h"
#include "Runtime/Utilities/HashMap.h"
#include "Runtime/Utilities/InitCleanup.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Utilities/xxHash.h"

namespace
{
const char kNoPropertyName[] = "<noninit>";

struct PropertyNameTextHasher
{
    uint32_t operator()(const char* name) const { return ComputeXXHash32(name, std::strlen(name), kXXHashDefaultSeed); }
};

struct PropertyNameTextEqual
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) == 0; }
};

// Keys are the registry's own copies; the list holds the same copies by id.
struct PropertyNameRegistry
{
    // Holds more entries than names once a built-in name has been interned: that name is cached
    // here with its tagged id but gets no slot in the list.
    HashMap<const char*, int32_t, PropertyNameTextHasher, PropertyNameTextEqual> ids{kMemShader};
    dynamic_array<const char*> names{kMemShader};
    // Equal to names.size() whenever the exclusive lock is free, which is what lets GetName use an
    // id as a subscript.
    int32_t nextID = 0;
};

// Static storage, zero before any static initialiser runs, so that names
// interned by other static initialisers find the registry absent.
std::atomic<PropertyNameRegistry*> s_PropertyNames{nullptr};
ReadWriteSpinLock s_PropertyNamesLock;

// The text is the record's own copy: a name made from a temporary text
// (a shader's parsed form, a managed string) may be interned before start-up.
struct PendingPropertyName
{
    FastPropertyName* target;
    char* name;
};
// Constant-initialised plain data, so a static object elsewhere can append to it no matter which
// file's initialisers run first.
PendingPropertyName* s_PendingNames = nullptr;
size_t s_PendingNameCount = 0;
size_t s_PendingNameCapacity = 0;

void AddPendingPropertyName(FastPropertyName* target, const char* name)
{
    if (s_PendingNameCount == s_PendingNameCapacity)
    {
        s_PendingNameCapacity = s_PendingNameCapacity == 0 ? 512 : s_PendingNameCapacity * 2;
        s_PendingNames = static_cast<PendingPropertyName*>(
            VELTO_REALLOC(kMemShader, s_PendingNames, s_PendingNameCapacity * sizeof(PendingPropertyName)));
    }
    const size_t length = std::strlen(name);
    char* copy = static_cast<char*>(VELTO_MALLOC(kMemShader, length + 1));
    std::memcpy(copy, name, length + 1);
    s_PendingNames[s_PendingNameCount++] = {target, copy};
}

// The tagged id of a built-in vector, matrix or texture name, else -1.
int32_t FindBuiltinPropertyID(const char* name)
{
    int32_t index = 0;
    if (FindBuiltinVector(name, &index))
        return FastPropertyName::kBuiltinVectorTag + index;
    // Matrix and texture ids are negative as int32_t (matrix 3 is 0x80000003), so a missing id has
    // to be tested as == -1, not as < 0.
    if (FindBuiltinMatrix(name, &index))
        return FastPropertyName::kBuiltinMatrixTag + index;
    if (FindBuiltinTexture(name, &index))
        return FastPropertyName::kBuiltinTextureTag + index;
    return -1;
}

// Must stay in the order of WellKnownConstantBuffer: the same subscript picks the name here and
// the id and size in the next table.
constexpr const char* kWellKnownConstantBufferNames[kWellKnownConstantBufferCount] = {
    "VeltoStereoGlobals",    "VeltoStereoGlobals_LeftRight", "VeltoStereoEyeIndex",
    "VeltoEyeIndex_Left",    "VeltoEyeIndex_Right",          "VeltoStereoEyeIndices",
    "VeltoStereoEyeIndices_LeftRight", "VeltoDrawCallInfo",
};

ConstantBufferNameAndSize s_WellKnownConstantBuffers[kWellKnownConstantBufferCount] = {
    {-1, 1088}, {-1, 1088}, {-1, 16}, {-1, 16}, {-1, 16}, {-1, 32}, {-1, 32}, {-1, 16},
};

void InitPropertyNamesCallback(void*)
{
    InitializeShaderPropertyNames();
}
void CleanupPropertyNamesCallback(void*)
{
    CleanupShaderPropertyNames();
}
void InitWellKnownConstantBuffersCallback(void*)
{
    InitializeWellKnownConstantBufferNames();
}

InitCleanupRegistration s_PropertyNamesRecord;
InitCleanupAutoRegistration s_PropertyNamesRegistration(s_PropertyNamesRecord, InitPropertyNamesCallback, CleanupPropertyNamesCallback, 0);
InitCleanupRegistration s_WellKnownConstantBuffersRecord;
// No clean-up callback is needed, because CleanupShaderPropertyNames sets these ids back to -1
// itself.
InitCleanupAutoRegistration s_WellKnownConstantBuffersRegistration(s_WellKnownConstantBuffersRecord, InitWellKnownConstantBuffersCallback,
                                                                   nullptr, 1);
} // namespace

void FastPropertyName::Init(const char* name)
{
    PropertyNameRegistry* registry = s_PropertyNames.load(std::memory_order_acquire);
    if (registry == nullptr)
    {
        AddPendingPropertyName(this, name);
        return;
    }
    // GetName's text for no name maps back to -1, so an unset name that was saved as text is still
    // unset after reading.
    if (std::strcmp(name, kNoPropertyName) == 0)
    {
        index = -1;
        return;
    }
    {
        ReadWriteSpinLock::AutoReadLock lock(s_PropertyNamesLock);
        auto found = registry->ids.Find(name);
        if (found != registry->ids.end())
        {
            index = found->value;
            return;
        }
    }

    // The built-in look-up, allocation and copy come before the exclusive lock, which keeps its
    // hold short; the price is a copy to discard when another thread wins.
    const int32_t builtinID = FindBuiltinPropertyID(name);
    const size_t length = std::strlen(name);
    char* copy = static_cast<char*>(VELTO_MALLOC_ALIGNED(kMemShader, length + 1, 16));
    std::memcpy(copy, name, length + 1);

    ReadWriteSpinLock::AutoWriteLock lock(s_PropertyNamesLock);
    int32_t id = builtinID;
    if (builtinID == -1)
        id = registry->nextID++;
    auto [entry, added] = registry->ids.Insert(copy, id);
    if (added)
    {
        // Tagged ids are not subscripts, so listing a built-in name would put later names at the
        // wrong place.
        if (builtinID == -1)
            registry->names.push_back(copy);
        index = id;
        return;
    }
    // Another thread registered the name between the look-up and the lock.
    VELTO_FREE(kMemShader, copy);
    // Returns the unused id, so that no gap opens between ids and list slots: with nextID 7, this
    // call took 7, left 8 and now restores 7. The lock has been held throughout, so nobody took 8.
    if (builtinID == -1)
        --registry->nextID;
    index = entry->value;
}

const char* FastPropertyName::GetName() const
{
    if (index == -1)
        return kNoPropertyName;
    switch (GetBuiltinTag())
    {
    case kBuiltinVectorTag:
        return GetBuiltinVectorName(GetBuiltinIndex());
    case kBuiltinMatrixTag:
        return GetBuiltinMatrixName(GetBuiltinIndex());
    case kBuiltinTextureTag:
        return GetBuiltinTextureName(GetBuiltinIndex());
    default:
        break;
    }
    PropertyNameRegistry* registry = s_PropertyNames.load(std::memory_order_acquire);
    if (registry == nullptr)
        return kNoPropertyName;
    ReadWriteSpinLock::AutoReadLock lock(s_PropertyNamesLock);
    if (static_cast<size_t>(index) >= registry->names.size())
        return kNoPropertyName;
    // The pointer stays usable after the lock is released because a registered copy is freed only
    // in CleanupShaderPropertyNames.
    return registry->names[static_cast<size_t>(index)];
}

int ShaderPropertyIdFromName(const char* name)
{
    // The temporary below cannot receive an id at start-up, so it must not
    // wait for one: its record would point at a dead stack slot, which
    // start-up would then write into.
    if (!AreShaderPropertyNamesInitialized())
        return -1;
    FastPropertyName propertyName;
    propertyName.Init(name);
    return propertyName.index;
}

uint32_t GetPropertyNameHash(const char* name)
{
    return ComputeCrc32(name, std::strlen(name)) & 0x0FFFFFFFu;
}

// Recomputes the hash of every interned name on each call, with the shared lock held, so the cost
// grows with the registry.
int FindPropertyIdByNameHash(uint32_t hash)
{
    PropertyNameRegistry* registry = s_PropertyNames.load(std::memory_order_acquire);
    if (registry == nullptr)
        return -1;
    ReadWriteSpinLock::AutoReadLock lock(s_PropertyNamesLock);
    const char* bestName = nullptr;
    int result = -1;
    for (const auto& entry : registry->ids)
    {
        if (GetPropertyNameHash(entry.key) != hash)
            continue;
        // Comparing texts makes the winner independent of the map's iteration order.
        if (bestName == nullptr || std::strcmp(entry.key, bestName) > 0)
        {
            bestName = entry.key;
            result = entry.value;
        }
    }
    return result;
}

const ConstantBufferNameAndSize& GetWellKnownConstantBuffer(WellKnownConstantBuffer which)
{
    DebugAssert(which >= 0 && which < kWellKnownConstantBufferCount);
    return s_WellKnownConstantBuffers[which];
}

bool AreShaderPropertyNamesInitialized()
{
    return s_PropertyNames.load(std::memory_order_acquire) != nullptr;
}

void InitializeShaderPropertyNames()
{
    if (AreShaderPropertyNamesInitialized())
        return;
    // Init consults these tables for a name it has not seen, so they come before the first Init
    // below.
    InitBuiltinShaderParamNames();
    void* memory = VELTO_MALLOC_ALIGNED(kMemShader, sizeof(PropertyNameRegistry), alignof(PropertyNameRegistry));
    // Published before the replay: with a null pointer, Init would queue the pending names again
    // instead of giving them ids.
    s_PropertyNames.store(new (memory) PropertyNameRegistry(), std::memory_order_release);

    FastPropertyName empty;
    empty.Init("");
    DebugAssert(empty.index == 0);
    for (size_t i = 0; i < s_PendingNameCount; ++i)
    {
        // Repeated texts share an id: pending p, q, p, none of them built in, receive 1, 2, 1,
        // since the empty name already holds 0.
        s_PendingNames[i].target->Init(s_PendingNames[i].name);
        VELTO_FREE(kMemShader, s_PendingNames[i].name);
    }
    VELTO_FREE(kMemShader, s_PendingNames);
    s_PendingNames = nullptr;
    s_PendingNameCount = 0;
    s_PendingNameCapacity = 0;

    GetGfxDeviceServices().registerShaderPropertyName = &ShaderPropertyIdFromName;
    // The device creates GPU programs through the shader module's factory.
    InstallGpuProgramDeviceServices();
}

void InitializeWellKnownConstantBufferNames()
{
    // Interning before the registry exists would leave these ids pending on
    // the stack.
    if (!AreShaderPropertyNamesInitialized())
        return;
    for (int32_t i = 0; i < kWellKnownConstantBufferCount; ++i)
        s_WellKnownConstantBuffers[i].nameID = ShaderPropertyIdFromName(kWellKnownConstantBufferNames[i]);
}

void CleanupShaderPropertyNames()
{
    PropertyNameRegistry* registry = s_PropertyNames.exchange(nullptr, std::memory_order_acq_rel);
    if (registry == nullptr)
        return;
    // Freed through the map, since the list lacks the built-in names.
    for (const auto& entry : registry->ids)
        VELTO_FREE(kMemShader, const_cast<char*>(entry.key));
    registry->~PropertyNameRegistry();
    VELTO_FREE(kMemShader, registry);
    for (ConstantBufferNameAndSize& buffer : s_WellKnownConstantBuffers)
        buffer.nameID = -1;
    CleanupBuiltinShaderParamNames();

    GfxDeviceServices& services = GetGfxDeviceServices();
    if (services.registerShaderPropertyName == &ShaderPropertyIdFromName)
        services.registerShaderPropertyName = nullptr;
}
