/*
 * Runs compute shaders on the device and keeps the buffers they use. AwakeAfterLoad must come
 * first: it has CreateKernels turn the current variant into programs, binding tables and one block
 * of CPU memory for constant values. The Set methods write into those tables and mark changed
 * constant buffers dirty. A dispatch then fills what the caller left unset from the built-ins and
 * the property sheet, checks that the resources are bound, uploads, runs the kernel and marks its
 * constant buffers clean.
 */
#include "Runtime/Shaders/ComputeShader.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/BuiltinShaderValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/ContainerTransfers.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertyNameTransfer.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTextureProperty.h"
#include "Runtime/Utilities/StringFormat.h"

const char kComputeBufferCopyCountOffsetMessage[] = "dstOffsetBytes must be a multiple of 4";

namespace
{
// Append and counter buffers carry a counter beside their elements. SetCounterValue and CopyCount
// make no device call for buffers of another kind.
bool HasCounter(uint32_t typeBits)
{
    return (typeBits & (kComputeBufferAppend | kComputeBufferCounter)) != 0;
}

// A compute geometry job's block, copied in by whichever thread completes
// the job: the render thread talks to the back end.
void CopyComputeJobData(ComputeBuffer* buffer, const void* data, uint32_t size)
{
    // A null buffer or an absent device drops the data without a message, so a job may complete
    // after the device is gone.
    if (buffer == nullptr || !HasGfxDevice())
        return;
    // The render thread uses the back end directly when there is one; other threads go through the
    // general device.
    GfxDevice* device = IsRenderThread() && GetBackendGfxDevice() != nullptr ? GetBackendGfxDevice() : &GetGfxDevice();
    buffer->SetData(*device, data, size, 0);
}
} // namespace

// Maps the type bits to the usage bits of a buffer description. The indirect-arguments bit passes
// through unchanged and the other kinds each add a bit of their own. For example, a buffer that is
// only append gives 0x40 and 0x10, so 0x50, while raw with a counter gives 0x20 and 0x80, so 0xA0.
uint32_t ComputeBufferUsageFlags(uint32_t typeBits)
{
    uint32_t usage = typeBits & kComputeBufferIndirectArguments;
    if ((typeBits & kComputeBufferRaw) != 0)
        usage |= 0x20;
    if ((typeBits & kComputeBufferAppend) != 0)
        usage |= 0x40;
    if ((typeBits & kComputeBufferCounter) != 0)
        usage |= 0x80;
    // The 0x10 bit marks a buffer that is neither raw nor for indirect arguments; append and
    // counter buffers keep it.
    if ((typeBits & (kComputeBufferRaw | kComputeBufferIndirectArguments)) == 0)
        usage |= 0x10;
    return usage;
}

ComputeBuffer::ComputeBuffer(uint64_t count, uint64_t stride, uint32_t typeBits)
    : m_Count(count), m_Stride(stride), m_BufferID(), m_TypeBits(typeBits)
{
    // Without compute support or a device the object still exists but has no device buffer, and
    // its other methods then return without doing anything.
    if ((GetGraphicsCaps().shaderCaps & kShaderCapsComputeShaders) == 0 || !HasGfxDevice())
        return;
    // A size past 64 bits would wrap to a small buffer that the elements overrun.
    if (stride != 0 && count > std::numeric_limits<uint64_t>::max() / stride)
    {
        // With a stride of 8 the largest count allowed is 2^61 - 1; a count of 2^61 would give
        // 2^64 bytes, which wraps to 0.
        ErrorString("ComputeBuffer is too large: element count times stride exceeds 64 bits");
        return;
    }
    // The id comes from the back end and belongs to this object until the destructor gives it
    // back. It goes into the description below so that bindings can name the buffer by id.
    if (!m_BufferID.IsValid())
        if (GfxDevice* backend = GetBackendGfxDevice())
            m_BufferID = backend->NextComputeBufferID();
    GfxBufferDesc desc;
    desc.size = count * stride;
    // The kinds go where the devices read a buffer's kinds (its target).
    desc.target = ComputeBufferUsageFlags(typeBits);
    desc.stride = static_cast<uint32_t>(stride);
    desc.computeBufferID = m_BufferID;
    GfxDevice& device = GetGfxDevice();
    m_Buffer = device.CreateBuffer(desc);
    if (m_Buffer != nullptr)
        device.UpdateBuffer(m_Buffer, nullptr, 0);
}

ComputeBuffer::~ComputeBuffer()
{
    // The device buffer goes first, while its id is still reserved; freeing the id earlier would
    // let another buffer take it while this one still exists.
    ReleaseBuffer();
    if (m_BufferID.IsValid())
        if (GfxDevice* backend = GetBackendGfxDevice())
            backend->FreeComputeBufferID(m_BufferID);
    m_BufferID = ComputeBufferID();
}

void ComputeBuffer::ReleaseBuffer()
{
    if (m_Buffer != nullptr && HasGfxDevice())
        GetGfxDevice().DeleteBuffer(m_Buffer);
    // Cleared even when the device is already gone, so a second release finds nothing to delete.
    m_Buffer = nullptr;
}

void ComputeBuffer::SetData(GfxDevice& device, const void* bytes, uint64_t byteCount, uint64_t byteOffset)
{
    // Empty input is not an error: the buffer simply keeps its contents.
    if (bytes == nullptr || byteCount == 0 || !HasDeviceBuffer())
        return;
    device.SetComputeBufferData(m_Buffer, bytes, byteCount, byteOffset);
}

void ComputeBuffer::SetCounterValue(uint32_t value)
{
    if (!HasDeviceBuffer() || !HasCounter(m_TypeBits) || !HasGfxDevice())
        return;
    GetGfxDevice().SetComputeBufferCounterValue(m_Buffer, value);
}

void ComputeBuffer::CopyCount(ComputeBuffer* source, ComputeBuffer* destination, uint32_t destinationOffset)
{
    if (source == nullptr || destination == nullptr || !source->HasDeviceBuffer() || !destination->HasDeviceBuffer() || !HasGfxDevice())
        return;
    // A misaligned offset is only warned about here; the offset is passed on as given.
    if (destinationOffset % 4 != 0)
        WarningString(kComputeBufferCopyCountOffsetMessage);
    // The source decides whether there is a count to copy; the destination may be of another kind.
    if (HasCounter(source->m_TypeBits))
        GetGfxDevice().CopyComputeBufferCount(source->m_Buffer, destination->m_Buffer, destinationOffset);
}

