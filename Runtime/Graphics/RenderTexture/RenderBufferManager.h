#pragma once

#include <cstdint>

#include "Runtime/Allocator/FixedBlockPool.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Utilities/HashMap.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/Misc/PlayerRenderingServices.h"

class GfxBuffer;

// Links of the pool's rings and lists: a ring of free entries is circular
// without a sentinel (its head is the most recently released), the list of
// handed-out textures has one.
struct RenderBufferLinks
{
    RenderBufferLinks* prev = nullptr;
    RenderBufferLinks* next = nullptr;
};

// A pooled render texture, by instance id (it may have been destroyed by
// others since). The request's description is kept so that the texture goes
// back under the key it was asked for even when the texture adjusted its own.
struct RenderBufferTextureEntry : RenderBufferLinks
{
    uint32_t stamp = 0;
    int32_t instanceID = 0;
    RenderTextureDesc key;
};

struct RenderBufferBufferEntry : RenderBufferLinks
{
    uint32_t stamp = 0;
    GfxBuffer* buffer = nullptr;
};

// The 16-byte key of a pooled graphics buffer.
struct RenderBufferBufferKey
{
    uint64_t size;
    uint32_t target;
    uint32_t stride;
    friend bool operator==(const RenderBufferBufferKey& a, const RenderBufferBufferKey& b)
    {
        return a.size == b.size && a.target == b.target && a.stride == b.stride;
    }
};
static_assert(sizeof(RenderBufferBufferKey) == 16);

struct RenderTextureDescEqual
{
    bool operator()(const RenderTextureDesc& a, const RenderTextureDesc& b) const;
};
struct RenderBufferKeyHasher
{
    uint32_t operator()(const RenderTextureDesc& key) const;
    uint32_t operator()(const RenderBufferBufferKey& key) const;
};

// Flags of GetTempTexture and GetTempBufferWithParams.
enum RenderBufferRequestFlags : uint32_t
{
    kTempBufferCube = 1 << 0,
    kTempBufferCreateOnFirstUse = 1 << 1,
    kTempBufferNoSurfaceNotification = 1 << 2,
    kTempBufferRandomWrite = 1 << 4,
    kTempBufferArray = 1 << 5,
    kTempBufferDynamicScale = 1 << 6,
    kTempBufferBindMS = 1 << 7,
    kTempBufferMipMap = 1 << 8,
    kTempBufferNoAutoMips = 1 << 9,
};

// Bits of a pooled description's flags the pool reads or sets.
enum : int32_t
{
    kTempDescSRGB = 1 << 2,
    kTempDescCreateOnFirstUse = 1 << 5,
    kTempDescNoSurfaceNotification = 1 << 6,
    kTempDescDynamicScale = 1 << 10,
};

// Temporary render textures and graphics buffers that live for a pass or a
// frame. Released ones are kept by their exact description and handed out
// again, the most recently released first, so a steady frame makes nothing;
// entries unused for more frames than GarbageCollect allows are destroyed.
//
// Threads: main thread only; no lock.
class RenderBufferManager
{
public:
    RenderBufferManager();
    ~RenderBufferManager();
    RenderBufferManager(const RenderBufferManager&) = delete;
    RenderBufferManager& operator=(const RenderBufferManager&) = delete;

    RenderTexture* GetTempTexture(int width, int height, int depthFormat, int colorFormat, int colorSpaceMode, uint32_t flags,
                                  int antiAliasing, int memoryless);
    RenderTexture* GetTempBufferWithParams(int width, int height, int volumeDepth, int depthFormat, int colorFormat, int colorSpaceMode,
                                           uint32_t flags, int antiAliasing, int memoryless);
    // May adjust the description in place (size, flags). Null for a request
    // that cannot be met (a cube of unequal or non-power-of-two size, a size
    // relative to a camera without one, anti-aliasing below 1).
    RenderTexture* GetTempBuffer(RenderTextureDesc& desc);
    // Null is ignored; a texture the pool did not hand out is refused.
    void ReleaseTempBuffer(RenderTexture* texture);
    // Advances both frame counters and destroys what stayed unused for more
    // than `frames` frames; answers how many textures and buffers went.
    int GarbageCollect(int frames);
    // Destroys every pooled and handed-out texture and every pooled buffer.
    void Cleanup();

    // usage is the description's (GfxBufferDesc::usage); a pooled buffer of
    // another usage is not handed out for it.
    GfxBuffer* GetTempGraphicsBuffer(uint64_t size, uint32_t target, uint32_t stride, uint32_t usage = 0);
    void AddFreeGraphicsBuffer(GfxBuffer* buffer);

    uint32_t GetCreatedCount() const { return m_CreatedCount; }
    uint32_t GetTextureFrame() const { return m_TextureFrame; }
    size_t GetFreeTextureKeyCount() const { return m_FreeTextures.size(); }
    size_t GetFreeBufferKeyCount() const { return m_FreeBuffers.size(); }

private:
    using TextureMap = HashMap<RenderTextureDesc, RenderBufferTextureEntry*, RenderBufferKeyHasher, RenderTextureDescEqual>;
    using BufferMap = HashMap<RenderBufferBufferKey, RenderBufferBufferEntry*, RenderBufferKeyHasher>;

    RenderTexture* CreateTempTexture(const RenderTextureDesc& desc, bool creatable);
    void PrepareReusedTexture(RenderTexture& texture, const RenderTextureDesc& desc);
    void DestroyTextureEntry(RenderBufferTextureEntry* entry);

    FixedBlockPool m_TextureEntries;
    FixedBlockPool m_BufferEntries;
    TextureMap m_FreeTextures;
    RenderBufferLinks m_InUse;
    uint32_t m_CreatedCount = 0;
    uint32_t m_TextureFrame = 0;
    BufferMap m_FreeBuffers;
    uint32_t m_BufferFrame = 0;
};

// Null before CreateRenderBufferManager and after DestroyRenderBufferManager.
RenderBufferManager* GetRenderBufferManager();
void CreateRenderBufferManager();
void DestroyRenderBufferManager();
// The player's image services of the pool: start-up creates it, the frame
// collects it (15 frames; 0 after unloading unused assets), shut-down
// destroys it. Modules above that draw the frame's overlay extend it.
class PlayerRenderBufferServices : public IPlayerImageServices
{
public:
    void CreateRenderBufferManager() override;
    void DeleteRenderBufferManager() override;
    int ReleaseRenderBuffers(int idleFrames) override;
};
// Installs PlayerRenderBufferServices.
void InstallPlayerRenderBufferServices();

// The module's start-up parts (its descriptor's STARTUP): it fills the render-
// buffer pool's player services (InstallPlayerRenderBufferServices) when the
// player starts, before the engine (FillSeamAtPlayerStart).
void RegisterRenderTextureModule(ModuleRegistration& registration);
