/*
 * Connects GLSL programs to the graphics device through a factory function and tables of function
 * pointers. Installing registers both, after which the device can create and drive programs
 * without knowing their class. The hooks that take a generic program first check its kind tag, and
 * for null or another kind they do nothing or return a neutral value. Parameter values pass
 * through a byte buffer that is laid out by one parameter block and has to be applied with that
 * same block.
 */
#include <cstring>

#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Programs/GlslComputeResources.h"
#include "Runtime/GfxDevice/opengles/Programs/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/Programs/GlslUniformValues.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
GlslGpuProgramGLES* AsGlslProgram(GpuProgram* program)
{
    // The cast is static, so the kind tag is what makes it valid; it must be set on GLSL program
    // objects and on no others.
    return program != nullptr && program->m_KindWord == kGpuProgramKindGLSL ? static_cast<GlslGpuProgramGLES*>(program) : nullptr;
}

bool IsGlslProgramHook(GpuProgram* program)
{
    return AsGlslProgram(program) != nullptr;
}

void ApplyGlslProgramHook(GpuProgram* program, GpuProgramParameters*, uint64_t)
{
    // The program is just marked here. The parameter block and the number passed along are not
    // used.
    if (GlslGpuProgramGLES* glsl = AsGlslProgram(program))
        glsl->MarkBindBeforeNextDraw();
}

// Stages 1..5: vertex, fragment, geometry, hull, domain.
bool GlslProgramHasStageHook(GpuProgram* program, int stage)
{
    GlslGpuProgramGLES* glsl = AsGlslProgram(program);
    // The caller counts stages from 1 and the program from 0, so stage 1 asks for index 0, the
    // vertex stage.
    return glsl != nullptr && glsl->HasStage(stage - 1);
}

// Registers a uniform block with the active device (the handle is the name id).
void CreateGlslConstantBuffer(int32_t nameID, int32_t size)
{
    // Without an active device the block is not registered. A negative size becomes 0, since the
    // cast to 64 bits would make it enormous.
    if (GfxDeviceGLES* device = GetActiveGfxDeviceGLES())
        device->UpdateConstantBuffer(GfxDeviceGLES::ConstantBufferHandleOf(static_cast<uint32_t>(nameID)), nullptr,
                                     static_cast<uint64_t>(size > 0 ? size : 0));
}

// The parameters a value buffer was written for: the block handed with the
// program, else the program's own.
const GpuProgramParameters& GlslValueParameters(GlslGpuProgramGLES& program, const GpuProgramParameters* parameters)
{
    return parameters != nullptr ? *parameters : program.GetParameters();
}

void ApplyGlslValuesHook(GfxDeviceGLES& device, GpuProgram* program, GpuProgramParameters* parameters, const uint8_t* values, uint32_t serial,
                         bool bindConstantBuffers)
{
    if (GlslGpuProgramGLES* glsl = AsGlslProgram(program))
        ApplyGlslParameterValues(device, *glsl, GlslValueParameters(*glsl, parameters), values, serial, bindConstantBuffers);
}

bool ApplyGlslPropertiesHook(GfxDeviceGLES& device, GpuProgram* program, GpuProgramParameters* parameters, const ShaderPropertySheet* sheet,
                             uint32_t serial)
{
    GlslGpuProgramGLES* glsl = AsGlslProgram(program);
    // False tells the caller that nothing was applied, which includes an empty property sheet.
    if (glsl == nullptr || sheet == nullptr || sheet->GetPropertyCount() == 0)
        return false;
    const GpuProgramParameters& used = GlslValueParameters(*glsl, parameters);
    // The buffer belongs to the device and is reused between calls, so it is emptied first, and
    // its data pointer holds only until the next user changes it.
    dynamic_array<uint8_t>& scratch = device.GetShaderPropertyScratch();
    scratch.clear();
    used.WriteSheetValues(*sheet, scratch);
    // Writing and applying use the same parameter block, because the block decides where each
    // value sits in the bytes.
    ApplyGlslParameterValues(device, *glsl, used, scratch.data(), serial, false);
    return true;
}

void PrepareGlslDrawHook(GfxDeviceGLES& device, GpuProgram* program)
{
    if (GlslGpuProgramGLES* glsl = AsGlslProgram(program))
        PrepareGlslProgramForDraw(device, *glsl);
}

uint32_t GlslVertexChannelMaskHook(GpuProgram* program)
{
    GlslGpuProgramGLES* glsl = AsGlslProgram(program);
    // -1 stands for a mask that was not determined. Cast directly, it would claim all 32 channels,
    // so it is reported as 0.
    return glsl != nullptr && glsl->m_SourceChannelMask != -1 ? static_cast<uint32_t>(glsl->m_SourceChannelMask) : 0u;
}

int GlslGeometryInputTopologyHook(GpuProgram* program)
{
    GlslGpuProgramGLES* glsl = AsGlslProgram(program);
    // -1 also covers programs without a geometry stage, so callers need no separate stage test.
    return glsl != nullptr && glsl->HasStage(kGlslStageGeometry) ? glsl->GetGeometryInputTopology() : -1;
}

void SetGlslProgramNameHook(GpuProgram* program, const char* name)
{
    GlslGpuProgramGLES* glsl = AsGlslProgram(program);
    if (glsl != nullptr && glsl->IsSupported())
        glsl->SetName(name);
}
} // namespace

// The caller receives a new object even when the build fails; such a program is marked
// unsupported. Null is returned only when there is no active GL layer.
GpuProgram* CreateGlslGpuProgram(int32_t, const uint8_t* code, uint32_t codeSize, GpuProgramCreationRecord& record)
{
    CheckOrReturnValue(gActiveGLApi != nullptr, nullptr, "GLSL programs need the OpenGL ES device's GL layer");
    // The text ends at its terminator or at the code's end, whichever comes first.
    const char* text = reinterpret_cast<const char*>(code);
    // The bounded search never reads past the code's size when the terminator is missing. Null
    // code gives length 0 and therefore an unsupported program.
    const size_t length = text != nullptr ? strnlen(text, codeSize) : 0;
    return new GlslGpuProgramGLES(*gActiveGLApi, core::string(text != nullptr ? text : "", length, kMemTempAlloc), record);
}

void InstallGlslGpuPrograms()
{
    SetGpuProgramFactory(kGpuProgramBackendGLES, &CreateGlslGpuProgram);
    GLProgramServices& hooks = GetGLProgramServices();
    hooks.isGLSLProgram = &IsGlslProgramHook;
    hooks.applyProgram = &ApplyGlslProgramHook;
    hooks.hasStage = &GlslProgramHasStageHook;
    hooks.setName = &SetGlslProgramNameHook;
    hooks.applyValues = &ApplyGlslValuesHook;
    hooks.applyProperties = &ApplyGlslPropertiesHook;
    hooks.prepareDraw = &PrepareGlslDrawHook;
    hooks.vertexChannelMask = &GlslVertexChannelMaskHook;
    hooks.geometryInputTopology = &GlslGeometryInputTopologyHook;
    hooks.resolveComputeResources = &ResolveGlslComputeResources;
    hooks.bufferCounters = &GlslProgramBufferCounters;
    // This pointer sits in a separate table that program construction reads. While it is null, a
    // new program skips registering its constant buffers, so install before creating programs.
    GetGlslProgramDeviceServices().createConstantBuffer = &CreateGlslConstantBuffer;
}
