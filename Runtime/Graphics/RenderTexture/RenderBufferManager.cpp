/*
 * Lends out temporary render textures and graphics buffers and keeps returned ones for reuse, so
 * that a request with the same key need not create a new object. Free entries sit in a hash map
 * whose values are heads of circular lists, newest first. A lent texture's entry moves to the
 * in-use list and comes back on release, while a lent buffer has no entry until it is handed back.
 * GarbageCollect advances the frame counters and destroys entries that have been idle too long;
 * Cleanup destroys the rest. The free functions at the end own the single manager and connect it
 * to the geometry pool and the player services.
 */
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"

#include <cstring>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/GeometryBuffers.h"
#include "Runtime/Graphics/RenderTexture/RenderTextureCameraServices.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Misc/PlayerRenderingServices.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/Utilities/xxHash.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"

namespace
{
// Null before CreateRenderBufferManager and again after DestroyRenderBufferManager, so the code
// below that uses it checks for null.
RenderBufferManager* s_RenderBufferManager = nullptr;

// Target bits that need a counter from the device.
constexpr uint32_t kBufferCounterTargets = 0x1F0;

// Works for the free rings and the in-use list alike, as both are circular. It doesn't touch the
// map: if the entry is the head of a ring, the caller must also move or erase the map's value.
void UnlinkEntry(RenderBufferLinks* entry)
{
    // A null next means the entry is in no list, so unlinking twice does nothing. An entry alone
    // in its ring points to itself, and the two writes then change nothing.
    if (entry->next != nullptr)
    {
        entry->prev->next = entry->next;
        entry->next->prev = entry->prev;
    }
    entry->prev = entry->next = nullptr;
}

// The position must already be linked in a circle. Inserting before a ring's head, or before the
// in-use sentinel, puts the entry at the far end of the circle, because the head's prev is the
// last element.
void InsertEntryBefore(RenderBufferLinks* position, RenderBufferLinks* entry)
{
    entry->next = position;
    entry->prev = position->prev;
    position->prev->next = entry;
    position->prev = entry;
}

// Makes the entry the head of its key's ring (a ring of its own when the key
// has none).
template <class Map, class Key, class Entry> void PushRingHead(Map& map, const Key& key, Entry* entry)
{
    const auto position = map.Find(key);
    if (position == map.end())
    {
        entry->prev = entry->next = entry;
        map.Insert(key, entry);
        return;
    }
    // The new entry lands between the oldest entry and the old head; moving the map's value to it
    // then makes it the newest. With head A and ring A, B, pushing C gives C, A, B, and C's prev
    // is B, the oldest.
    InsertEntryBefore(position->value, entry);
    position->value = entry;
}

// Takes the head (most recent) of the key's ring; the key leaves the map with
// its last entry.
template <class Map, class Iterator> RenderBufferLinks* PopRingHead(Map& map, Iterator position)
{
    RenderBufferLinks* head = position->value;
    // The map has to be changed while head->next is still valid, since UnlinkEntry clears the
    // links. The next entry, the second most recent, becomes the head.
    if (head->next == head)
        map.Erase(position);
    else
        position->value = static_cast<decltype(position->value)>(head->next);
    UnlinkEntry(head);
    return head;
}

bool IsPowerOfTwoSide(int value)
{
    // A power of two has one bit set, so clearing the lowest set bit leaves zero: 64 & 63 is 0,
    // but 48 & 47 is 32. The first test rules out zero and negative sides.
    return value > 0 && (value & (value - 1)) == 0;
}
} // namespace

bool RenderTextureDescEqual::operator()(const RenderTextureDesc& a, const RenderTextureDesc& b) const
{
    return a.width == b.width && a.height == b.height && a.antiAliasing == b.antiAliasing && a.volumeDepth == b.volumeDepth &&
           a.colorFormat == b.colorFormat && a.depthFormat == b.depthFormat && a.dimension == b.dimension &&
           a.shadowSamplingMode == b.shadowSamplingMode && a.usageWord == b.usageWord && a.flags == b.flags && a.memoryless == b.memoryless;
}

// Hashes the raw bytes of the key, while RenderTextureDescEqual compares fields. Descriptors that
// compare equal must therefore also match byte for byte, or a lookup can miss a pooled texture.
// Keep this in mind when adding a field to the descriptor.
uint32_t RenderBufferKeyHasher::operator()(const RenderTextureDesc& key) const
{
    return ComputeXXHash32(&key, sizeof(key), kXXHashDefaultSeed);
}