// Hands the device layer a function pointer through which finished jobs reach
// ComputeBuffer::SetData.
void InstallComputeBufferDeviceServices()
{
    GetGfxDeviceServices().setComputeBufferData = &CopyComputeJobData;
}

// ---- ComputeShader ----

VELTO_IMPLEMENT_OBJECT_CLASS(ComputeShader, ComputeShader::kPersistentTypeID, "")
VELTO_IMPLEMENT_OBJECT_TRANSFER(ComputeShader)

// The records' stored forms. The resource records are the device's own
// (their names are property name ids), so their traits live here; a name is
// stored as its text.
namespace
{
// Moves a property id through a FastPropertyName so that one body serves both directions. When
// writing, the id goes in and comes back unchanged; when reading, the transfer replaces it with
// the id of the stored text.
template <class TransferFunction> void TransferPropertyName(TransferFunction& transfer, int32_t& name, const char* field)
{
    FastPropertyName property;
    property.index = name;
    transfer.Transfer(property, field);
    name = property.index;
}

// The kernel's declared thread-group size: a "staticvector" of at most three
// values; further stored values are read past, missing ones keep theirs.
struct ThreadGroupSizeRef
{
    // Points at the kernel's own array and owns nothing, so values read through this type land in
    // the kernel at once.
    uint32_t* values;
    uint32_t stored = 0;
};
} // namespace

// Presents the three values to the generic array transfer as a container of fixed size. Writing
// covers exactly three values through ForEach, while reading calls Clear and then Insert for the
// stored ones.
template <> struct ContainerTransferTraits<ThreadGroupSizeRef>
{
    using Container = ThreadGroupSizeRef;
    using Element = uint32_t;
    static constexpr bool kIsResizable = false;
    static constexpr bool kIsContiguous = false;
    static size_t Size(const Container&) { return 3; }
    // Resets only the count. The values stay, which is how positions missing from the stored array
    // keep what they had.
    static void Clear(Container& c) { c.stored = 0; }
    static void Insert(Container& c, uint32_t&& value)
    {
        // For stored values 8, 8, 1, 5 the first three fill the array and the 5 is dropped, though
        // it is still consumed from the stream. Without this test it would be written past the
        // array.
        if (c.stored < 3)
            c.values[c.stored] = value;
        ++c.stored;
    }
    template <class F> static void ForEach(Container& c, F&& f)
    {
        for (int i = 0; i < 3; ++i)
            f(c.values[i]);
    }
};

namespace
{
// A named variable because a template argument needs the address of an object with static storage;
// a string literal can't be used there.
inline constexpr const char* kStaticVectorTypeName = "staticvector";
}
template <> struct SerializeTraits<ThreadGroupSizeRef> : ContainerSerializeTraits<ThreadGroupSizeRef, &kStaticVectorTypeName>
{
    // The field is not aligned after it.
    template <class TransferFunction> static void Transfer(ThreadGroupSizeRef& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kNoFieldMetaFlags);
    }
};

// The order of the transfers is the stored layout, so adding, removing or moving a field changes
// the binary format. The same holds for the other records below.
template <> struct SerializeTraits<ComputeShaderResource>
{
    static const char* GetTypeString(const void* = nullptr) { return "ComputeShaderResource"; }
    template <class TransferFunction> static void Transfer(ComputeShaderResource& data, TransferFunction& transfer)
    {
        TransferPropertyName(transfer, data.name, "name");
        TransferPropertyName(transfer, data.generatedName, "generatedName");
        transfer.Transfer(data.bindPoint, "bindPoint");
        transfer.Transfer(data.samplerBindPoint, "samplerBindPoint");
        transfer.Transfer(data.texDimension, "texDimension");
    }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMightContainPPtr = false;
    // Five fields of at least 4 bytes each: an empty name still stores its length.
    static constexpr size_t kMinimumBinarySize = 20;
};

template <> struct SerializeTraits<ComputeShaderBuiltinSampler>
{
    static const char* GetTypeString(const void* = nullptr) { return "ComputeShaderBuiltinSampler"; }
    template <class TransferFunction> static void Transfer(ComputeShaderBuiltinSampler& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.sampler, "sampler");
        transfer.Transfer(data.bindPoint, "bindPoint");
    }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMightContainPPtr = false;
    static constexpr size_t kMinimumBinarySize = 8;
};

template <> struct SerializeTraits<ComputeShaderParam>
{
    static const char* GetTypeString(const void* = nullptr) { return "ComputeShaderParam"; }
    template <class TransferFunction> static void Transfer(ComputeShaderParam& data, TransferFunction& transfer)
    {
        TransferPropertyName(transfer, data.name, "name");
        transfer.Transfer(data.type, "type");
        transfer.Transfer(data.offset, "offset");
        transfer.Transfer(data.arraySize, "arraySize");
        transfer.Transfer(data.rowCount, "rowCount");
        transfer.Transfer(data.colCount, "colCount");
    }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMightContainPPtr = false;
    // Six fields of 4 bytes at least, with the name counted as its length alone.
    static constexpr size_t kMinimumBinarySize = 24;
};

template <> struct SerializeTraits<ComputeShaderCB>
{
    static const char* GetTypeString(const void* = nullptr) { return "ComputeShaderCB"; }
    template <class TransferFunction> static void Transfer(ComputeShaderCB& data, TransferFunction& transfer)
    {
        TransferPropertyName(transfer, data.name, "name");
        transfer.Transfer(data.byteSize, "byteSize");
        transfer.Transfer(data.params, "params");
    }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMightContainPPtr = false;
    // Name length, byte size and the count of params: three words for a buffer with an empty name
    // and no members.
    static constexpr size_t kMinimumBinarySize = 12;
};

