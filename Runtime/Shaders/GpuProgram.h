#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/ShaderKeywords.h"
#include "Runtime/Shaders/GpuProgramParameters.h"
#include "Runtime/Utilities/dynamic_array.h"

// A shader variant's compiled stage on the graphics device. The back ends
// derive their programs from it; the base only carries what the shader
// module and the back ends share.

constexpr int32_t kGpuProgramVertexInputCount = 14;

// GPU program types the shader module tells apart.
enum GpuProgramTypeRange : int32_t
{
    kGpuProgramTypeUnknown = 0,
    kGpuProgramTypeGLESFirst = 2,
    kGpuProgramTypeGLESLast = 8,
    kGpuProgramTypeMetalVertex = 23,
    kGpuProgramTypeMetalFragment = 24,
    kGpuProgramTypeFirstUnrecognised = 26,
};

// The kind word the GLSL back end gives its programs.
constexpr int32_t kGpuProgramKindGLSL = 6;

class GpuProgram
{
public:
    GpuProgram();
    virtual ~GpuProgram() = default;
    GpuProgram(const GpuProgram&) = delete;
    GpuProgram& operator=(const GpuProgram&) = delete;

    bool IsSupported() const { return m_Unsupported == 0; }

    // Set by the back end.
    int32_t m_KindWord = -1;
    uint8_t m_Unsupported = 0;
    uint8_t m_SecondFlag = 0;
    int32_t m_FurtherWord = 1;
    // The vertex input channels the program reads, and where each source
    // channel goes (-1 none).
    int32_t m_SourceChannelMask = -1;
    int32_t m_VertexInputLocations[kGpuProgramVertexInputCount];
};

// A Metal vertex program of type 23 without code.
class GpuProgramDummyMetal : public GpuProgram
{
};

// What program creation receives beside the type and the code, and what a
// back end hands back through it.
struct GpuProgramCreationRecord
{
    // A parameter record the back end made and filled itself (owned by the
    // caller once set); null when it used the copy below.
    GpuProgramParameters* outParameters = nullptr;
    int32_t sourceChannelMask = -1;
    int32_t vertexInputLocations[kGpuProgramVertexInputCount];
    // A full copy of the sub-program's parameters.
    GpuProgramParameters parameters;
    ShaderKeywordSet keywords;
    // Property ids the back end registers while it builds the program.
    dynamic_array<int32_t>* propertyNames = nullptr;
    bool handledByExtension = false;
    // The shader's name for the back end's messages; may be null.
    const char* shaderName = nullptr;

    GpuProgramCreationRecord();
};

// A back end's program maker: a new program, or null when the code cannot be
// used. Called on the thread that creates programs on that device.
using GpuProgramFactory = GpuProgram* (*)(int32_t programType, const uint8_t* code, uint32_t codeSize, GpuProgramCreationRecord& record);

enum GpuProgramBackend : int32_t
{
    kGpuProgramBackendGLES = 0,
    kGpuProgramBackendMetal = 1,
    kGpuProgramBackendCount = 2,
};

// Each back end registers its factory at start-up; null unregisters. Without
// a factory its program types create nothing.
void SetGpuProgramFactory(GpuProgramBackend backend, GpuProgramFactory factory);
GpuProgramFactory GetGpuProgramFactory(GpuProgramBackend backend);

// Creation by type for the device of that renderer: OpenGL ES types 2..8 when
// the device lists the type, Metal types 23 and 24 on Metal (type 23 without
// code is a GpuProgramDummyMetal), null otherwise; types 0, 13, 14 and 26 and
// above are logged as unrecognised. Metal programs take the record's source
// channel mask and input locations.
GpuProgram* CreateGpuProgramForType(int32_t renderer, int32_t programType, const uint8_t* code, uint32_t codeSize,
                                    GpuProgramCreationRecord* record);

// Whether a program type is not for the current device (never on the null
// device; types 0 and 26 up are not skipped so that creation reports them).
bool ShouldSkipGpuProgramType(int32_t renderer, int32_t programType);
bool ShouldSkipGpuProgramType(int32_t programType);

// The current main-thread device's renderer id (the null device's without one).
int32_t GetCurrentGfxRenderer();
// The back-end device's renderer id (the null device's without one).
int32_t GetBackendGfxRenderer();

// Installs CreateGpuProgramForType and program release as the device's
// program services; the shader module's start-up calls it.
void InstallGpuProgramDeviceServices();
