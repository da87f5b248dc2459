/*
 * Translates the reflection of a linked GLSL compute program into the resource lists of a compute
 * kernel. A full pass empties the kernel's lists and appends what the program has, while an update
 * pass matches textures, buffers and images by name id and adds none of them. Constant buffers
 * differ: the kernel's bindings are rebuilt in both modes, and the descriptions go to a list that
 * is added to but not cleared here, so several kernels can share it. Buffer counters are carried
 * as a binding point and a byte offset, either in a kernel entry or packed into one 64-bit word.
 */
#include "Runtime/GfxDevice/opengles/Programs/GlslComputeResources.h"

#include <algorithm>

#include "Runtime/GfxDevice/ComputeKernelResources.h"
#include "Runtime/GfxDevice/opengles/Programs/GlslReflection.h"

namespace
{
// The result points into the list, so it must not be kept across an append or an erase. Null means
// the name is absent.
ComputeShaderResource* FindKernelResource(dynamic_array<ComputeShaderResource>& list, int32_t name)
{
    for (ComputeShaderResource& resource : list)
        if (resource.name == name)
            return &resource;
    return nullptr;
}

ComputeShaderResource MakeKernelResource(int32_t name, int32_t bindPoint)
{
    ComputeShaderResource resource;
    resource.name = name;
    resource.bindPoint = bindPoint;
    return resource;
}

// The constant buffer of the name in the shared list, appended when new;
// a new one gets its members from the reflected buffer.
void AddKernelConstantBuffer(ComputeShaderConstantBuffers& buffers, const GpuProgramParameters::ConstantBuffer& reflected)
{
    ComputeShaderCB* found = nullptr;
    for (ComputeShaderCB& buffer : buffers)
        if (buffer.name == reflected.nameID)
            found = &buffer;
    if (found == nullptr)
    {
        buffers.emplace_back();
        found = &buffers.back();
        found->name = reflected.nameID;
        // The size is set just for a new entry; a buffer already in the list keeps the size it was
        // first given.
        found->byteSize = reflected.size;
    }
    // Members go into an empty list only, so a second kernel that uses the same buffer does not
    // append them again. An entry found without members is filled here as well.
    if (!found->params.empty())
        return;
    for (const GpuProgramParameters::ValueParameter& value : reflected.values)
    {
        ComputeShaderParam param;
        param.name = value.nameID;
        param.type = value.type;
        // For a value inside a block the index is its offset in the buffer, whereas for a loose
        // uniform below it is the location.
        param.offset = value.index;
        param.arraySize = value.arraySize;
        param.rowCount = value.rowCount;
        param.colCount = value.columnCount;
        found->params.push_back(param);
    }
}
} // namespace