uint32_t RenderBufferKeyHasher::operator()(const RenderBufferBufferKey& key) const
{
    return ComputeXXHash32(&key, sizeof(key), kXXHashDefaultSeed);
}

RenderBufferManager::RenderBufferManager()
    : m_TextureEntries(kMemTexture, "RenderBufferManager::Textures::TextureEntry", sizeof(RenderBufferTextureEntry), 4096,
                       alignof(RenderBufferTextureEntry)),
      m_BufferEntries(kMemGfxDevice, "RenderBufferManager::Buffers::BufferEntry", sizeof(RenderBufferBufferEntry), 4096,
                      alignof(RenderBufferBufferEntry)),
      m_FreeTextures(kMemHashMap), m_FreeBuffers(kMemHashMap)
{
    // The in-use list is a circle around this sentinel; pointing to itself means empty.
    // InsertEntryBefore relies on the links never being null here.
    m_InUse.prev = m_InUse.next = &m_InUse;
}

RenderBufferManager::~RenderBufferManager()
{
    Cleanup();
}

RenderTexture* RenderBufferManager::GetTempTexture(int width, int height, int depthFormat, int colorFormat, int colorSpaceMode, uint32_t flags,
                                                   int antiAliasing, int memoryless)
{
    return GetTempBufferWithParams(width, height, 1, depthFormat, colorFormat, colorSpaceMode, flags, antiAliasing, memoryless);
}

// Translates the request flags into descriptor flags and leaves the size checks and the lookup to
// GetTempBuffer.
RenderTexture* RenderBufferManager::GetTempBufferWithParams(int width, int height, int volumeDepth, int depthFormat, int colorFormat,
                                                            int colorSpaceMode, uint32_t flags, int antiAliasing, int memoryless)
{
    RenderTextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.antiAliasing = antiAliasing;
    desc.volumeDepth = volumeDepth;
    desc.colorFormat = colorFormat;
    desc.depthFormat = depthFormat;
    desc.memoryless = memoryless;
    desc.shadowSamplingMode = 2;
    desc.usageWord = 0;
    // The cube flag wins when both the cube and the array flag are set.
    desc.dimension = (flags & kTempBufferCube) != 0 ? kTexDimCube : (flags & kTempBufferArray) != 0 ? kTexDim2DArray : kTexDim2D;
    int32_t descFlags = kRTFlagAllowYFlip;
    if ((flags & kTempBufferMipMap) != 0)
        descFlags |= kRTFlagMipMap;
    // This flag is inverted: mip generation is on unless the caller opts out, whether or not
    // mipmaps were requested.
    if ((flags & kTempBufferNoAutoMips) == 0)
        descFlags |= kRTFlagGenerateMips;
    if (colorSpaceMode != 1)
        descFlags |= kTempDescSRGB;
    if ((flags & kTempBufferRandomWrite) != 0)
        descFlags |= kRTFlagRandomWrite;
    if ((flags & kTempBufferCreateOnFirstUse) != 0)
        descFlags |= kTempDescCreateOnFirstUse;
    if ((flags & kTempBufferNoSurfaceNotification) != 0)
        descFlags |= kTempDescNoSurfaceNotification;
    if ((flags & kTempBufferDynamicScale) != 0)
        descFlags |= kTempDescDynamicScale;
    if ((flags & kTempBufferBindMS) != 0)
        descFlags |= kRTFlagBindMS;
    desc.flags = descFlags;
    return GetTempBuffer(desc);
}

