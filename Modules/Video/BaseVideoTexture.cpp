/*
 * Keeps the shared state of video textures and moves CPU frames to the GPU. InitVideoMemory sets
 * the size, allocates and blackens the buffer, then creates the GPU texture; from then on
 * UploadImageBuffer replaces its pixels. Awakening puts a texture on a process-wide list and
 * PrepareForDestruction takes it off, and the static calls walk that list to update, pause or
 * stop. The updated-this-frame flag is cleared at the start of each update walk and set again by
 * an upload.
 */
#include "Modules/Video/BaseVideoTexture.h"

#include <algorithm>
#include <limits>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image/ImageView.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Utilities/dynamic_array.h"

VELTO_IMPLEMENT_OBJECT_CLASS(BaseVideoTexture, BaseVideoTexture::kPersistentTypeID, "")

namespace
{
// Holds plain pointers and owns no texture. Null until InitializeClass or the first awakening
// makes it, and null again after CleanupClass, so readers check it first.
dynamic_array<BaseVideoTexture*>* s_VideoTextures = nullptr;

bool IsPowerOfTwo(int value)
{
    // 16 & 15 is 0, while 12 & 11 is 8. The first test is needed because 0 would pass the second.
    return value > 0 && (value & (value - 1)) == 0;
}

// Snapshot of the list, so that a texture's work may add or remove textures.
dynamic_array<BaseVideoTexture*> ListedTextures()
{
    dynamic_array<BaseVideoTexture*> copy(kMemTexture);
    if (s_VideoTextures != nullptr)
        copy = *s_VideoTextures;
    return copy;
}

bool IsStillListed(BaseVideoTexture* texture)
{
    // Compares addresses only, so it can be asked about a texture that an earlier step of the walk
    // has deleted.
    return s_VideoTextures != nullptr && std::find(s_VideoTextures->begin(), s_VideoTextures->end(), texture) != s_VideoTextures->end();
}

template <class Step> void ForEachVideoTexture(Step step)
{
    // Membership is checked again just before each step because an earlier step may have removed
    // the texture. One added during the walk waits for the next walk.
    for (BaseVideoTexture* texture : ListedTextures())
        if (IsStillListed(texture))
            step(*texture);
}
} // namespace

BaseVideoTexture::BaseVideoTexture(MemLabelId label, ObjectCreationMode mode) : Texture(label, mode)
{
    // Matches the 16 x 16 default of the size fields.
    SetTexelSize(1.0f / 16.0f, 1.0f / 16.0f);
}

BaseVideoTexture::~BaseVideoTexture()
{
    // In a destructor this virtual call runs this class's version, so an override's own memory
    // must be released by the derived destructor.
    ReleaseVideoMemory();
}

void BaseVideoTexture::PrepareForDestruction()
{
    if (HasGfxDevice())
        GetGfxDevice().DeleteTexture(GetTextureID());
    if (s_VideoTextures != nullptr)
        s_VideoTextures->erase(std::remove(s_VideoTextures->begin(), s_VideoTextures->end(), this), s_VideoTextures->end());
    Super::PrepareForDestruction();
}

void BaseVideoTexture::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    if (s_VideoTextures == nullptr)
        InitializeClass();
    // A second awakening must not add a second entry, or each walk would step the texture twice.
    if (!IsStillListed(this))
        s_VideoTextures->push_back(this);
}

int64_t BaseVideoTexture::GetRuntimeMemorySize() const
{
    // Widening the first factor makes the whole product 64-bit. The spare row is not counted: 640
    // x 480 gives 1228800.
    return static_cast<int64_t>(m_VideoWidth) * m_VideoHeight * 4;
}

bool BaseVideoTexture::ExtractImage(ImageBuffer& image, int filter) const
{
    if (m_ImageBuffer == nullptr)
        return false;
    const ImageView source(m_VideoWidth, m_VideoHeight, m_VideoWidth * 4, GetBufferTextureFormat(), m_ImageBuffer);
    ImageView::BlitFrom(image, source, filter);
    return true;
}