template <> struct SerializeTraits<ComputeShaderKernel>
{
    static const char* GetTypeString(const void* = nullptr) { return "ComputeShaderKernel"; }
    template <class TransferFunction> static void Transfer(ComputeShaderKernel& data, TransferFunction& transfer)
    {
        TransferPropertyName(transfer, data.name, "name");
        transfer.Transfer(data.cbs, "cbs");
        transfer.Transfer(data.textures, "textures");
        transfer.Transfer(data.builtinSamplers, "builtinSamplers");
        transfer.Transfer(data.inBuffers, "inBuffers");
        transfer.Transfer(data.outBuffers, "outBuffers");
        transfer.Transfer(data.code, "code", kHideInEditor);
        // The reference object is a temporary, but its pointer leads to data.threadGroupSize, so
        // nothing has to be copied back after a read.
        ThreadGroupSizeRef groupSize{data.threadGroupSize};
        transfer.Transfer(groupSize, "threadGroupSize");
    }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMightContainPPtr = false;
    // Eight fields of which each is at least a 4-byte length or count when empty.
    static constexpr size_t kMinimumBinarySize = 32;
};

template <class TransferFunction> void ComputeShaderVariant::Transfer(TransferFunction& transfer)
{
    TRANSFER(targetRenderer);
    TRANSFER(targetLevel);
    TRANSFER(kernels);
    // Cast to the plain array base so that the array's own transfer is chosen for it.
    transfer.Transfer(static_cast<dynamic_array<ComputeShaderCB>&>(constantBuffers), "constantBuffers");
    TRANSFER(resourcesResolved);
    // Pads after the flag so that whatever is stored next starts on an aligned offset.
    transfer.Align();
}

// The template's body is only in this source file, so each transfer type used elsewhere has to be
// instantiated here.
template void ComputeShaderVariant::Transfer(TypeTreeBuilder&);
template void ComputeShaderVariant::Transfer(StreamBinaryWriter&);
template void ComputeShaderVariant::Transfer(StreamBinaryReader&);
template void ComputeShaderVariant::Transfer(SafeReader&);

template <class TransferFunction> void ComputeShader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The variants hold names, numbers and code but no object references, so a pass that only
    // remaps references has nothing to visit in them.
    if constexpr (!TransferFunction::kIsRemappingPPtrs)
        transfer.Transfer(m_Variants, "variants");
}

namespace
{
bool IsOpenGLRenderer(int32_t renderer)
{
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore;
}

int32_t RunningRenderer()
{
    // Without a device the result is 0, so callers get a value to search with instead of a
    // failure.
    return HasGfxDevice() ? static_cast<int32_t>(GetGfxDevice().GetRenderer()) : 0;
}

// Levels 1 to 4 and 5 to 12 are the two OpenGL level groups.
bool InSameLevelGroup(int32_t a, int32_t b)
{
    // A level outside both ranges gets -1 and matches nothing, not even itself. So 5 and 7 belong
    // together, 4 and 5 do not, and two levels of 0 do not either.
    const auto group = [](int32_t level) { return level >= 1 && level <= 4 ? 0 : (level >= 5 && level <= 12 ? 1 : -1); };
    return group(a) >= 0 && group(a) == group(b);
}

// T is deduced from both the array and the value, so the two must have exactly the same type; that
// is why enum values are cast at the calls.
template <class T, size_t N> void Fill(T (&array)[N], T value)
{
    std::fill(std::begin(array), std::end(array), value);
}

constexpr int32_t kMaxConstantBufferBytes = 65536;

bool ComputeShadersSupported()
{
    return (GetGraphicsCaps().shaderCaps & kShaderCapsComputeShaders) != 0;
}

const char* PropertyText(int32_t name)
{
    FastPropertyName property;
    property.index = name;
    return property.GetName();
}

// The first resource of the name among the first count, or -1.
int FindResource(const dynamic_array<ComputeShaderResource>& list, int count, int32_t name)
{
    for (int j = 0; j < count; ++j)
        if (list[j].name == name)
            return j;
    return -1;
}

uint64_t PackAuxBinding(const ComputeShaderResource& resource)
{
    // The first value takes the low 32 bits and the second the high 32. The cast to uint32_t comes
    // first so that a negative value isn't sign-extended over the other half: -1 and 2 give
    // 0x00000002FFFFFFFF.
    return static_cast<uint64_t>(static_cast<uint32_t>(resource.auxBinding[0])) |
           (static_cast<uint64_t>(static_cast<uint32_t>(resource.auxBinding[1])) << 32);
}
} // namespace

// Gives the slots a state that means "nothing bound". ValidateKernelResources relies on the zero
// or invalid ids to find resources that were never set, and a constant buffer's bind point of -1
// means that the kernel doesn't use that buffer.
ComputeKernelState::ComputeKernelState()
{
    Fill(cbBindPoints, -1);
    Fill(textureIds, TextureID());
    Fill(textureDimensions, static_cast<int32_t>(kTexDim2D));
    Fill(inBufferIds, ComputeBufferID());
    Fill(uavBufferIds, ComputeBufferID());
    Fill(uavTextureIds, TextureID());
    Fill(uavTextureDimensions, static_cast<int32_t>(kTexDim2D));
}

ComputeShader::ComputeShader(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode)
{
}

// Frees only CPU memory. The device programs and constant buffers are released by
// PrepareForDestruction, which has to run before this.
ComputeShader::~ComputeShader()
{
    FreeKernelData();
}

void ComputeShader::PrepareForDestruction()
{
    DestroyKernels();
}

void ComputeShader::AwakeAfterLoad(AwakeFromLoadMode)
{
    // The order matters: DestroyKernels needs the states, counts and handles that FreeKernelData
    // then clears, and CreateKernels overwrites the pointers without freeing them. A reload
    // therefore starts from nothing, and values set by callers are lost.
    DestroyKernels();
    FreeKernelData();
    CreateKernels();
}

