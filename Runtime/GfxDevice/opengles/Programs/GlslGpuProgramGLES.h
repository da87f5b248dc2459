#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GlslShaderSections.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/Programs/GlslReflection.h"
#include "Runtime/GfxDevice/opengles/Programs/GlslUniformValues.h"
#include "Runtime/Shaders/GpuProgram.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Utilities/Seam.h"

// Stage slots of a GLSL program, in the order the one-text program names them.
enum GlslStage : int32_t
{
    kGlslStageVertex = 0,
    kGlslStageFragment = 1,
    kGlslStageGeometry = 2,
    kGlslStageHull = 3,
    kGlslStageDomain = 4,
    kGlslStageCount = 5,
};

// Binds every name of kVertexInputAttributeNames that occurs in the vertex
// text to the next free location; the channel mask of the bound names, or -1
// when the names need more locations than maxAttributes (the error is logged,
// binding stops).
int32_t BindVertexInputAttributes(GLApi& api, GLuint program, const char* vertexText, int maxAttributes);

// One linked GL program of a GLSL program, for one instancing array size.
struct GlslProgramVariant
{
    int32_t instanceArraySize = 0;
    GLuint program = 0;
    uint64_t uniformSerial = 0;
    dynamic_array<int32_t> uniformLocations{kMemGfxDevice};
    int32_t perDrawMatrixLocations[kGpuPerDrawMatrixCount] = {-1, -1, -1, -1, -1, -1};
    // The device's world, view and projection generations this variant's
    // built-in matrices were last sent for.
    uint64_t matrixGenerations[3] = {0, 0, 0};
};

enum GlslBuildResult : int32_t
{
    kGlslBuildSucceeded = 0,
    kGlslBuildCompileFailed = 1,
    kGlslBuildLinkFailed = 2,
    kGlslBuildStageUnsupported = 3,
};

// What the program needs of the device beside GL. Null entries do nothing.
struct GlslProgramDeviceServices
{
    // Creates the device's constant buffer of a uniform block when absent.
    void (*createConstantBuffer)(int32_t nameID, int32_t size) = nullptr;
};
VELTO_SEAM(GlslProgramDeviceServices, GetGlslProgramDeviceServices, "")

// A shader variant as one GLSL text with "#ifdef <STAGE>" sections, linked
// once per instancing array size (the default variant has size 0).
class GlslGpuProgramGLES : public GpuProgram
{
public:
    GlslGpuProgramGLES(GLApi& api, const core::string& text, GpuProgramCreationRecord& record);
    ~GlslGpuProgramGLES() override;

    // Makes the variant of the size current, building it when the program
    // has pristine sources; true when the current variant changed. The
    // current variant's own size is answered here, without the search.
    bool SelectVariant(int32_t instanceArraySize)
    {
        const GlslProgramVariant* current = GetCurrentVariant();
        if (current == nullptr || current->instanceArraySize == instanceArraySize)
            return false;
        return SelectOtherVariant(instanceArraySize);
    }
    void SetName(const char* name);

    bool HasStage(int32_t stage) const { return stage >= 0 && stage < kGlslStageCount && m_StagePresent[stage]; }
    int32_t GetGeometryInputTopology() const { return m_GeometryInputTopology; }
    int32_t GetPatchVertexCount() const { return m_PatchVertexCount; }
    uint32_t GetClipDistanceMask() const { return m_ClipDistanceMask; }
    GLuint GetCurrentGLProgram() const;
    const GlslProgramVariant* GetCurrentVariant() const
    {
        const uint32_t index = m_CurrentVariant & ~kBindBeforeNextDraw;
        return index < m_Variants.size() ? &m_Variants[index] : nullptr;
    }
    GlslProgramVariant* GetCurrentVariant()
    {
        const uint32_t index = m_CurrentVariant & ~kBindBeforeNextDraw;
        return index < m_Variants.size() ? &m_Variants[index] : nullptr;
    }
    // Makes the current variant's GL program current (with its tessellation
    // patches and clip distances).
    void BindCurrentVariant();
    GlslUniformCache& GetUniformCache() { return m_UniformCache; }
    const GlslUniformCache& GetUniformCache() const { return m_UniformCache; }
    const dynamic_array<GlslProgramVariant>& GetVariants() const { return m_Variants; }
    const GpuProgramParameters& GetParameters() const { return m_Parameters; }
    const GlslProgramIndexRecord& GetIndexRecord() const { return m_IndexRecord; }
    bool HasPristineSources() const { return m_HasPristineSources; }
    const core::string& GetStageSource(int32_t stage) const { return m_StageSources[stage]; }
    const dynamic_array<uint64_t>& GetPlaceholderOffsets(int32_t stage) const { return m_PlaceholderOffsets[stage]; }

    // The device sets the bit when it makes the program current; the next
    // bind clears it.
    void MarkBindBeforeNextDraw() { m_CurrentVariant |= kBindBeforeNextDraw; }
    bool TakeBindBeforeNextDraw()
    {
        const bool pending = (m_CurrentVariant & kBindBeforeNextDraw) != 0;
        m_CurrentVariant &= ~kBindBeforeNextDraw;
        return pending;
    }

private:
    static constexpr uint32_t kBindBeforeNextDraw = 0x80000000u;

    // SelectVariant for a size other than the current variant's.
    bool SelectOtherVariant(int32_t instanceArraySize);
    bool BuildDefaultVariant(const core::string& text, GpuProgramCreationRecord& record);
    GlslBuildResult CompileAndLink(const core::string (&stages)[kGlslStageCount], GLuint& program, int32_t& channelMask);
    GlslBuildResult BuildOnce(const core::string (&stages)[kGlslStageCount], bool secondAttempt, GLuint& program, int32_t& channelMask);
    bool ReadLinkedStages(GLuint program);
    void MakeCurrent(GLuint program);
    void LookUpVariantLocations(GlslProgramVariant& variant);
    void DeleteVariants();

    GLApi& m_Api;
    dynamic_array<GlslProgramVariant> m_Variants{kMemGfxDevice};
    uint32_t m_CurrentVariant = 0;
    bool m_HasPristineSources = false;
    core::string m_StageSources[kGlslStageCount] = {core::string(kMemGfxDevice), core::string(kMemGfxDevice), core::string(kMemGfxDevice),
                                                    core::string(kMemGfxDevice), core::string(kMemGfxDevice)};
    dynamic_array<uint64_t> m_PlaceholderOffsets[kGlslStageCount] = {dynamic_array<uint64_t>(kMemGfxDevice), dynamic_array<uint64_t>(kMemGfxDevice),
                                                                      dynamic_array<uint64_t>(kMemGfxDevice), dynamic_array<uint64_t>(kMemGfxDevice),
                                                                      dynamic_array<uint64_t>(kMemGfxDevice)};
    GpuProgramParameters m_Parameters;
    GlslProgramIndexRecord m_IndexRecord;
    GlslUniformCache m_UniformCache;
    bool m_StagePresent[kGlslStageCount] = {};
    int32_t m_GeometryInputTopology = 0;
    int32_t m_PatchVertexCount = 0;
    uint32_t m_ClipDistanceMask = 0;
    core::string m_Name{kMemGfxDevice};
};

// The factory of program types 2..8 on the OpenGL ES device (through the
// bound GL layer); null without one or for an empty text.
GpuProgram* CreateGlslGpuProgram(int32_t programType, const uint8_t* code, uint32_t codeSize, GpuProgramCreationRecord& record);
// Registers the factory and fills the device's program hooks.
void InstallGlslGpuPrograms();