// Rewrites the caller's descriptor into its final form before it serves as the lookup key, so that
// requests which end up equal share one ring. Returns null if a camera size is needed but not
// available, if a cube is not square with power-of-two sides, or if antiAliasing is below 1.
RenderTexture* RenderBufferManager::GetTempBuffer(RenderTextureDesc& desc)
{
    const int resolvedFormat = RenderTexture::ResolveColorFormat(desc.colorFormat);
    // The sRGB request counts only in linear color space and for formats that don't resolve to the
    // same format as 9. Dropping the bit otherwise keeps it from splitting the pool into separate
    // keys.
    const bool keepSRGB = GetActiveColorSpace() == kLinearColorSpace && (desc.flags & kTempDescSRGB) != 0 &&
                          resolvedFormat != RenderTexture::ResolveColorFormat(9);
    if (!keepSRGB)
        desc.flags &= ~kTempDescSRGB;

    // Sides below 1 are relative to the current camera's target: 0 takes the full side, and -n
    // takes one nth of it. With a 1920x1080 target, -2 by -2 becomes 960x540. If just one side is
    // below 1, the other one is replaced by the camera's full side as well.
    if (desc.width < 1 || desc.height < 1)
    {
        if (desc.dimension == kTexDimCube)
            return nullptr;
        const RenderTextureCameraServices& cameras = GetRenderTextureCameraServices();
        int cameraWidth = 0;
        int cameraHeight = 0;
        if (cameras.currentCameraTargetSize == nullptr || !cameras.currentCameraTargetSize(cameraWidth, cameraHeight))
            return nullptr;
        // In 64 bits: the divisor of INT32_MIN does not fit 32.
        desc.width = desc.width < 0 ? static_cast<int>(cameraWidth / -static_cast<int64_t>(desc.width)) : cameraWidth;
        desc.height = desc.height < 0 ? static_cast<int>(cameraHeight / -static_cast<int64_t>(desc.height)) : cameraHeight;
    }
    // The division above can round down to zero, for example 1080 / 4000, so each side is raised
    // to at least 1.
    if (desc.width < 1)
        desc.width = 1;
    if (desc.height < 1)
        desc.height = 1;
    if (desc.dimension == kTexDimCube && (desc.width != desc.height || !IsPowerOfTwoSide(desc.width)))
        return nullptr;
    if (desc.antiAliasing < 1)
        return nullptr;

    // Must come before the lookup, as the descriptor left by these calls is both the search key
    // and the key stored with a new entry.
    RenderTexture::SanitizeDescriptor(desc);
    bool creatable = false;
    if (HasGfxDevice())
        creatable = RenderTexture::ValidateDescriptor(desc, GetGfxDevice(), GetGraphicsCaps(), 0);

    RenderTexture* texture = nullptr;
    const auto position = m_FreeTextures.Find(desc);
    if (position == m_FreeTextures.end())
        texture = CreateTempTexture(desc, creatable);
    else
    {
        auto* entry = static_cast<RenderBufferTextureEntry*>(PopRingHead(m_FreeTextures, position));
        InsertEntryBefore(&m_InUse, entry);
        // The entry holds an instance ID, not a pointer, so a texture destroyed while it was
        // pooled shows up here as null.
        texture = static_cast<RenderTexture*>(InstanceIDToObjectIfLoaded(entry->instanceID));
        if (texture == nullptr)
        {
            // Destroyed by others while pooled: make a new one in its place.
            UnlinkEntry(entry);
            m_TextureEntries.Deallocate(entry);
            texture = CreateTempTexture(desc, creatable);
        }
        else
            PrepareReusedTexture(*texture, desc);
    }
    if (texture != nullptr && (desc.flags & kTempDescNoSurfaceNotification) == 0)
        texture->ApplySurfaceClearState(0x2 | 0x4 | 0x8, 0, 1, false, 1.0f);
    return texture;
}

// Makes the texture and its entry and puts the entry on the in-use list. The descriptor is stored
// as the entry's key, which ReleaseTempBuffer later uses to find the ring.
RenderTexture* RenderBufferManager::CreateTempTexture(const RenderTextureDesc& desc, bool creatable)
{
    ++m_CreatedCount;
    RenderTexture* texture = CreateObjectFromCode<RenderTexture>();
    texture->Reset();
    texture->SetHideFlags(kHideFlagsHiddenObject);
    texture->SetName(Format("TempBuffer %d %ix%i", static_cast<int>(m_CreatedCount), desc.width, desc.height).c_str());
    texture->SetRenderTextureDescriptor(desc);
    texture->SetCreateOnFirstUse((desc.flags & kTempDescCreateOnFirstUse) != 0);
    texture->SetUseDynamicScale((desc.flags & kTempDescDynamicScale) != 0 && GetGraphicsCaps().hasDynamicResolution);
    texture->AwakeAfterLoad(kAwakeCreatedFromCode);
    // If validation failed or there was no device, the texture object is still returned and
    // tracked; only the immediate Create is skipped.
    if ((desc.flags & kTempDescCreateOnFirstUse) == 0 && creatable)
        texture->Create(false);

    void* memory = m_TextureEntries.Allocate(sizeof(RenderBufferTextureEntry));
    auto* entry = new (memory) RenderBufferTextureEntry();
    entry->stamp = m_TextureFrame;
    entry->instanceID = texture->GetInstanceID();
    entry->key = desc;
    texture->SetPoolEntry(entry);
    InsertEntryBefore(&m_InUse, entry);
    return texture;
}

