#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/GfxDevice/ShaderKeywords.h"
#include "Runtime/Shaders/GpuProgram.h"
#include "Runtime/Shaders/GpuProgramParameters.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/Seam.h"
#include "Runtime/Utilities/dynamic_array.h"

class Shader;
struct SerializedProgram;
struct SerializedSubProgram;

namespace Prismal
{
class Pass;

// One keyword variant of a pass stage: its compiled code, keywords, vertex
// inputs and parameters. Its GPU program is made on the device when the
// variant is first selected; the code and the name are released then.
class SubProgram
{
public:
    SubProgram(const char* shaderName, int32_t programType, const dynamic_array<uint8_t>& code, dynamic_array<int32_t>* passPropertyNames,
               const ShaderKeywordSet& keywords);
    ~SubProgram();
    SubProgram(const SubProgram&) = delete;
    SubProgram& operator=(const SubProgram&) = delete;

    // A variant from its serialized record and, when the record points into
    // it, the shader's program data; null when the device cannot run it (wrong
    // tier, missing requirements, unusable program type, too many textures or
    // random-write targets, parameter counts out of range). Owned by the
    // caller: free it with DeleteSubProgram. The shader may be null.
    static SubProgram* Create(const SerializedSubProgram& record, dynamic_array<int32_t>* passPropertyNames, Shader* shader);

    void EnsureGpuProgram()
    {
        if (m_GpuProgram == nullptr)
            CreateGpuProgram();
    }
    void CreateGpuProgram();

    GpuProgramParameters& GetParameters() { return *m_Parameters; }
    const GpuProgramParameters& GetParameters() const { return *m_Parameters; }
    GpuProgram* GetGpuProgram() const { return m_GpuProgram; }
    const ShaderKeywordSet& GetKeywords() const { return m_Keywords; }
    int32_t GetGpuProgramType() const { return m_GpuProgramType; }
    int32_t GetSourceChannelMask() const { return m_SourceChannelMask; }
    const int32_t* GetVertexInputLocations() const { return m_VertexInputLocations; }
    const dynamic_array<uint8_t>& GetCode() const { return m_Code; }
    const core::string& GetName() const { return m_Name; }

private:
    // Fills the parameters from the record; false rejects the variant.
    bool FillParameters(const SerializedSubProgram& record, Shader* shader);

    GpuProgramParameters* m_Parameters;
    int32_t m_SourceChannelMask = -1;
    GpuProgram* m_GpuProgram = nullptr;
    int32_t m_VertexInputLocations[kGpuProgramVertexInputCount];
    ShaderKeywordSet m_Keywords;
    int32_t m_GpuProgramType;
    dynamic_array<uint8_t> m_Code{kMemDynamicArray};
    core::string m_Name;
    dynamic_array<int32_t>* m_PassPropertyNames;
};

// Destroys and frees a sub-program (label Shader).
void DeleteSubProgram(SubProgram* subProgram);

// Open addressing over a power of two of buckets keyed by keyword set; the
// all-ones set marks an empty bucket. 32 buckets at the start; an insertion
// that would take the count past half the buckets rebuilds the table at the
// smallest power of two (at least 32) above twice the count.
class VariantCache
{
public:
    VariantCache();
    ~VariantCache();
    VariantCache(const VariantCache&) = delete;
    VariantCache& operator=(const VariantCache&) = delete;

    SubProgram* Find(const ShaderKeywordSet& keywords) const;
    void Insert(const ShaderKeywordSet& keywords, SubProgram* subProgram);
    void Clear();
    size_t GetCount() const { return m_Count; }
    size_t GetBucketCount() const { return m_BucketCount; }

    static uint32_t Hash(const ShaderKeywordSet& keywords);

private:
    struct Bucket
    {
        ShaderKeywordSet keywords;
        uint32_t hash;
        SubProgram* subProgram;
    };
    void Rebuild(size_t bucketCount);

