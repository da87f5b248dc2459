#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/GfxDevice/AsyncReadbackDesc.h"
#include "Runtime/GfxDevice/ComputeKernelResources.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Utilities/Seam.h"

class GfxBuffer;
class GfxDevice;
class ShaderPassContext;

// Type bits of a compute buffer. A buffer of kComputeBufferAppend or
// kComputeBufferCounter carries a hidden counter.
enum ComputeBufferType : uint32_t
{
    kComputeBufferRaw = 1u << 0,
    kComputeBufferAppend = 1u << 1,
    kComputeBufferCounter = 1u << 2,
    kComputeBufferIndirectArguments = 1u << 8,
};

// The shader capability bit of a device that runs compute shaders
// (GraphicsCaps::shaderCaps).
constexpr uint32_t kShaderCapsComputeShaders = 0x4000;

// A GPU buffer compute kernels and procedural draws read and write: `count`
// elements of `stride` bytes. It is made with its device buffer when the
// device runs compute shaders (an id from the back-end device, then the
// buffer on the device the main thread talks to) and keeps it until it is
// destroyed; without compute shaders it has no device buffer and its
// operations do nothing.
//
// Threads: one thread at a time; the id counter is the device's, atomic.
class ComputeBuffer final : public AsyncReadbackBufferSource
{
public:
    ComputeBuffer(uint64_t count, uint64_t stride, uint32_t typeBits);
    ~ComputeBuffer();
    ComputeBuffer(const ComputeBuffer&) = delete;
    ComputeBuffer& operator=(const ComputeBuffer&) = delete;

    // byteCount bytes at byteOffset, through the given device; nothing
    // without bytes, without a count or without a device buffer with an id.
    void SetData(GfxDevice& device, const void* bytes, uint64_t byteCount, uint64_t byteOffset);
    // The hidden counter of an append or counter buffer; nothing otherwise.
    void SetCounterValue(uint32_t value);
    // The source's hidden counter into the destination at the byte offset
    // (warned about when it is not a multiple of 4, then copied as given);
    // nothing unless both have device buffers with ids and the source has a
    // counter.
    static void CopyCount(ComputeBuffer* source, ComputeBuffer* destination, uint32_t destinationOffset);

    uint64_t GetCount() const { return m_Count; }
    uint64_t GetStride() const { return m_Stride; }
    ComputeBufferID GetBufferID() const { return m_BufferID; }
    uint32_t GetTypeBits() const { return m_TypeBits; }
    GfxBuffer* GetBuffer() const { return m_Buffer; }

    // What a readback of the buffer reads: the count and stride (each at
    // most 2^32 - 1) and the device buffer's id, 0 without one.
    uint32_t GetElementCount() const override { return static_cast<uint32_t>(std::min<uint64_t>(m_Count, UINT32_MAX)); }
    uint32_t GetElementStride() const override { return static_cast<uint32_t>(std::min<uint64_t>(m_Stride, UINT32_MAX)); }
    uint32_t GetGpuBufferID() const override { return HasDeviceBuffer() ? m_BufferID.m_ID : 0u; }

private:
    void ReleaseBuffer();
    bool HasDeviceBuffer() const { return m_Buffer != nullptr && m_BufferID.IsValid(); }

    uint64_t m_Count;
    uint64_t m_Stride;
    ComputeBufferID m_BufferID;
    uint32_t m_TypeBits;
    GfxBuffer* m_Buffer = nullptr;
};

// The device usage flags of a buffer of these type bits: bit 8 kept, 0x20
// for raw, 0x40 for append, 0x80 for counter buffers, 0x10 unless raw or
// indirect arguments.
uint32_t ComputeBufferUsageFlags(uint32_t typeBits);

extern const char kComputeBufferCopyCountOffsetMessage[];

// Fills the device's copy of what a compute geometry job wrote into its
// buffer (GfxDeviceServices::setComputeBufferData).
void InstallComputeBufferDeviceServices();