// Sampler settings are not part of the key, so whatever the last borrower set would otherwise
// carry over to the next one.
void RenderBufferManager::PrepareReusedTexture(RenderTexture& texture, const RenderTextureDesc& desc)
{
    GLTextureSettings& settings = texture.GetSettings();
    settings.m_FilterMode = 1;
    settings.m_Aniso = 1;
    settings.m_MipBias = 0.0f;
    settings.m_Aniso = 0;
    settings.m_WrapU = settings.m_WrapV = settings.m_WrapW = 1;
    texture.ApplySettings();
    const bool createOnFirstUse = (desc.flags & kTempDescCreateOnFirstUse) != 0;
    texture.SetCreateOnFirstUse(createOnFirstUse);
    if (createOnFirstUse)
        texture.DiscardSurfaceContents(true, true);
    texture.SetTexelSizeYSign(true);
}

// Moves the entry from the in-use list to the head of its key's ring and renews its stamp, which
// keeps each ring ordered from newest to oldest. The texture stays alive and may be lent again at
// once, so the borrower must stop using it.
void RenderBufferManager::ReleaseTempBuffer(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    // The pool entry marks a texture as one of the manager's; without it the texture is reported
    // and left alone.
    RenderBufferTextureEntry* entry = texture->GetPoolEntry();
    if (entry == nullptr)
    {
        ErrorStringObject("Attempting to release a non-temporary RenderTexture as a temporary texture.", texture->GetInstanceID());
        return;
    }
    entry->stamp = m_TextureFrame;
    const auto position = m_FreeTextures.Find(entry->key);
    // An entry that already heads its ring must not be pushed again, as it would be inserted
    // before itself and break the links. If it is released twice but sits further back, it is
    // simply moved to the front.
    if (position == m_FreeTextures.end() || position->value != entry)
    {
        UnlinkEntry(entry);
        PushRingHead(m_FreeTextures, entry->key, entry);
    }
    texture->ApplySurfaceState(false);
}

void RenderBufferManager::DestroyTextureEntry(RenderBufferTextureEntry* entry)
{
    UnlinkEntry(entry);
    if (Object* texture = InstanceIDToObjectIfLoaded(entry->instanceID))
    {
        // Cleared before the deletion so that the texture doesn't keep pointing at the entry that
        // is freed below. If the texture is already gone, just the entry is removed.
        static_cast<RenderTexture*>(texture)->SetPoolEntry(nullptr);
        Object::DeleteInstance(texture);
    }
    entry->~RenderBufferTextureEntry();
    m_TextureEntries.Deallocate(entry);
}

// Destroys free textures and buffers that have been idle for more than the given number of calls
// and returns how many were destroyed. Lent objects are not considered. The counters advance once
// per call, so "frames" really counts calls to this method.
int RenderBufferManager::GarbageCollect(int frames)
{
    int destroyed = 0;
    ++m_TextureFrame;
    for (auto position = m_FreeTextures.begin(); position != m_FreeTextures.end(); ++position)
    {
        RenderBufferTextureEntry* head = position->value;
        while (true)
        {
            // The head's prev is the oldest entry, so the loop can stop at the first one that is
            // young enough: the others in the ring are at least as new.
            auto* oldest = static_cast<RenderBufferTextureEntry*>(head->prev);
            // With frames = 2, an entry stamped 10 survives at counter 12 (age 2) and is destroyed
            // at 13 (age 3). The counter has already advanced, so an entry released just before
            // the call has age 1, and frames = 0 clears it too.
            const int32_t age = static_cast<int32_t>(m_TextureFrame - oldest->stamp);
            if (age >= 0 && age <= frames)
                break;
            ++destroyed;
            if (oldest == head)
            {
                DestroyTextureEntry(oldest);
                m_FreeTextures.Erase(position);
                break;
            }
            DestroyTextureEntry(oldest);
        }
    }

    ++m_BufferFrame;
    GfxDevice* device = HasGfxDevice() ? &GetGfxDevice() : nullptr;
    for (auto position = m_FreeBuffers.begin(); position != m_FreeBuffers.end(); ++position)
    {
        RenderBufferBufferEntry* head = position->value;
        while (true)
        {
            auto* oldest = static_cast<RenderBufferBufferEntry*>(head->prev);
            const int32_t age = static_cast<int32_t>(m_BufferFrame - oldest->stamp);
            if (age >= 0 && age <= frames)
                break;
            // Decided before the entry is unlinked and freed; after the last one, head points to
            // freed memory and the loop must end.
            const bool last = oldest == head;
            ++destroyed;
            UnlinkEntry(oldest);
            if (device != nullptr)
            {
                // Read before DeleteBuffer, because the description belongs to the buffer. The
                // counter ID goes back to the device separately.
                const ComputeBufferID counter = oldest->buffer->GetDesc().computeBufferID;
                device->DeleteBuffer(oldest->buffer);
                if (counter.IsValid())
                    device->FreeComputeBufferID(counter);
            }
            m_BufferEntries.Deallocate(oldest);
            if (last)
            {
                m_FreeBuffers.Erase(position);
                break;
            }
        }
    }
    return destroyed;
}