    Bucket* m_Buckets = nullptr;
    size_t m_BucketCount = 0;
    size_t m_Count = 0;
};

enum VariantSelectStatus : int32_t
{
    kVariantSelectOK = 0,
    kVariantSelectFailed = 2,
};

// A pass stage's variants. Counted (atomically): the pass states that use
// it and its creator each hold a reference. Variant lists and the
// unsupported list are guarded by the program's lock; the cache and the
// removal of variants are not, so selection runs on one thread at a time.
class alignas(64) Program
{
public:
    // A program with every variant of the serialized stage that the device
    // can run; one reference for the caller.
    static Program* Create(const SerializedProgram& program, int32_t stage, int32_t gpuProgramID, dynamic_array<int32_t>* passPropertyNames,
                           Shader* shader);

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // The last release deletes the variants and the program.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    // Keeps a variant whose GPU program does not exist yet or is usable (every
    // variant on the null device); otherwise records its keywords as
    // unsupported and deletes it.
    void AddSubProgram(SubProgram* subProgram);
    // The first variant with the best score popcount(K & R) - 16 x
    // popcount(K & ~R), skipping unsupported keyword sets; null when none.
    SubProgram* FindBestVariant(const ShaderKeywordSet& requested) const;
    // The variant for the requested keywords (cached once it worked). Status
    // 2 when none was found or its GPU program cannot be used; the failing
    // variant is still answered and its keywords copied to failed.
    SubProgram* SelectVariant(Shader* shader, Pass* pass, const ShaderKeywordSet& requested, uint32_t stageMask, ShaderKeywordSet* failed,
                              int32_t& status);
    void AddMissingVariant(const ShaderKeywordSet& keywords);
    // Clears the cache and deletes every variant whose keywords are listed.
    void RemoveVariants(const dynamic_array<ShaderKeywordSet>& keywordSets);
    bool IsValid() const { return m_Filled && !m_Variants.empty(); }

    size_t GetVariantCount() const { return m_Variants.size(); }
    SubProgram* GetVariant(size_t index) const { return m_Variants[index]; }
    int32_t GetStage() const { return m_Stage; }
    int32_t GetGpuProgramID() const { return m_GpuProgramID; }
    bool HasShadowVariants() const { return m_HasShadowVariants; }
    const VariantCache& GetCache() const { return m_Cache; }
    ReadWriteSpinLock& GetLock() const { return m_Lock; }
    // Read under GetLock.
    const dynamic_array<ShaderKeywordSet>& GetUnsupportedVariants() const { return m_Unsupported; }
    bool HoldsAnyVariantOf(const dynamic_array<ShaderKeywordSet>& keywordSets) const;

private:
    Program(int32_t stage, int32_t gpuProgramID);
    ~Program();
    bool IsUnsupportedLocked(const ShaderKeywordSet& keywords) const;

    std::atomic<int32_t> m_RefCount{1};
    dynamic_array<SubProgram*> m_Variants{kMemDynamicArray};
    dynamic_array<ShaderKeywordSet> m_VariantKeywords{kMemDynamicArray};
    VariantCache m_Cache;
    dynamic_array<ShaderKeywordSet> m_Unsupported{kMemDynamicArray};
    mutable ReadWriteSpinLock m_Lock;
    int32_t m_GpuProgramID;
    int32_t m_Stage;
    bool m_Filled = false;
    bool m_HasShadowVariants = false;
};

// Appends the set unless an equal one is listed.
void AddUniqueKeywordSet(dynamic_array<ShaderKeywordSet>& list, const ShaderKeywordSet& keywords);
bool ContainsKeywordSet(const dynamic_array<ShaderKeywordSet>& list, const ShaderKeywordSet& keywords);
} // namespace Prismal

// Whether the GPU program support check reports the type as usable on the
// current device.
bool CheckGpuProgramTypeUsable(int32_t programType, Shader* shader);

// Adds a list's values, then its matrices (4 columns), with the buffer and
// structure indices (-1 none).
template <class MatrixList, class VectorList>
void AddValueParameters(GpuProgramParameters& parameters, const MatrixList& matrices, const VectorList& values, int32_t constantBuffer,
                        int32_t structIndex, dynamic_array<int32_t>* passPropertyNames)
{
    for (const auto& value : values)
        parameters.AddVectorParam(value.m_Name.c_str(), value.m_Index, value.m_ArraySize, value.m_Type, value.m_Dim, constantBuffer, structIndex,
                                  passPropertyNames);
    for (const auto& matrix : matrices)
        parameters.AddMatrixParam(matrix.m_Name.c_str(), matrix.m_Index, matrix.m_ArraySize, matrix.m_Type, matrix.m_RowCount, 4, constantBuffer,
                                  structIndex, passPropertyNames);
}

// Where sub-program loading registers each constant buffer (key: size << 32 |
// name id) so that the device holds a buffer of that name and size. The back
// ends install theirs; without one nothing is registered.
using ConstantBufferRegistrar = void (*)(uint64_t key);

// The seam the sources above are installed through (null: the default stated
// there).
struct ConstantBufferServices
{
    ConstantBufferRegistrar registerBuffer = nullptr;
};
VELTO_SEAM(ConstantBufferServices, GetConstantBufferServices, "VeltoGfxDevice")
