#pragma once

#include <cstdint>

#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Graphics/TextureFormat/FormatTypes.h"

// The base of textures whose pixels a video source delivers frame by frame:
// the video size (16 x 16 until a source sizes it), the playing and
// updated-this-frame flags, and optionally a CPU copy of the frame (with one
// spare row in front of it) that the texture uploads. Every awoken video
// texture is on one process-wide list, which the audio interface's update,
// pause and stop entries walk. Main thread.
class BaseVideoTexture : public Texture
{
    VELTO_DECLARE_OBJECT_CLASS(BaseVideoTexture, Texture)

public:
    static constexpr int32_t kPersistentTypeID = 237;

    BaseVideoTexture(MemLabelId label, ObjectCreationMode mode);
    ~BaseVideoTexture() override;

    // Deletes the GPU texture and leaves the list.
    void PrepareForDestruction() override;
    // Joins the list (once).
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;

    int GetDataWidth() const override { return m_VideoWidth; }
    int GetDataHeight() const override { return m_VideoHeight; }
    TextureDimension GetDimension() const override { return kTexDim2D; }
    void UnloadFromGfxDevice(bool force) override { (void)force; }
    void UploadToGfxDevice() override {}
    // False without a CPU buffer; otherwise the buffer blitted into the
    // destination with the given filter mode.
    bool ExtractImage(ImageBuffer& image, int filter) const override;
    // width x height x 4.
    int64_t GetRuntimeMemorySize() const;

    // Sizes the texture: warns (and goes on) when the size is not a power of
    // two on a device without any such support, makes the CPU buffer of
    // opaque black (when the texture uses one) and a new GPU texture. A size
    // whose padded height, pixel count or byte count does not fit is logged
    // and leaves the texture without CPU buffer and without a new GPU
    // texture.
    virtual void InitVideoMemory(int width, int height);
    virtual void ReleaseVideoMemory();
    virtual uint32_t* GetImageBuffer() { return m_ImageBuffer; }
    virtual TextureFormat GetBufferTextureFormat() const { return kTexFormatARGB32; }
    // Replaces the GPU texture's pixels from the CPU buffer.
    virtual void UploadImageBuffer();
    virtual void Update() = 0;
    virtual void Play() { m_IsPlaying = true; }
    virtual void Pause() { m_IsPlaying = false; }
    virtual void Stop() { m_IsPlaying = false; }
    virtual bool IsPlaying() const { return m_IsPlaying; }
    virtual void HookA() {}
    virtual void HookB() {}
    virtual int GetVideoRotationAngle() const { return 0; }
    virtual bool IsVideoVerticallyMirrored() const { return false; }
    virtual void CreateGfxTexture();

    bool DidUpdateThisFrame() const { return m_DidUpdateThisFrame; }
    void SetDidUpdateThisFrame(bool updated) { m_DidUpdateThisFrame = updated; }
    bool UsesImageBuffer() const { return m_UseImageBuffer; }

    // The graphics format of the buffer's texture format: the sRGB one in a
    // linear project for an sRGB texture (when the format has one).
    GraphicsFormat GetBufferGraphicsFormat() const;

    // The list's entries, walking it in order.
    static void UpdateVideoTextures();
    static void PauseVideoTextures();
    static void StopVideoTextures();
    static void HookAVideoTextures();
    static void HookBVideoTextures();
    // The live list (tests).
    static int GetVideoTextureCount();
    static BaseVideoTexture* GetVideoTextureAt(int index);

    static void InitializeClass();
    static void CleanupClass();

protected:
    // The sampler state every video texture is given: bilinear, clamped, no
    // mips, the sRGB index passed.
    void ApplyVideoSamplerState(int32_t colorSpace);
    void SetVideoSize(int width, int height);

    uint32_t* m_ImageBuffer = nullptr;
    int32_t m_VideoWidth = 16;
    int32_t m_VideoHeight = 16;
    bool m_IsPlaying = false;
    bool m_DidUpdateThisFrame = false;
    bool m_UseImageBuffer = true;

private:
    // The allocation m_ImageBuffer points one row into.
    void* m_ImageAllocation = nullptr;
};

void RegisterClass_BaseVideoTexture(const char* moduleName);