void ResolveGlslComputeResources(GLApi& api, GLuint program, ComputeShaderKernel* kernel, ComputeShaderConstantBuffers* constantBuffers,
                                 ComputeShaderUniforms* uniforms, bool updateOnly)
{
    if (kernel == nullptr || program == 0)
        return;
    if (!updateOnly)
    {
        kernel->textures.clear();
        kernel->inBuffers.clear();
        kernel->outBuffers.clear();
    }
    // Cleared in update mode too, because the loop below appends an entry for each reflected block
    // and a second pass would otherwise double them.
    kernel->cbs.clear();
    api.UseProgram(program);
    GpuProgramParameters parameters;
    ReflectGlslProgram(api, program, parameters, nullptr, nullptr, 0);
    GLint groupSize[3] = {0, 0, 0};
    api.glGetProgramiv(program, GL_COMPUTE_WORK_GROUP_SIZE, groupSize);
    // Clamping before the cast keeps a negative answer from turning into a huge unsigned group
    // size.
    for (int axis = 0; axis < 3; ++axis)
        kernel->threadGroupSize[axis] = static_cast<uint32_t>(std::max(groupSize[axis], 0));

    if (uniforms != nullptr)
    {
        // The uniform list is replaced in both modes, since locations belong to one linked
        // program.
        uniforms->clear();
        for (const GpuProgramParameters::ValueParameter& value : parameters.GetValues())
        {
            ComputeShaderUniform uniform;
            uniform.name = value.nameID;
            uniform.baseType = value.type;
            uniform.location = value.index;
            uniform.arraySize = value.arraySize;
            uniform.rows = value.rowCount;
            uniform.columns = value.columnCount;
            uniforms->push_back(uniform);
        }
    }
    for (const GpuProgramParameters::ConstantBuffer& buffer : parameters.GetConstantBuffers())
    {
        if (constantBuffers != nullptr)
            AddKernelConstantBuffer(*constantBuffers, buffer);
        kernel->cbs.push_back(MakeKernelResource(buffer.nameID, buffer.bindIndex));
    }

    for (const GpuProgramParameters::TextureParameter& texture : parameters.GetTextures())
    {
        // The lookup is limited to update mode. There, a texture the kernel does not list yet is
        // skipped, so an update cannot grow the list.
        ComputeShaderResource* existing = updateOnly ? FindKernelResource(kernel->textures, texture.nameID) : nullptr;
        if (updateOnly && existing == nullptr)
            continue;
        // A new entry starts with bind point -1, which is overwritten right away. The reference is
        // used up before the next append could move the list's storage.
        ComputeShaderResource& entry = existing != nullptr ? *existing : kernel->textures.emplace_back(MakeKernelResource(texture.nameID, -1));
        entry.bindPoint = texture.index;
        entry.samplerBindPoint = texture.samplerIndex;
        // An update keeps the dimension recorded by the full pass.
        if (!updateOnly)
            entry.texDimension = texture.dimension;
    }
    // Storage buffers with their counters (binding point, byte offset).
    const dynamic_array<GpuProgramParameters::BufferParameter>& reflectedBuffers = parameters.GetBuffers();
    for (const GpuProgramParameters::BufferParameter& buffer : reflectedBuffers)
    {
        ComputeShaderResource* existing = updateOnly ? FindKernelResource(kernel->inBuffers, buffer.nameID) : nullptr;
        if (updateOnly && existing == nullptr)
            continue;
        ComputeShaderResource& entry = existing != nullptr ? *existing : kernel->inBuffers.emplace_back(MakeKernelResource(buffer.nameID, -1));
        entry.bindPoint = buffer.index;
        // The second and third index are the counter's binding point and byte offset. An update
        // drops them, so counters have to be fetched separately, for instance with
        // GlslProgramBufferCounters.
        entry.auxBinding[0] = updateOnly ? -1 : buffer.secondIndex;
        entry.auxBinding[1] = updateOnly ? -1 : buffer.thirdIndex;
    }
    if (updateOnly)
    {
        // Walking from the back means an erase moves only entries that were already checked.
        for (size_t i = kernel->inBuffers.size(); i-- > 0;)
        {
            const int32_t name = kernel->inBuffers[i].name;
            const bool kept = std::any_of(reflectedBuffers.begin(), reflectedBuffers.end(),
                                          [name](const GpuProgramParameters::BufferParameter& buffer) { return buffer.nameID == name; });
            if (!kept)
                kernel->inBuffers.erase(kernel->inBuffers.begin() + i);
        }
    }
    for (const GpuProgramParameters::UAVParameter& image : parameters.GetUAVs())
    {
        ComputeShaderResource* existing = updateOnly ? FindKernelResource(kernel->outBuffers, image.nameID) : nullptr;
        if (updateOnly && existing == nullptr)
            continue;
        ComputeShaderResource& entry = existing != nullptr ? *existing : kernel->outBuffers.emplace_back(MakeKernelResource(image.nameID, -1));
        entry.bindPoint = image.index;
        // Images have no counter, so both fields are reset in either mode.
        entry.auxBinding[0] = -1;
        entry.auxBinding[1] = -1;
    }
}

// The return value is the full number of buffers even when it exceeds the capacity, so a caller
// can tell that the array was too small.
int GlslProgramBufferCounters(GpuProgramParameters* parameters, uint64_t* counters, int capacity)
{
    if (parameters == nullptr)
        return 0;
    const dynamic_array<GpuProgramParameters::BufferParameter>& buffers = parameters->GetBuffers();
    const int count = static_cast<int>(buffers.size());
    // Going through uint32_t stops a negative low half from spreading its sign into the high half.
    // Binding 2 with offset 4 gives 0x0000000400000002, and -1 with -1 gives all bits set.
    for (int i = 0; i < count && i < capacity; ++i)
        counters[i] = static_cast<uint64_t>(static_cast<uint32_t>(buffers[i].secondIndex)) |
                      (static_cast<uint64_t>(static_cast<uint32_t>(buffers[i].thirdIndex)) << 32);
    return count;
}
