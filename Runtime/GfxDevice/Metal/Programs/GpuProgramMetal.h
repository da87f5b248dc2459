#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "Host/Metal/Metal.h"
#include "Runtime/GfxDevice/GfxDoubleCache.h"
#include "Runtime/GfxDevice/Metal/MetalRenderStates.h"
#include "Runtime/Shaders/GpuProgram.h"
#include "Runtime/Threads/Mutex.h"

class GfxDeviceMetal;

// The kind word of Metal programs.
constexpr int32_t kGpuProgramKindMetal = 2;

// The program data the shader module hands over (little-endian): with the
// magic, {magic, entry-name offset, version, source offset, partition mode,
// winding, maximum factor, patches per group[, buffer base from version 2]};
// without it, {source offset} and the entry name from offset 4. The source
// runs from its offset to the end of the data.
constexpr uint32_t kMetalProgramMagic = 0xF00DCAFEu;

// One vertex or fragment stage of a shader variant on the Metal device: its
// Metal source, one compiled function per remap key, the tessellation
// properties of a post-tessellation vertex function, and (vertex programs)
// the pipelines that start with it.
class GpuProgramMetal : public GpuProgram
{
public:
    enum Stage : uint32_t
    {
        kStageNone = 0,
        kStageVertex = 1,
        kStageFragment = 2,
    };

    GpuProgramMetal();
    ~GpuProgramMetal() override;

    // Stage from the program type (23 vertex, else fragment), source and
    // entry name stored, the unremapped function compiled; without it the
    // program is unsupported.
    void CreateFromPrismalSource(int32_t programType, const char* entryName, const char* source, size_t length);
    // The same for built-in shaders (stage 1 vertex, anything else
    // fragment); whether the function was made.
    bool CreateFromSource(int32_t stage, const char* source, size_t length, const char* entryName);

    // The function for the remap key, compiled on first use (a failed key is
    // tried again next time); borrowed.
    mtl::Function* GetFunction(uint64_t remapKey);
    mtl::Function* GetPatchKernel() const { return m_PatchKernel.get(); }

    using PipelineCreator = mtl::RenderPipelineState* (*)(const metal::PipeKey&);
    // The pipeline for the key, made by `create` on a miss (which hands over
    // one reference); a null result is kept too. Borrowed.
    mtl::RenderPipelineState* GetPipelineState(const metal::PipeKey& key, PipelineCreator create);
    size_t PipelineCount() const { return m_PipelineCache.Size(); }

    // Writes one values block of the program's parameters for its stage:
    // constant-buffer values into the device's bound constant buffers,
    // textures and buffers bound. Returns the position just past the
    // buffer list.
    const uint8_t* ApplyParameters(GfxDeviceMetal& device, const GpuProgramParameters& parameters, const uint8_t* values);

    void SetName(const char* name) { m_Name = name != nullptr ? name : ""; }
    const std::string& Name() const { return m_Name; }
    Stage GetStage() const { return m_Stage; }
    const std::string& Source() const { return m_Source; }
    const std::string& EntryName() const { return m_EntryName; }
    size_t FunctionCount() const { return m_Functions.size(); }

    // Header values.
    uint32_t m_Magic = kMetalProgramMagic;
    uint32_t m_EntryNameOffset = 36;
    uint32_t m_HeaderVersion = 2;
    uint32_t m_SourceOffset = 0;
    uint32_t m_PartitionMode = 0;
    uint32_t m_Winding = 0;
    int32_t m_MaxTessellationFactor = 0;
    int32_t m_PatchesPerThreadGroup = 0;
    uint32_t m_TessellationBufferBase = 0;
    // Settled by the first compilation of a post-tessellation vertex function.
    uint64_t m_FactorStepFunction = 0;
    uint64_t m_PatchType = 0;
    int64_t m_ControlPointsPerPatch = -1;
    // Written by pipeline creation.
    uint32_t m_ControlPointStride = 0;
    uint32_t m_PatchStride = 0;

private:
    void StoreSource(const char* entryName, const char* source, size_t length);
    void ClearPipelines();

    using PipelineCache = GfxDoubleCache<metal::PipeKey, mtl::RenderPipelineState*>;

    std::string m_Name;
    std::string m_Source;
    std::string m_EntryName;
    std::unordered_map<uint64_t, mtl::Ref<mtl::Function>> m_Functions;
    mtl::Ref<mtl::Function> m_PatchKernel;
    Stage m_Stage = kStageNone;
    PipelineCache m_PipelineCache;
    Mutex m_PipelineMutex;
    std::vector<mtl::Ref<mtl::RenderPipelineState>> m_Pipelines;
};

// The program for a blob (never null): an empty blob or one whose source
// offset lies outside it gives an uncompiled program.
GpuProgramMetal* CreateGpuProgramMetal(int32_t programType, const uint8_t* blob, uint32_t length);

// The Metal program of a GpuProgram, or null for other programs.
GpuProgramMetal* AsGpuProgramMetal(GpuProgram* program);

// Writes `count` numbers converted by the parameter's data type (0 float, 1
// int, 2 bool, 3 half, 4 short) at `offset` of the constant-buffer record.
void WriteConstantValues(GfxDeviceMetal& device, int record, uint32_t offset, int32_t dataType, const float* numbers, uint32_t count);

// Registers the program factory for Metal program types and fills the Metal
// device's GPU-program services.
void InstallMetalGpuPrograms();