// Empties the manager, including textures that are still lent, so pointers held by borrowers are
// invalid afterwards. Lent buffers are not reached, since no entry exists for them.
void RenderBufferManager::Cleanup()
{
    for (auto position = m_FreeTextures.begin(); position != m_FreeTextures.end(); ++position)
    {
        RenderBufferLinks* head = position->value;
        // Destroys the neighbours first so that the head stays valid as the end marker, then the
        // head itself.
        while (head->next != head)
            DestroyTextureEntry(static_cast<RenderBufferTextureEntry*>(head->next));
        DestroyTextureEntry(static_cast<RenderBufferTextureEntry*>(head));
    }
    m_FreeTextures.Clear();
    while (m_InUse.next != &m_InUse)
        DestroyTextureEntry(static_cast<RenderBufferTextureEntry*>(m_InUse.next));

    GfxDevice* device = HasGfxDevice() ? &GetGfxDevice() : nullptr;
    for (auto position = m_FreeBuffers.begin(); position != m_FreeBuffers.end(); ++position)
    {
        RenderBufferLinks* head = position->value;
        RenderBufferLinks* entry = head;
        do
        {
            // Fetched before the entry is deallocated. The head is freed in the first pass, and
            // later passes compare just its address.
            RenderBufferLinks* next = entry->next;
            auto* bufferEntry = static_cast<RenderBufferBufferEntry*>(entry);
            if (device != nullptr)
                device->DeleteBuffer(bufferEntry->buffer);
            m_BufferEntries.Deallocate(bufferEntry);
            entry = next;
        } while (entry != head);
    }
    m_FreeBuffers.Clear();
}

// Reuses a free buffer only if size, target and stride match exactly; a larger one is not
// considered. The caller owns the result and returns it through AddFreeGraphicsBuffer. May return
// null if the device can't create the buffer.
GfxBuffer* RenderBufferManager::GetTempGraphicsBuffer(uint64_t size, uint32_t target, uint32_t stride, uint32_t usage)
{
    GfxDevice& device = GetGfxDevice();
    const RenderBufferBufferKey key{size, target, stride};
    const auto position = m_FreeBuffers.Find(key);
    if (position != m_FreeBuffers.end())
    {
        auto* entry = static_cast<RenderBufferBufferEntry*>(PopRingHead(m_FreeBuffers, position));
        GfxBuffer* buffer = entry->buffer;
        m_BufferEntries.Deallocate(entry);
        // Usage is not part of the key, so a popped buffer can still be the wrong kind. It is then
        // deleted and a new one created, without trying the rest of the ring.
        if (buffer->GetDesc().usage == usage)
            return buffer;
        device.DeleteBuffer(buffer);
    }
    GfxBufferDesc desc;
    desc.size = size;
    desc.target = target;
    desc.stride = stride;
    desc.usage = usage;
    if ((target & kBufferCounterTargets) != 0)
        desc.computeBufferID = device.NextComputeBufferID();
    else
        desc.secondHint = 1;
    GfxBuffer* buffer = device.CreateBuffer(desc);
    if (buffer != nullptr)
        device.UpdateBuffer(buffer, nullptr, 0);
    return buffer;
}