// The compiled form of a compute shader for one renderer and level: its
// kernels and the constant buffers they share. Stored as
// "ComputeShaderVariant" (version 1).
struct ComputeShaderVariant
{
    int32_t targetRenderer = 0;
    int32_t targetLevel = 0;
    dynamic_array<ComputeShaderKernel> kernels{kMemDynamicArray};
    ComputeShaderConstantBuffers constantBuffers;
    // The resource lists are final; while false the device may rebuild them
    // from the compiled code.
    bool resourcesResolved = false;

    static const char* GetTypeString() { return "ComputeShaderVariant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// The binding state of one kernel of the current variant. Capacities are the
// supported maxima; entries past a kernel's resource counts are never read.
struct ComputeKernelState
{
    static constexpr int kMaxConstantBuffers = 16;
    static constexpr int kMaxTextures = 64;
    static constexpr int kMaxBuiltinSamplers = 32;
    static constexpr int kMaxInBuffers = 32;
    static constexpr int kMaxUAVs = 8;
    // Bit 31 of a UAV bind point: a texture is bound to it.
    static constexpr uint32_t kUAVTextureBit = 0x80000000u;

    ComputeProgramHandle program = nullptr;
    int32_t cbBindPoints[kMaxConstantBuffers];
    int32_t textureBindPoints[kMaxTextures] = {};
    int32_t textureSamplerBindPoints[kMaxTextures] = {};
    TextureID textureIds[kMaxTextures];
    int32_t textureDimensions[kMaxTextures];
    uint32_t builtinSamplers[kMaxBuiltinSamplers] = {};
    int32_t builtinSamplerBindPoints[kMaxBuiltinSamplers] = {};
    int32_t inBufferBindPoints[kMaxInBuffers] = {};
    uint64_t inBufferAuxBindings[kMaxInBuffers] = {};
    ComputeBufferID inBufferIds[kMaxInBuffers];
    uint32_t uavBindPoints[kMaxUAVs] = {};
    uint64_t uavAuxBindings[kMaxUAVs] = {};
    ComputeBufferID uavBufferIds[kMaxUAVs];
    TextureID uavTextureIds[kMaxUAVs];
    int32_t uavTextureDimensions[kMaxUAVs];
    uint8_t uavMipLevels[kMaxUAVs] = {};
    ComputeShaderUniforms uniforms;
    // The kernel's list sizes, capped at the capacities.
    int32_t cbCount = 0;
    int32_t textureCount = 0;
    int32_t builtinSamplerCount = 0;
    int32_t inBufferCount = 0;
    int32_t uavCount = 0;

    ComputeKernelState();
};

// A compute shader asset (persistent type id 72): compiled kernels for one or
// more renderers. Loading picks the variant of the running device, makes one
// device program per kernel, a binding state per kernel and one block of
// constant-buffer memory for the whole shader. Values, textures and buffers a
// caller has not set are taken at every dispatch from a property sheet (the
// global shader properties unless a pass context is given) or, for values,
// from the device's built-ins; a caller's own setting is kept from then on.
//
// Threads: one thread at a time; device calls go to GetGfxDevice().
class ComputeShader : public NamedObject
{
    VELTO_DECLARE_OBJECT_CLASS(ComputeShader, NamedObject)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    static constexpr int32_t kPersistentTypeID = 72;
    // The renderer argument meaning the running device.
    static constexpr int32_t kRendererCurrent = 24;
    // Property kinds of the pending sets (those of the property sheets).
    struct Pending
    {
        int32_t kind;
        int32_t count;
    };
    using PendingMap = std::map<int32_t, Pending>;

    ComputeShader(MemLabelId label, ObjectCreationMode mode);
    ~ComputeShader() override;

    void PrepareForDestruction() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;

    // The variant for the renderer and level (kRendererCurrent: the running
    // device, with a lower-level fallback on OpenGL); never null: with none
    // fitting an empty one is appended and returned. Appending may move the
    // variants.
    ComputeShaderVariant& GetCompatibleVariant(int32_t renderer, int32_t level);
    ComputeShaderVariant& GetCurrentVariant() { return GetCompatibleVariant(kRendererCurrent, 0); }

    // The first kernel of the name in the current variant, or -1 after the
    // error "Kernel '%s' not found".
    int32_t FindKernel(int32_t name);
    bool SetValueParam(int32_t name, int32_t byteCount, const void* bytes, bool fromProperties);
    // withoutRandomWrite: the texture was not made for random writes, so it
    // may not be bound to a UAV. A memoryless texture binds nothing (true).
    bool SetTextureParam(uint32_t kernel, int32_t name, TextureID texture, int32_t dimension, uint8_t mipLevel, bool fromProperties,
                         bool withoutRandomWrite);
    bool SetBufferParam(uint32_t kernel, int32_t name, ComputeBufferID buffer, bool fromProperties);
    // Fills what the caller has not set, validates the kernel's resources and
    // hands its constant buffers and resources to the device. Null pass
    // context: the global one.
    bool PrepareDispatch(uint32_t kernel, ShaderPassContext* passContext);
    bool DispatchComputeShader(uint32_t kernel, int32_t x, int32_t y, int32_t z, ShaderPassContext* passContext);
    // The thread-group counts are three uint32 at the byte offset of the
    // argument buffer.
    bool DispatchComputeShaderIndirect(uint32_t kernel, ComputeBufferID argumentBuffer, uint32_t argumentByteOffset, ShaderPassContext* passContext);

    void CreateKernels();
    void DestroyKernels();
    void FreeKernelData();

    dynamic_array<ComputeShaderVariant>& GetVariants() { return m_Variants; }
    int32_t GetKernelCount() const { return m_KernelCount; }
    const ComputeKernelState* GetKernelState(uint32_t kernel) const { return kernel < static_cast<uint32_t>(m_KernelCount) ? &m_KernelStates[kernel] : nullptr; }
    uint32_t GetDirtyMask() const { return m_CBDirtyMask; }
    const uint8_t* GetConstantBufferData() const { return m_CBData; }
    int32_t GetConstantBufferDataSize() const { return m_CBDataSize; }
    int32_t GetConstantBufferOffset(int index) const { return m_CBOffsets[index]; }
    const PendingMap& GetPendingValueParams() const { return m_PendingValueParams; }
    const PendingMap* GetPendingKernelResources(uint32_t kernel) const
    {
        return kernel < m_PendingKernelResources.size() ? &m_PendingKernelResources[kernel] : nullptr;
    }

private:
    bool ValidateKernelResources(uint32_t kernel);
    void MarkKernelConstantBuffersClean(uint32_t kernel);
    const char* ShaderName() const { return GetName(); }

    dynamic_array<ComputeShaderVariant> m_Variants{kMemDynamicArray};
    ComputeKernelState* m_KernelStates = nullptr;
    int32_t m_KernelCount = 0;
    uint8_t* m_CBData = nullptr;
    int32_t m_CBDataSize = 0;
    uint32_t m_CBDirtyMask = 0;
    int32_t m_CBOffsets[ComputeKernelState::kMaxConstantBuffers] = {};
    uint32_t m_CBSizes[ComputeKernelState::kMaxConstantBuffers] = {};
    ConstantBufferHandle m_CBHandles[ComputeKernelState::kMaxConstantBuffers] = {};
    int32_t m_CBCount = 0;
    PendingMap m_PendingValueParams;
    std::vector<PendingMap> m_PendingKernelResources;
};

void RegisterClass_ComputeShader(const char* moduleName);

// Textures: whether the texture registered under the id keeps no contents
// (a memoryless render texture), which a compute shader never binds. Filled
// by the texture module; none: no texture is memoryless.
struct ComputeShaderTextureServices
{
    bool (*isMemorylessTexture)(TextureID texture) = nullptr;
};
VELTO_SEAM(ComputeShaderTextureServices, GetComputeShaderTextureServices, "")