// Finds the variant for a renderer; OpenGL also compares the level, other renderers ignore it.
// Only a request for kRendererCurrent may settle for a lower level, the highest one in the same
// group. With context level 7 and variants for 4, 5 and 6 it picks 6. A miss appends an empty
// variant, so the call doesn't fail, but it may reallocate m_Variants and leave references from
// earlier calls dangling.
ComputeShaderVariant& ComputeShader::GetCompatibleVariant(int32_t renderer, int32_t level)
{
    bool fallback = false;
    if (renderer == kRendererCurrent)
    {
        renderer = RunningRenderer();
        if (IsOpenGLRenderer(renderer))
        {
            level = GetGraphicsCaps().gles.contextLevel;
            fallback = true;
        }
    }
    if (IsOpenGLRenderer(renderer))
    {
        int candidate = -1;
        for (size_t i = 0; i < m_Variants.size(); ++i)
        {
            const ComputeShaderVariant& variant = m_Variants[i];
            if (variant.targetRenderer != renderer)
                continue;
            // An exact level ends the search at once, even if a lower candidate was found before
            // it.
            if (variant.targetLevel == level)
                return m_Variants[i];
            if (fallback && variant.targetLevel < level && InSameLevelGroup(variant.targetLevel, level) &&
                (candidate < 0 || variant.targetLevel > m_Variants[candidate].targetLevel))
                candidate = static_cast<int>(i);
        }
        if (candidate >= 0)
            return m_Variants[candidate];
    }
    else
    {
        for (ComputeShaderVariant& variant : m_Variants)
            if (variant.targetRenderer == renderer)
                return variant;
    }
    // The new variant has no kernels, so FindKernel on it reports an error and CreateKernels
    // creates no programs from it.
    ComputeShaderVariant& added = m_Variants.emplace_back();
    added.targetRenderer = renderer;
    added.targetLevel = level;
    return added;
}