// Takes over the buffer and files it under the key read from its own description. Nothing checks
// for duplicates, so a buffer must be handed back once per loan; a second call would make two
// entries for it.
void RenderBufferManager::AddFreeGraphicsBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    const GfxBufferDesc& desc = buffer->GetDesc();
    void* memory = m_BufferEntries.Allocate(sizeof(RenderBufferBufferEntry));
    auto* entry = new (memory) RenderBufferBufferEntry();
    entry->stamp = m_BufferFrame;
    entry->buffer = buffer;
    PushRingHead(m_FreeBuffers, RenderBufferBufferKey{desc.size, desc.target, desc.stride}, entry);
}

RenderBufferManager* GetRenderBufferManager()
{
    return s_RenderBufferManager;
}

namespace
{
// Temporary geometry buffers of devices without scratch storage: dynamic
// buffers, opened for writing each time they are lent.
GfxBuffer* AcquireRenderBufferGeometry(uint64_t size, uint32_t target)
{
    // Written each time it is lent: a static buffer could not be opened for
    // writing on every device.
    return s_RenderBufferManager != nullptr ? s_RenderBufferManager->GetTempGraphicsBuffer(size, target, 0, kGeometryBufferDynamicUsage)
                                            : nullptr;
}

// Without a manager there is no pool to return to, so the buffer is deleted on the device
// directly.
void ReleaseRenderBufferGeometry(GfxBuffer* buffer)
{
    if (s_RenderBufferManager != nullptr)
        s_RenderBufferManager->AddFreeGraphicsBuffer(buffer);
    else if (HasGfxDevice())
        GetGfxDevice().DeleteBuffer(buffer);
}

const TempGeometryBufferPool kRenderBufferGeometryPool = {&AcquireRenderBufferGeometry, &ReleaseRenderBufferGeometry};
} // namespace

void CreateRenderBufferManager()
{
    if (s_RenderBufferManager != nullptr)
        return;
    // Placement new in aligned memory, which is why destruction calls the destructor by hand and
    // frees with the same memory label.
    void* memory = VELTO_MALLOC_ALIGNED(kMemHashMap, sizeof(RenderBufferManager), alignof(RenderBufferManager));
    s_RenderBufferManager = new (memory) RenderBufferManager();
    Seam<TempGeometryBufferPool>::Install(kRenderBufferGeometryPool);
}

void DestroyRenderBufferManager()
{
    // The pool is withdrawn before the manager goes away, and only if it is still this one, so a
    // pool installed by other code stays in place. Destroy the manager while the device exists,
    // since Cleanup deletes pooled buffers only then.
    if (GetTempGeometryBufferPool().acquire == kRenderBufferGeometryPool.acquire)
        Seam<TempGeometryBufferPool>::Install(nullptr);
    if (s_RenderBufferManager == nullptr)
        return;
    s_RenderBufferManager->~RenderBufferManager();
    VELTO_FREE(kMemHashMap, s_RenderBufferManager);
    s_RenderBufferManager = nullptr;
}

// The leading :: in these two methods selects the free function; without it, this method would
// call itself.
void PlayerRenderBufferServices::CreateRenderBufferManager()
{
    ::CreateRenderBufferManager();
}

void PlayerRenderBufferServices::DeleteRenderBufferManager()
{
    ::DestroyRenderBufferManager();
}

// Returns the number of destroyed textures and buffers, or 0 when there is no manager.
int PlayerRenderBufferServices::ReleaseRenderBuffers(int idleFrames)
{
    RenderBufferManager* manager = GetRenderBufferManager();
    return manager != nullptr ? manager->GarbageCollect(idleFrames) : 0;
}

namespace
{
// Installed by address, so it has static storage and outlives the installation.
PlayerRenderBufferServices s_RenderBufferPlayerServices;
} // namespace

void InstallPlayerRenderBufferServices()
{
    Seam<IPlayerImageServices>::Install(&s_RenderBufferPlayerServices);
}

void RegisterRenderTextureModule(ModuleRegistration& registration)
{
    // Hands over the installer instead of calling it, so the seam is not filled by the
    // registration itself.
    registration.FillSeamAtPlayerStart(&InstallPlayerRenderBufferServices);
    registration.SetEngineModule("Core", nullptr, nullptr);
    registration.AddClass(VELTO_MODULE_CLASS(RenderTexture));
}
