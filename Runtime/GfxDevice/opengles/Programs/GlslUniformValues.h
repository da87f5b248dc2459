#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/Shaders/GpuProgramParameters.h"
#include "Runtime/Utilities/dynamic_array.h"

class GLConstantBufferList;
class GfxDeviceGLES;
class GlslGpuProgramGLES;
struct GlslProgramVariant;

// Base types of value parameters as reflection reports them.
constexpr int32_t kGlslValueTypeFloat = 0;
constexpr int32_t kGlslValueTypeInt = 1;
constexpr int32_t kGlslValueTypeBool = 2;
constexpr int32_t kGlslValueTypeUInt = 5;

// The values a GLSL program's loose uniforms last received from the engine,
// so that a value is stored only when it changed and sent to a variant only
// when it changed since that variant's last upload. One entry per loose value
// parameter (in parameter order) over one buffer of 32-bit words, which
// starts as quiet NaNs so that the first write of any value is a change.
class GlslUniformCache
{
public:
    struct Entry
    {
        int32_t nameID;
        int32_t offset; // in words
        uint32_t serial; // of the application that last changed it
    };
    static constexpr uint32_t kUnsetWord = 0x7FC00000u;
    // Packed values up to this many words are compared before they are stored.
    static constexpr uint32_t kCompareLimitWords = 16;

    void Build(const GpuProgramParameters& parameters);
    // Stores count elements of the engine's form (4 bytes a float, 16 a
    // vector, 64 a matrix) for the parameter; the entry takes the serial when
    // they changed. Answers whether they changed. Shapes the cache does not
    // hold (matrices other than 4x4 and 3x3) and unknown indices change nothing.
    bool Write(const GpuProgramParameters& parameters, uint32_t index, uint32_t count, const uint8_t* data, uint32_t serial);

    const dynamic_array<Entry>& GetEntries() const { return m_Entries; }
    // The highest serial an entry holds (0 after Build): no entry changed
    // at or after a serial above it.
    uint32_t GetNewestSerial() const { return m_NewestSerial; }
    const uint32_t* GetWords(uint32_t index) const { return m_Words.data() + m_Entries[index].offset; }
    size_t GetWordCount() const { return m_Words.size(); }

private:
    dynamic_array<Entry> m_Entries{kMemGfxDevice};
    dynamic_array<uint32_t> m_Words{kMemGfxDevice};
    uint32_t m_NewestSerial = 0;
};

// The words of a loose value parameter per element (rows x columns), and the
// bytes one element of it takes in the engine's value buffer.
uint32_t GlslValueWordsPerElement(const GpuProgramParameters::ValueParameter& value);
uint32_t GlslValueSourceElementSize(const GpuProgramParameters::ValueParameter& value);

// Packs count elements of the engine's form into out (words): matrices 4x4 as
// given, 3x3 as the upper-left of each given 4x4, column by column; vectors
// as their first columns; integer types truncated. False for shapes that are
// not packed (other matrices).
bool PackGlslValue(const GpuProgramParameters::ValueParameter& value, uint32_t count, const uint8_t* data, uint32_t* out);

// Writes one value of a uniform block into the block's CPU copy at the
// member's byte offset (scalar arrays and vector arrays in 16-byte slots,
// matrices by column in 16-byte slots).
void WriteGlslConstantBufferValue(GLConstantBufferList& buffers, int bufferIndex, const GpuProgramParameters::ValueParameter& value,
                                  uint32_t count, const uint8_t* data);

// Applies a value buffer in the engine's layout to the program: loose values
// into its cache, block members into the device's constant buffers (bound to
// their points when asked), the textures to the device (stage 1) and the
// buffers through the device's buffer binding. Answers the position behind
// the buffer list (the sampler list, which this device does not use).
const uint8_t* ApplyGlslParameterValues(GfxDeviceGLES& device, GlslGpuProgramGLES& program, const GpuProgramParameters& parameters,
                                        const uint8_t* values, uint32_t serial, bool bindConstantBuffers);

// Sends every cached value whose serial is not below the variant's uniform
// serial to the variant's locations (the variant's program must be current),
// then gives the variant the serial. Answers how many uniforms were sent.
int UploadGlslUniforms(GLApi& api, const GlslUniformCache& cache, const GpuProgramParameters& parameters, GlslProgramVariant& variant,
                       uint32_t serial);

// The device's draw preparation for a GLSL program: the variant of the
// device's instance-array size made current when it changed or the program
// asks to be bound, changed values sent, and the built-in matrices sent when
// they changed since the variant last received them.
void PrepareGlslProgramForDraw(GfxDeviceGLES& device, GlslGpuProgramGLES& program);