// Builds the device objects and the CPU tables of the current variant. Kernel i of the variant,
// m_KernelStates[i] and m_PendingKernelResources[i] belong together, and the Set methods and the
// dispatch depend on that. Without a device it leaves the shader with no kernels.
void ComputeShader::CreateKernels()
{
    if (!HasGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    ComputeShaderVariant& v = GetCurrentVariant();
    // On OpenGL the stored list is emptied, so the resolve calls below start with no constant
    // buffers.
    if (IsOpenGLRenderer(static_cast<int32_t>(device.GetRenderer())))
        v.constantBuffers.clear_dealloc();
    m_KernelCount = static_cast<int32_t>(v.kernels.size());
    m_KernelStates = m_KernelCount > 0 ? new ComputeKernelState[m_KernelCount] : nullptr;
    m_PendingKernelResources.clear();
    for (int32_t i = 0; i < m_KernelCount; ++i)
    {
        ComputeShaderKernel& kernel = v.kernels[i];
        ComputeKernelState& state = m_KernelStates[i];
        const core::string debugName = Format("%s.%s", ShaderName(), PropertyText(kernel.name));
        state.program = device.CreateComputeProgram(kernel.code.data(), kernel.code.size(), debugName.c_str());
        // Must come before the counts and tables below: it is given the kernel and the shared
        // buffer list to work on, and they are read afterwards.
        device.ResolveComputeProgramResources(state.program, &kernel, &v.constantBuffers, &state.uniforms, v.resourcesResolved);

        // Limits a list to the size of its fixed table in ComputeKernelState and reports the
        // excess. The size is first brought into int range so that the cast can't overflow.
        // Entries past the maximum are then ignored, because later loops use the returned count
        // and not the list's size.
        const auto capped = [&](size_t size, int maximum, const char* what) {
            const int count = static_cast<int>(std::min<size_t>(size, static_cast<size_t>(std::numeric_limits<int>::max())));
            if (count <= maximum)
                return count;
            ErrorStringObject(Format("There are more %s (%d) than the maximum supported (%d) in ComputeShader '%s' kernel '%s'.", what, count, maximum,
                                     ShaderName(), PropertyText(kernel.name))
                                  .c_str(),
                              GetInstanceID());
            return maximum;
        };
        state.cbCount = capped(kernel.cbs.size(), ComputeKernelState::kMaxConstantBuffers, "constant buffers");
        state.textureCount = capped(kernel.textures.size(), ComputeKernelState::kMaxTextures, "textures");
        state.builtinSamplerCount = capped(kernel.builtinSamplers.size(), ComputeKernelState::kMaxBuiltinSamplers, "texture samplers");
        state.inBufferCount = capped(kernel.inBuffers.size(), ComputeKernelState::kMaxInBuffers, "buffers");
        state.uavCount = capped(kernel.outBuffers.size(), ComputeKernelState::kMaxUAVs, "uavs");

        for (int c = 0; c < state.cbCount; ++c)
        {
            // The table is indexed by the buffer's place in the shader's list, not in the
            // kernel's. If the shader has A and B and the kernel uses only B at bind point 2, then
            // cbBindPoints[1] becomes 2 and cbBindPoints[0] stays -1.
            const int limit = std::min(static_cast<int>(v.constantBuffers.size()), ComputeKernelState::kMaxConstantBuffers);
            for (int k = 0; k < limit; ++k)
                if (v.constantBuffers[k].name == kernel.cbs[c].name)
                {
                    state.cbBindPoints[k] = kernel.cbs[c].bindPoint;
                    break;
                }
        }
        // Collects the names that the caller has yet to set for this kernel. The Set methods take
        // names out, and PrepareDispatch looks up the remaining ones in the property sheet.
        PendingMap pending;
        for (int j = 0; j < state.textureCount; ++j)
        {
            state.textureBindPoints[j] = kernel.textures[j].bindPoint;
            state.textureSamplerBindPoints[j] = kernel.textures[j].samplerBindPoint;
            pending.emplace(kernel.textures[j].name, Pending{kShaderPropTexture, 1});
        }
        for (int j = 0; j < state.builtinSamplerCount; ++j)
        {
            state.builtinSamplers[j] = kernel.builtinSamplers[j].sampler;
            state.builtinSamplerBindPoints[j] = kernel.builtinSamplers[j].bindPoint;
        }
        for (int j = 0; j < state.inBufferCount; ++j)
        {
            state.inBufferBindPoints[j] = kernel.inBuffers[j].bindPoint;
            state.inBufferAuxBindings[j] = PackAuxBinding(kernel.inBuffers[j]);
            pending.emplace(kernel.inBuffers[j].name, Pending{kShaderPropBuffer, 1});
        }
        for (int j = 0; j < state.uavCount; ++j)
        {
            // The texture bit shares the word with the bind point. It starts cleared, so an output
            // counts as a buffer until SetTextureParam sets the bit; SetBufferParam clears it
            // again.
            state.uavBindPoints[j] = static_cast<uint32_t>(kernel.outBuffers[j].bindPoint) & ~ComputeKernelState::kUAVTextureBit;
            state.uavAuxBindings[j] = PackAuxBinding(kernel.outBuffers[j]);
            pending.emplace(kernel.outBuffers[j].name, Pending{kShaderPropBuffer, 1});
        }
        m_PendingKernelResources.push_back(std::move(pending));
    }

    // One block for all constant buffers; beyond the capacity none is kept.
    m_CBCount = std::min(static_cast<int>(v.constantBuffers.size()), ComputeKernelState::kMaxConstantBuffers);
    // Each buffer starts where the previous one ends: sizes of 64 and 256 give offsets 0 and 64
    // and a total of 320. All start dirty, so the first dispatch that uses a buffer uploads it.
    // The mask is 32 bits wide, so kMaxConstantBuffers must not exceed 32.
    m_CBDataSize = 0;
    m_CBDirtyMask = 0;
    for (int i = 0; i < m_CBCount; ++i)
    {
        // A stored size beyond what any device binds as one constant buffer
        // is refused rather than allocated.
        int32_t size = std::max(v.constantBuffers[i].byteSize, 0);
        if (size > kMaxConstantBufferBytes)
        {
            ErrorStringObject(Format("Constant buffer '%s' of ComputeShader '%s' is %d bytes, above the supported %d; it gets no storage.",
                                     PropertyText(v.constantBuffers[i].name), ShaderName(), size, kMaxConstantBufferBytes)
                                  .c_str(),
                              GetInstanceID());
            // The buffer keeps its index with a size of zero, so masks, handles and bind points
            // stay in step. SetValueParam finds no room in it and writes nothing.
            size = 0;
        }
        m_CBSizes[i] = static_cast<uint32_t>(size);
        m_CBOffsets[i] = m_CBDataSize;
        m_CBDataSize += size;
        m_CBDirtyMask |= 1u << i;
    }
    if (m_CBDataSize > 0)
    {
        m_CBData = new uint8_t[m_CBDataSize];
        // Members that neither the caller nor a dispatch ever fills read as zero.
        std::memset(m_CBData, 0, static_cast<size_t>(m_CBDataSize));
    }
    device.CreateComputeConstantBuffers(m_CBCount, m_CBSizes, m_CBHandles);
    for (int i = 0; i < m_CBCount; ++i)
        for (const ComputeShaderParam& param : v.constantBuffers[i].params)
        {
            // One column means a float, one row with several columns a vector, and the rest a
            // matrix. A member of 1 row and 4 columns is a vector, one of 4 by 4 a matrix. The
            // kind selects the sheet lookup and the byte count in PrepareDispatch; an array size
            // of 0 counts as one element.
            const int32_t kind = param.colCount == 1 ? kShaderPropFloat : (param.rowCount == 1 ? kShaderPropVector : kShaderPropMatrix);
            m_PendingValueParams.emplace(param.name, Pending{kind, std::max(param.arraySize, 1)});
        }
}

// Releases the device objects but leaves the pointers, counts and handles as they were;
// FreeKernelData resets those. Without a device there is nothing left to release.
void ComputeShader::DestroyKernels()
{
    if (!HasGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    for (int32_t i = 0; i < m_KernelCount; ++i)
    {
        device.DestroyComputeProgram(m_KernelStates[i].program);
        // The uniform list is emptied here, ahead of the delete[] of the states in FreeKernelData.
        m_KernelStates[i].uniforms.clear_dealloc();
    }
    device.DestroyComputeConstantBuffers(m_CBCount, m_CBHandles);
}

// Resets the CPU side so that the shader has no kernels and the Set methods reject every index. It
// must follow DestroyKernels, since the program pointers are lost with the states.
void ComputeShader::FreeKernelData()
{
    delete[] m_KernelStates;
    m_KernelStates = nullptr;
    m_KernelCount = 0;
    delete[] m_CBData;
    m_CBData = nullptr;
    m_CBDataSize = 0;
    m_CBDirtyMask = 0;
    m_CBCount = 0;
    m_PendingValueParams.clear();
    m_PendingKernelResources.clear();
}

int32_t ComputeShader::FindKernel(int32_t name)
{
    const ComputeShaderVariant& v = GetCurrentVariant();
    // The position in the variant is the index that the Set methods and the dispatch expect.
    for (size_t i = 0; i < v.kernels.size(); ++i)
        if (v.kernels[i].name == name)
            return static_cast<int32_t>(i);
    ErrorStringObject(Format("Kernel '%s' not found", PropertyText(name)).c_str(), GetInstanceID());
    return -1;
}

// Stores a value in the CPU copy of the first constant buffer member with that name; the upload
// waits for a dispatch. If no buffer has the name, the bytes go at once to each kernel's matching
// uniform. An unknown name is accepted silently, and the result is true in all cases.
bool ComputeShader::SetValueParam(int32_t name, int32_t byteCount, const void* bytes, bool fromProperties)
{
    // A value from the caller takes the name off the pending list, so later dispatches no longer
    // overwrite it. This happens before the check for empty input, so even an empty value claims
    // the name.
    if (!fromProperties)
        m_PendingValueParams.erase(name);
    if (bytes == nullptr || byteCount <= 0)
        return true;
    const ComputeShaderVariant& v = GetCurrentVariant();
    // The smaller of both counts, since sizes and offsets exist only for the first m_CBCount
    // buffers.
    const int cbCount = std::min(static_cast<int>(v.constantBuffers.size()), m_CBCount);
    for (int i = 0; i < cbCount; ++i)
        for (const ComputeShaderParam& m : v.constantBuffers[i].params)
        {
            if (m.name != name)
                continue;
            const void* source = bytes;
            int32_t converted = 0;
            int32_t sourceSize = byteCount;
            // The built-ins and the sheet supply floats, while members of types 1, 4 and 5 take an
            // integer. A caller's own bytes are copied as they are.
            if (fromProperties && (m.type == 1 || m.type == 4 || m.type == 5) && byteCount >= 4)
            {
                float value;
                std::memcpy(&value, bytes, 4);
                // Only the first value is converted; nothing past it is read.
                if (m.type == 5)
                {
                    // Going through 64 bits keeps values above the signed 32-bit range:
                    // 3000000000.0 fits the unsigned result but not an int32_t. It also makes -1.0
                    // wrap to 0xFFFFFFFF.
                    const uint32_t u = static_cast<uint32_t>(static_cast<int64_t>(value));
                    std::memcpy(&converted, &u, 4);
                }
                else
                    converted = static_cast<int32_t>(value);
                source = &converted;
                sourceSize = 4;
            }
            int64_t memberSize;
            // A matrix takes 16 bytes per column and array element, an array 16 per element, and a
            // single value 4 per column. So a 4 by 4 matrix has 64 bytes, an array of three
            // vectors 48 and a single value of three columns 12. The products are 64-bit so that
            // large stored counts can't overflow.
            if (m.rowCount > 1)
                memberSize = static_cast<int64_t>(m.colCount) * 16 * (m.arraySize >= 1 ? m.arraySize : 1);
            else if (m.arraySize >= 1)
                memberSize = static_cast<int64_t>(m.arraySize) * 16;
            else
                memberSize = static_cast<int64_t>(m.colCount) * 4;
            // A member that reaches past its buffer is cut at the buffer's end.
            const int64_t room = static_cast<int64_t>(m_CBSizes[i]) - m.offset;
            const int64_t n = std::min({memberSize, static_cast<int64_t>(sourceSize), room});
            // A negative offset would make the room larger than the buffer, so it needs its own
            // test; the other one covers a member that starts at or past the end.
            if (m.offset < 0 || n <= 0)
                return true;
            uint8_t* destination = m_CBData + m_CBOffsets[i] + m.offset;
            // A dirty buffer is uploaded anyway, so comparing would gain nothing. A clean one is
            // compared first, and setting an equal value again causes no new upload.
            if ((m_CBDirtyMask & (1u << i)) != 0)
                std::memcpy(destination, source, static_cast<size_t>(n));
            else if (std::memcmp(destination, source, static_cast<size_t>(n)) != 0)
            {
                m_CBDirtyMask |= 1u << i;
                std::memcpy(destination, source, static_cast<size_t>(n));
            }
            return true;
        }
    if (!HasGfxDevice())
        return true;
    // Uniforms have no CPU copy here: each kernel that declares the name gets the bytes directly,
    // without the float conversion above.
    for (int32_t k = 0; k < m_KernelCount; ++k)
        for (const ComputeShaderUniform& uniform : m_KernelStates[k].uniforms)
            if (uniform.name == name)
                GetGfxDevice().SetComputeUniform(m_KernelStates[k].program, &uniform, static_cast<uint32_t>(byteCount), bytes);
    return true;
}

// Binds a texture by name to one kernel, both where it is sampled and where it is written. False
// means a bad kernel index or a texture that can't be written; a name the kernel doesn't use still
// gives true.
bool ComputeShader::SetTextureParam(uint32_t kernel, int32_t name, TextureID texture, int32_t dimension, uint8_t mipLevel, bool fromProperties,
                                    bool withoutRandomWrite)
{
    if (kernel >= static_cast<uint32_t>(m_KernelCount))
        return false;
    if (!fromProperties)
        m_PendingKernelResources[kernel].erase(name);
    // A memoryless texture has no contents to read or write.
    const ComputeShaderTextureServices& textures = GetComputeShaderTextureServices();
    if (texture.m_ID != 0 && textures.isMemorylessTexture != nullptr && textures.isMemorylessTexture(texture))
        return true;
    const ComputeShaderKernel& k = GetCurrentVariant().kernels[kernel];
    ComputeKernelState& state = m_KernelStates[kernel];
    // Each slot with the name is set, as a kernel may list one texture more than once. An id of 0
    // is stored too and is reported as not set at dispatch.
    for (int j = 0; j < state.textureCount; ++j)
        if (k.textures[j].name == name)
        {
            state.textureIds[j] = texture;
            state.textureDimensions[j] = dimension;
        }
    const int uav = FindResource(k.outBuffers, state.uavCount, name);
    // A texture that the kernel only reads is finished here.
    if (uav < 0)
        return true;
    if (withoutRandomWrite)
    {
        ErrorString(
            Format("Attempting to bind Texture ID %d as UAV, the texture wasn't created with the UAV usage flag set!", static_cast<int>(texture.m_ID))
                .c_str());
        return false;
    }
    state.uavTextureIds[uav] = texture;
    // Tells ValidateKernelResources and the device that this output is now a texture; the buffer
    // id in the same slot stays but is no longer looked at by the check.
    state.uavBindPoints[uav] |= ComputeKernelState::kUAVTextureBit;
    state.uavTextureDimensions[uav] = dimension;
    state.uavMipLevels[uav] = mipLevel;
    return true;
}

bool ComputeShader::SetBufferParam(uint32_t kernel, int32_t name, ComputeBufferID buffer, bool fromProperties)
{
    // The index is unsigned, so a negative one converted by a caller is very large and is refused
    // here too.
    if (kernel >= static_cast<uint32_t>(m_KernelCount))
    {
        ErrorStringObject(Format("Kernel index (%i) out of range", static_cast<int>(kernel)).c_str(), GetInstanceID());
        return false;
    }
    if (!fromProperties)
        m_PendingKernelResources[kernel].erase(name);
    const ComputeShaderKernel& k = GetCurrentVariant().kernels[kernel];
    ComputeKernelState& state = m_KernelStates[kernel];
    // The name may be an input, an output or both, so the two lists are searched independently.
    const int in = FindResource(k.inBuffers, state.inBufferCount, name);
    if (in >= 0)
        state.inBufferIds[in] = buffer;
    const int uav = FindResource(k.outBuffers, state.uavCount, name);
    if (uav >= 0)
    {
        state.uavBufferIds[uav] = buffer;
        state.uavBindPoints[uav] &= ~ComputeKernelState::kUAVTextureBit;
    }
    return true;
}

// Readies the device for one kernel: it selects the program, fills in unset values and resources,
// checks them, and then uploads constants and bindings. The fill must precede the check, or a
// texture found only in the sheet would be reported as missing. False means an error was reported
// and nothing may be dispatched.
bool ComputeShader::PrepareDispatch(uint32_t kernel, ShaderPassContext* passContext)
{
    if (!ComputeShadersSupported() || !HasGfxDevice())
    {
        ErrorStringObject("Platform does not support compute shaders", GetInstanceID());
        return false;
    }
    if (kernel >= static_cast<uint32_t>(m_KernelCount))
    {
        ErrorStringObject(Format("Kernel index (%i) out of range", static_cast<int>(kernel)).c_str(), GetInstanceID());
        return false;
    }
    ComputeKernelState& state = m_KernelStates[kernel];
    if (state.program == nullptr)
    {
        ErrorStringObject(Format("Kernel at index (%i) is invalid", static_cast<int>(kernel)).c_str(), GetInstanceID());
        return false;
    }
    GfxDevice& device = GetGfxDevice();
    device.SetComputeProgram(state.program);
    // A dispatch without its own context takes the global properties; if there is none either,
    // only the built-ins can fill values.
    if (passContext == nullptr)
        passContext = GetGlobalShaderPassContext();
    const ShaderPropertySheet* sheet = passContext != nullptr ? &passContext->properties : nullptr;

    // Values the caller has not set, from the device's built-ins or the sheet.
    // SetValueParam never removes entries when called from here.
    const BuiltinShaderValues& builtins = device.GetBuiltinShaderValues();
    // Entries stay pending after they are filled, so each dispatch reads them afresh and follows
    // changes in the sheet.
    for (const auto& [id, entry] : m_PendingValueParams)
    {
        FastPropertyName name;
        name.index = id;
        const uint8_t* source = nullptr;
        int32_t elements = 0;
        int32_t kind = entry.kind;
        if (name.IsBuiltin())
        {
            const int32_t index = name.GetBuiltinIndex();
            if (name.GetBuiltinTag() == FastPropertyName::kBuiltinVectorTag && index < kBuiltinShaderVectorCount)
            {
                source = reinterpret_cast<const uint8_t*>(&builtins.vectors[index]);
                // The element count is cut at the end of the built-in table, so an array that
                // starts near the end isn't read past it.
                elements = std::min(GetBuiltinVectorArraySize(index), kBuiltinShaderVectorCount - index);
            }
            else if (name.GetBuiltinTag() == FastPropertyName::kBuiltinMatrixTag && index < kBuiltinShaderMatrixCount)
            {
                source = reinterpret_cast<const uint8_t*>(&builtins.matrices[index]);
                elements = std::min(GetBuiltinMatrixArraySize(index), kBuiltinShaderMatrixCount - index);
            }
        }
        else if (sheet != nullptr)
        {
            const int32_t position = sheet->FindPropertyIndex(name, static_cast<ShaderPropertyKind>(kind));
            if (position >= 0)
            {
                source = sheet->GetData() + sheet->GetDataOffset(position);
                elements = std::max(sheet->GetArraySize(position), 1);
            }
            else if (kind == kShaderPropVector && sheet->GetPropertyCount() > 0)
            {
                // A vector array may be fed from a matrix of the same name. With four vectors and
                // one matrix, k below becomes 1 and 64 bytes are passed, which fill all four
                // 16-byte vectors. SetValueParam cuts the excess if the member is smaller.
                const int32_t matrix = sheet->FindPropertyIndex(name, kShaderPropMatrix);
                if (matrix >= 0)
                {
                    source = sheet->GetData() + sheet->GetDataOffset(matrix);
                    elements = std::max(sheet->GetArraySize(matrix), 1);
                    kind = kShaderPropMatrix;
                }
            }
        }
        // With no source the member keeps its current bytes: zero at first, or the value from an
        // earlier dispatch.
        if (source == nullptr || elements <= 0)
            continue;
        // Neither side may be overrun: 8 declared and 3 supplied elements give 3, and the last
        // five keep their earlier values.
        const int32_t k = std::min(entry.count, elements);
        if (kind == kShaderPropVector)
            SetValueParam(id, k * 16, source, true);
        else if (kind == kShaderPropMatrix)
            SetValueParam(id, k * 64, source, true);
        else if (k == 1)
            SetValueParam(id, 4, source, true);
        else
        {
            // A float array: each value in the first 4 bytes of a 16-byte slot.
            dynamic_array<uint8_t> slots(static_cast<size_t>(k) * 16, kMemTempAlloc);
            // The 12 unused bytes of each slot must be defined, since SetValueParam compares whole
            // slots; random bytes there would make an unchanged array look changed and dirty its
            // buffer.
            std::memset(slots.data(), 0, slots.size());
            for (int32_t e = 0; e < k; ++e)
                std::memcpy(slots.data() + e * 16, source + e * 4, 4);
            SetValueParam(id, k * 16, slots.data(), true);
        }
    }
    // Textures and buffers the caller has not set, from the sheet only.
    if (sheet != nullptr)
    {
        // The calls below pass true for fromProperties, which keeps them from erasing entries of
        // the map that this loop is walking.
        for (const auto& [id, entry] : m_PendingKernelResources[kernel])
        {
            FastPropertyName name;
            name.index = id;
            if (entry.kind == kShaderPropBuffer)
            {
                const int32_t offset = sheet->FindBufferProperty(name);
                if (offset >= 0)
                    SetBufferParam(kernel, id, ComputeBufferID(static_cast<uint32_t>(*sheet->GetValueAtOffset<int32_t>(offset))), true);
            }
            else if (entry.kind == kShaderPropTexture)
            {
                const int32_t offset = sheet->FindTextureProperty(name);
                if (offset >= 0)
                {
                    const TextureBindingRecord& record = sheet->GetTextureRecordAtOffset(offset);
                    SetTextureParam(kernel, id, TextureID(static_cast<uint32_t>(record.textureID)), record.dimension, 0, true, false);
                }
            }
        }
    }
    // Stops before the upload, so the dirty bits stay set and the next successful dispatch still
    // sends the constants.
    if (!ValidateKernelResources(kernel))
        return false;

    int32_t bindPoints[ComputeKernelState::kMaxConstantBuffers];
    // The device gets a copy, so the kernel's own table stays as CreateKernels built it.
    std::copy(std::begin(state.cbBindPoints), std::end(state.cbBindPoints), bindPoints);
    // The offsets are running sums that are never negative, so reading them as unsigned gives the
    // same numbers. The mask is only passed here; it is cleared after the dispatch.
    device.UpdateComputeConstantBuffers(m_CBCount, m_CBHandles, m_CBDirtyMask, static_cast<uint64_t>(m_CBDataSize), m_CBData, m_CBSizes,
                                        reinterpret_cast<const uint32_t*>(m_CBOffsets), bindPoints);
    // The description only points into the kernel's state and copies none of the tables, so the
    // state must outlive the call. Slots past each count are unused.
    ComputeResourceBindings bindings = {};
    bindings.textureCount = state.textureCount;
    bindings.textureIDs = state.textureIds;
    bindings.textureSecondary = state.textureDimensions;
    bindings.textureBindings = state.textureBindPoints;
    bindings.textureSamplers = state.textureSamplerBindPoints;
    bindings.samplerCount = state.builtinSamplerCount;
    bindings.samplerStates = state.builtinSamplers;
    bindings.samplerBindings = state.builtinSamplerBindPoints;
    bindings.bufferCount = state.inBufferCount;
    bindings.bufferIDs = state.inBufferIds;
    bindings.bufferBindings = state.inBufferBindPoints;
    bindings.bufferCounterData = state.inBufferAuxBindings;
    bindings.randomWriteCount = state.uavCount;
    bindings.randomWriteBufferIDs = state.uavBufferIds;
    bindings.randomWriteTextureIDs = state.uavTextureIds;
    bindings.randomWriteSecondary = state.uavTextureDimensions;
    bindings.randomWriteMipLevels = state.uavMipLevels;
    bindings.randomWriteBindings = state.uavBindPoints;
    bindings.randomWriteCounterData = state.uavAuxBindings;
    device.UpdateComputeResources(bindings);
    return true;
}

// Stops at the first resource that is missing or has the wrong dimension, logs it and returns
// false. Inputs are checked first, then outputs, each as a texture or a buffer according to its
// texture bit. It reads the tables and changes nothing.
bool ComputeShader::ValidateKernelResources(uint32_t kernel)
{
    const ComputeShaderKernel& k = GetCurrentVariant().kernels[kernel];
    const ComputeKernelState& state = m_KernelStates[kernel];
    // The helpers return false so that a check can log and leave in one statement.
    const auto notSet = [&](int32_t name) {
        LogMessageOnce(Format("Compute shader (%s): Property (%s) at kernel index (%i) is not set", ShaderName(), PropertyText(name),
                              static_cast<int>(kernel))
                           .c_str(),
                       kLogModeScriptingError, GetInstanceID());
        return false;
    };
    const auto mismatch = [&](const char* what, int32_t name, int32_t expected, int32_t got) {
        LogMessageOnce(Format("Compute shader (%s): Property (%s) at kernel index (%i) has mismatching %s dimension (expected %d, got %d)",
                              ShaderName(), PropertyText(name), static_cast<int>(kernel), what, expected, got)
                           .c_str(),
                       kLogModeScriptingError, 0);
        return false;
    };
    for (int j = 0; j < state.textureCount; ++j)
    {
        if (state.textureIds[j].m_ID == 0)
            return notSet(k.textures[j].name);
        // A declared dimension of -1 accepts every texture. Otherwise it must equal the dimension
        // given with the binding.
        if (k.textures[j].texDimension != -1 && k.textures[j].texDimension != state.textureDimensions[j])
            return mismatch("texture", k.textures[j].name, k.textures[j].texDimension, state.textureDimensions[j]);
    }
    for (int j = 0; j < state.inBufferCount; ++j)
        if (!state.inBufferIds[j].IsValid())
            return notSet(k.inBuffers[j].name);
    for (int j = 0; j < state.uavCount; ++j)
    {
        const bool texture = (state.uavBindPoints[j] & ComputeKernelState::kUAVTextureBit) != 0;
        if (texture)
        {
            if (state.uavTextureIds[j].m_ID == 0)
                return notSet(k.outBuffers[j].name);
            if (k.outBuffers[j].texDimension != -1 && k.outBuffers[j].texDimension != state.uavTextureDimensions[j])
                return mismatch("output texture", k.outBuffers[j].name, k.outBuffers[j].texDimension, state.uavTextureDimensions[j]);
        }
        // An output buffer with "_counterBuf" in its name may stay unset; other output buffers
        // must be bound.
        if (!state.uavBufferIds[j].IsValid() && !texture && std::strstr(PropertyText(k.outBuffers[j].name), "_counterBuf") == nullptr)
            return notSet(k.outBuffers[j].name);
    }
    return true;
}

// Runs a kernel with the given number of thread groups on each axis. The counts are tested after
// PrepareDispatch, so binding errors are reported first; a count below 1 leaves the constant
// buffers marked dirty.
bool ComputeShader::DispatchComputeShader(uint32_t kernel, int32_t x, int32_t y, int32_t z, ShaderPassContext* passContext)
{
    if (!PrepareDispatch(kernel, passContext))
        return false;
    if (x < 1 || y < 1 || z < 1)
    {
        ErrorStringObject("Thread group size must be above zero", GetInstanceID());
        return false;
    }
    GetGfxDevice().DispatchComputeProgram(m_KernelStates[kernel].program, static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                                          static_cast<uint32_t>(z));
    MarkKernelConstantBuffersClean(kernel);
    return true;
}

// The group counts come from argumentBuffer at the given byte offset, so they are unknown here and
// can't be tested as in the direct form.
bool ComputeShader::DispatchComputeShaderIndirect(uint32_t kernel, ComputeBufferID argumentBuffer, uint32_t argumentByteOffset,
                                                  ShaderPassContext* passContext)
{
    if (!PrepareDispatch(kernel, passContext))
        return false;
    GetGfxDevice().DispatchComputeProgramIndirect(m_KernelStates[kernel].program, argumentBuffer, argumentByteOffset);
    MarkKernelConstantBuffersClean(kernel);
    return true;
}

// Clears the dirty bit only for buffers that this kernel binds; the others wait for a kernel that
// uses them. With mask 0b111 and bind points for buffers 0 and 2, the mask becomes 0b010. It has
// to follow the upload, or changed values would be skipped.
void ComputeShader::MarkKernelConstantBuffersClean(uint32_t kernel)
{
    for (int i = 0; i < m_CBCount; ++i)
        if (m_KernelStates[kernel].cbBindPoints[i] >= 0)
            m_CBDirtyMask &= ~(1u << i);
}