void BaseVideoTexture::SetVideoSize(int width, int height)
{
    m_VideoWidth = width;
    m_VideoHeight = height;
    // A zero side gets a texel size of 1 instead of a division by zero.
    SetTexelSize(width != 0 ? 1.0f / static_cast<float>(width) : 1.0f, height != 0 ? 1.0f / static_cast<float>(height) : 1.0f);
}

void BaseVideoTexture::InitVideoMemory(int width, int height)
{
    if ((!IsPowerOfTwo(width) || !IsPowerOfTwo(height)) && !HasNPOTSupport(false))
        EmitLog("Warning! Video texture requires non-power-of-two-textures support in hardware.",
                kLogModeScriptingWarning | kLogModeNoStackTrace, __FILE__, __LINE__, GetInstanceID());
    // CreateGfxTexture reads the size from the members, so they must be set before it runs.
    SetVideoSize(width, height);
    if (m_UseImageBuffer)
    {
        // Releasing first leaves both pointers null on every early return below.
        ReleaseVideoMemory();
        // Every size is checked in 64 bits before anything is allocated, so
        // that no product wraps to a small buffer the frames then overrun.
        // The image must also fit the device's 32-bit upload size.
        const int64_t paddedHeight = static_cast<int64_t>(height) + 1;
        if (paddedHeight > std::numeric_limits<int32_t>::max())
        {
            ErrorString("integer overflow in addition");
            return;
        }
        // Must come before the casts to unsigned, which would turn -1 into a huge width.
        if (width < 0 || height < 0)
        {
            ErrorString("integer overflow in multiplication");
            return;
        }
        // The count includes the spare row, the image bytes do not: 640 x 480 gives 307840 pixels
        // and 1228800 bytes.
        const uint64_t count = static_cast<uint64_t>(width) * static_cast<uint64_t>(paddedHeight);
        const uint64_t imageBytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4u;
        // 32768 x 32768 is refused: its 4294967296 bytes are one more than 32 bits hold.
        if (count > std::numeric_limits<uint64_t>::max() / 4u || imageBytes > std::numeric_limits<uint32_t>::max())
        {
            ErrorString("integer overflow in multiplication");
            return;
        }
        const uint64_t bytes = count * 4u;
        void* allocation = AllocateMemory(static_cast<size_t>(std::max<uint64_t>(bytes, 4u)), 16, GetMemoryLabel(),
                                          kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
        if (allocation == nullptr)
        {
            ErrorString("integer overflow in multiplication");
            return;
        }
        m_ImageAllocation = allocation;
        // Skips the spare row, 2560 bytes at width 640. This is not the address the allocator
        // returned, so only m_ImageAllocation may be freed.
        m_ImageBuffer = static_cast<uint32_t*>(allocation) + width;
        // Zero colour with full alpha; alpha is the word's lowest byte for ARGB32 and its highest
        // otherwise.
        const uint32_t black = GetBufferTextureFormat() == kTexFormatARGB32 ? 255u : 0xFF000000u;
        std::fill_n(m_ImageBuffer, static_cast<size_t>(width) * static_cast<size_t>(height), black);
    }
    CreateGfxTexture();
}

void BaseVideoTexture::ReleaseVideoMemory()
{
    // Nulling both pointers afterwards makes a repeated release harmless, as when the destructor
    // follows an earlier one.
    if (m_ImageAllocation != nullptr)
        FreeMemory(m_ImageAllocation, GetMemoryLabel());
    m_ImageAllocation = nullptr;
    m_ImageBuffer = nullptr;
}

GraphicsFormat BaseVideoTexture::GetBufferGraphicsFormat() const
{
    const bool sRGB = GetActiveColorSpace() == kLinearColorSpace && GetStoredColorSpace() == 1;
    return GetGraphicsFormat(GetBufferTextureFormat(), sRGB);
}

void BaseVideoTexture::ApplyVideoSamplerState(int32_t colorSpace)
{
    TextureSamplerState state{};
    state.dimension = kTexDim2D;
    state.filterMode = 1; // bilinear
    state.wrapU = 1;      // clamp
    state.wrapV = 1;
    state.wrapW = 1;
    state.anisoLevel = 1;
    state.mipBias = 0.0f;
    state.hasMipMaps = 0;
    state.colorSpace = colorSpace;
    state.shadowSamplingMode = 2;
    GetGfxDevice().SetTextureParams(GetTextureID(), state);
}

void BaseVideoTexture::CreateGfxTexture()
{
    if (!HasGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    const GraphicsFormat format = GetBufferGraphicsFormat();
    if (m_UseImageBuffer)
    {
        // Reached after a refused size; the GPU texture that exists is then left as it is.
        if (m_ImageBuffer == nullptr)
            return;
        device.DeleteTexture(GetTextureID());
        // The cast loses nothing for a buffer made by InitVideoMemory, which refuses images over
        // 32 bits of bytes.
        const uint32_t bytes = static_cast<uint32_t>(static_cast<uint64_t>(m_VideoWidth) * static_cast<uint64_t>(m_VideoHeight) * 4u);
        device.UploadTexture2D(GetTextureID(), kTexDim2D, reinterpret_cast<const uint8_t*>(m_ImageBuffer), bytes, m_VideoWidth,
                               m_VideoHeight, format, 1, 0, 0);
        InsertIntoTextureIdMap(GetTextureID(), this);
        m_DidUpdateThisFrame = true;
    }
    const bool linear = GetActiveColorSpace() == kLinearColorSpace;
    // A format without an sRGB variant compares equal here and gets 0, even in a linear project.
    ApplyVideoSamplerState(linear && format != GetGraphicsFormat(GetBufferTextureFormat(), false) ? 1 : 0);
}

void BaseVideoTexture::UploadImageBuffer()
{
    if (m_ImageBuffer == nullptr)
    {
        // Without a buffer there is nothing to upload: a texture that works without one counts as
        // updated, one that lacks its buffer does not.
        m_DidUpdateThisFrame = !m_UseImageBuffer;
        return;
    }
    if (!HasGfxDevice())
        return;
    const uint32_t bytes = static_cast<uint32_t>(static_cast<uint64_t>(m_VideoWidth) * static_cast<uint64_t>(m_VideoHeight) * 4u);
    GetGfxDevice().UploadTextureSubData2D(GetTextureID(), reinterpret_cast<const uint8_t*>(m_ImageBuffer), bytes, 0, 0, 0, m_VideoWidth,
                                          m_VideoHeight, GetBufferGraphicsFormat(), 0);
    m_DidUpdateThisFrame = true;
}

void BaseVideoTexture::UpdateVideoTextures()
{
    ForEachVideoTexture(
        [](BaseVideoTexture& texture)
        {
            // Cleared before the playing test, so a paused texture does not keep last frame's
            // flag.
            texture.m_DidUpdateThisFrame = false;
            if (texture.IsPlaying())
                texture.Update();
        });
}

void BaseVideoTexture::PauseVideoTextures()
{
    ForEachVideoTexture([](BaseVideoTexture& texture) { texture.Pause(); });
}

void BaseVideoTexture::StopVideoTextures()
{
    ForEachVideoTexture(
        [](BaseVideoTexture& texture)
        {
            // The two calls after Stop do nothing in this class; they matter to derived textures
            // that override them.
            texture.Stop();
            texture.UnloadFromGfxDevice(false);
            texture.UploadToGfxDevice();
        });
}

void BaseVideoTexture::HookAVideoTextures()
{
    ForEachVideoTexture([](BaseVideoTexture& texture) { texture.HookA(); });
}

void BaseVideoTexture::HookBVideoTextures()
{
    ForEachVideoTexture([](BaseVideoTexture& texture) { texture.HookB(); });
}

int BaseVideoTexture::GetVideoTextureCount()
{
    return s_VideoTextures != nullptr ? static_cast<int>(s_VideoTextures->size()) : 0;
}

BaseVideoTexture* BaseVideoTexture::GetVideoTextureAt(int index)
{
    if (s_VideoTextures == nullptr || index < 0 || index >= GetVideoTextureCount())
        return nullptr;
    return (*s_VideoTextures)[static_cast<size_t>(index)];
}

void BaseVideoTexture::InitializeClass()
{
    if (s_VideoTextures == nullptr)
        s_VideoTextures = new dynamic_array<BaseVideoTexture*>(kMemTexture);
}

void BaseVideoTexture::CleanupClass()
{
    delete s_VideoTextures;
    s_VideoTextures = nullptr;
}
