/*
 * Decodes a packed stream of shader parameter values and gets them to GL in two stages.
 * ApplyGlslParameterValues walks the stream once: loose uniforms go into the program's
 * GlslUniformCache, while constant-buffer members, textures and buffers go straight to the device.
 * Before a draw, PrepareGlslProgramForDraw picks and binds a variant, then UploadGlslUniforms
 * sends it the cached values it has not yet received. Serial numbers link the stages: a cache
 * write stamps its entry, and a variant remembers the serial of its last upload, so several
 * variants can share one cache. Built-in matrices follow the same idea with generation counters.
 */
#include "Runtime/GfxDevice/opengles/Programs/GlslUniformValues.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/BuiltinShaderValues.h"
#include "Runtime/GfxDevice/opengles/GLConstantBufferList.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Programs/GlslGpuProgramGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
// Conversions below this many bytes need no heap memory.
constexpr size_t kGlslStackConversionBytes = 2000;

// Holds conversion words on the stack when they fit, in "TempAlloc" otherwise.
class GlslConversionWords
{
public:
    // m_Data may point into the object's own stack array, so an instance has to stay where it was
    // constructed. The stack words start uninitialized, unlike the heap ones, so callers must
    // write a word before reading it.
    explicit GlslConversionWords(size_t words)
    {
        // The comparison is strict: 499 words (1996 bytes) stay on the stack, 500 words go to the
        // heap.
        if (words * 4 < kGlslStackConversionBytes)
            m_Data = m_Stack;
        else
        {
            m_Heap.resize_initialized(words, 0);
            m_Data = m_Heap.data();
        }
    }
    uint32_t* Data() { return m_Data; }

private:
    uint32_t m_Stack[kGlslStackConversionBytes / 4];
    dynamic_array<uint32_t> m_Heap{kMemTempAlloc};
    uint32_t* m_Data = nullptr;
};

bool GlslIsIntegerType(int32_t type)
{
    return type == kGlslValueTypeInt || type == kGlslValueTypeBool || type == kGlslValueTypeUInt;
}

// Truncation toward zero; NaN and values past the range saturate instead of
// being undefined.
uint32_t GlslTruncateToWord(float value, bool isUnsigned)
{
    if (std::isnan(value))
        return 0;
    if (isUnsigned)
    {
        if (value <= 0.0f)
            return 0;
        // As a float, 4294967295 rounds up to 2^32, so this test catches precisely the values that
        // do not fit; the largest float below it still converts exactly. The signed upper limit
        // further down works the same way with 2^31.
        return value >= 4294967295.0f ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
    }
    if (value <= -2147483648.0f)
        return 0x80000000u;
    if (value >= 2147483647.0f)
        return 0x7FFFFFFFu;
    // Going through int32_t keeps negative values defined, as a direct cast of a negative float to
    // an unsigned type is not. For example, -3.7 becomes -3 and is stored as 0xFFFFFFFD.
    return static_cast<uint32_t>(static_cast<int32_t>(value));
}

// Values arrive as floats whatever the uniform's type. Float uniforms keep their exact bits;
// integer and bool ones are truncated, so a bool given 0.5 becomes 0.
uint32_t GlslConvertWord(float value, int32_t type)
{
    if (!GlslIsIntegerType(type))
    {
        uint32_t word = 0;
        std::memcpy(&word, &value, 4);
        return word;
    }
    return GlslTruncateToWord(value, type == kGlslValueTypeUInt);
}

float GlslReadFloat(const uint8_t* data, size_t index)
{
    // Copying the bytes avoids any demand on the alignment of the value stream.
    float value = 0.0f;
    std::memcpy(&value, data + index * 4, 4);
    return value;
}

bool GlslIsMatrix4x4(const GpuProgramParameters::ValueParameter& value)
{
    return value.isMatrix != 0 && value.rowCount == 4 && value.columnCount == 4;
}

bool GlslIsMatrix3x3(const GpuProgramParameters::ValueParameter& value)
{
    return value.isMatrix != 0 && value.rowCount == 3 && value.columnCount == 3;
}

// An arraySize of 0 marks a non-array value, which still occupies one element.
uint32_t GlslDeclaredCount(const GpuProgramParameters::ValueParameter& value)
{
    return value.arraySize > 0 ? static_cast<uint32_t>(value.arraySize) : 1u;
}
} // namespace

uint32_t GlslValueWordsPerElement(const GpuProgramParameters::ValueParameter& value)
{
    return static_cast<uint32_t>(value.rowCount) * value.columnCount;
}

// Stride of one element in the value stream, which differs from its packed size: a 3x3 matrix
// still takes 64 bytes and a two- or three-component vector 16. Readers advance by this amount, so
// it must agree with whatever writes the stream, or everything after the value is misread.
uint32_t GlslValueSourceElementSize(const GpuProgramParameters::ValueParameter& value)
{
    if (value.isMatrix != 0)
        return 64;
    return value.columnCount == 1 ? 4 : 16;
}

// Removes the stream's padding to give the tight layout the glUniform*v calls expect. out needs
// room for count times GlslValueWordsPerElement words. Returns false, with nothing written, for
// matrices other than 4x4 and 3x3.
bool PackGlslValue(const GpuProgramParameters::ValueParameter& value, uint32_t count, const uint8_t* data, uint32_t* out)
{
    if (value.isMatrix != 0)
    {
        if (GlslIsMatrix4x4(value))
        {
            std::memcpy(out, data, static_cast<size_t>(count) * 64);
            return true;
        }
        if (!GlslIsMatrix3x3(value))
            return false;
        // Takes the first three floats of each four-float source column. Column 2 of element 1 is
        // read from byte 96 (64 + 32) and lands at word 15 (9 + 6).
        for (uint32_t element = 0; element < count; ++element)
            for (int column = 0; column < 3; ++column)
                std::memcpy(out + element * 9 + column * 3, data + element * 64 + column * 16, 12);
        return true;
    }
    const uint32_t columns = value.columnCount;
    if (columns == 1)
    {
        for (uint32_t i = 0; i < count; ++i)
            out[i] = GlslConvertWord(GlslReadFloat(data, i), value.type);
        return true;
    }
    // Float vec4 data already has the packed layout, so it needs no per-component conversion.
    if (columns == 4 && !GlslIsIntegerType(value.type))
    {
        std::memcpy(out, data, static_cast<size_t>(count) * 16);
        return true;
    }
    // The source advances four floats per element, the output just the used columns: for a
    // three-component vector, element 1 is read from floats 4 to 6 and written to words 3 to 5.
    for (uint32_t element = 0; element < count; ++element)
        for (uint32_t c = 0; c < columns && c < 4; ++c)
            out[element * columns + c] = GlslConvertWord(GlslReadFloat(data, element * 4 + c), value.type);
    return true;
}

// Lays the values out back to back in parameter order, with room for their full declared arrays. A
// float vec4[2] followed by a float gets offsets 0 and 8, for 9 words in total. Entry order must
// match GetValues(), because Write and the upload use one index for both. Rebuilding discards
// cached values and serials.
void GlslUniformCache::Build(const GpuProgramParameters& parameters)
{
    m_Entries.clear();
    size_t words = 0;
    for (const GpuProgramParameters::ValueParameter& value : parameters.GetValues())
    {
        m_Entries.push_back({value.nameID, static_cast<int32_t>(words), 0});
        words += static_cast<size_t>(GlslValueWordsPerElement(value)) * GlslDeclaredCount(value);
    }
    m_Words.resize_initialized(words, kUnsetWord);
    m_NewestSerial = 0;
}

// Returns true when the cache took the data and stamped the entry with serial. A count below the
// declared one replaces just the leading elements; the rest keep their earlier words. A false
// result leaves the entry's serial alone, so the value is not sent again on its account.
bool GlslUniformCache::Write(const GpuProgramParameters& parameters, uint32_t index, uint32_t count, const uint8_t* data, uint32_t serial)
{
    const dynamic_array<GpuProgramParameters::ValueParameter>& values = parameters.GetValues();
    if (index >= m_Entries.size() || index >= values.size() || data == nullptr)
        return false;
    const GpuProgramParameters::ValueParameter& value = values[index];
    // The value buffer holds the declared count; never more than the cache has room for.
    count = std::min(count, GlslDeclaredCount(value));
    const size_t words = static_cast<size_t>(GlslValueWordsPerElement(value)) * count;
    if (words == 0)
        return false;
    GlslConversionWords packed(words);
    if (!PackGlslValue(value, count, data, packed.Data()))
        return false;
    Entry& entry = m_Entries[index];
    uint32_t* cached = m_Words.data() + entry.offset;
    // Larger values, and 4x4 matrix arrays of more than one element, skip the comparison and count
    // as changed on every write. For the others, an identical value ends here and saves an upload.
    const bool compare = GlslIsMatrix4x4(value) ? count == 1 : words <= kCompareLimitWords;
    if (compare && std::memcmp(cached, packed.Data(), words * 4) == 0)
        return false;
    std::memcpy(cached, packed.Data(), words * 4);
    entry.serial = serial;
    m_NewestSerial = std::max(m_NewestSerial, serial);
    return true;
}

// Expands a value to its layout inside a uniform block, where array elements and matrix columns
// start on 16-byte boundaries, and passes the whole range on in one update. value.index serves as
// the offset within the block.
void WriteGlslConstantBufferValue(GLConstantBufferList& buffers, int bufferIndex, const GpuProgramParameters::ValueParameter& value,
                                  uint32_t count, const uint8_t* data)
{
    if (bufferIndex < 0 || value.index < 0 || count == 0)
        return;
    const uint32_t offset = static_cast<uint32_t>(value.index);
    const uint32_t columns = value.columnCount;
    // An array declared with one element still uses the 16-byte element stride, so the declared
    // size is tested as well as the count.
    const bool array = value.arraySize > 0 || count > 1;
    uint32_t slotWords = 0;   // words per element in the block
    uint32_t usedWords = 0;   // of which carry the value
    uint32_t slots = 1;       // 16-byte columns per element (matrices)
    if (value.isMatrix != 0)
    {
        if (!GlslIsMatrix4x4(value) && !GlslIsMatrix3x3(value))
            return;
        // A 3x3 matrix becomes three columns of four words with three used: 12 words, or 48 bytes,
        // per element.
        slots = value.columnCount;
        slotWords = 4 * slots;
        usedWords = value.rowCount;
    }
    else if (columns == 1)
    {
        slotWords = array ? 4 : 1;
        usedWords = 1;
    }
    else
    {
        // A lone vector writes just its own components. Padding a three-component vector to four
        // words would zero a scalar packed into the remaining 4 bytes.
        slotWords = array ? 4 : columns;
        usedWords = columns;
    }
    const size_t total = static_cast<size_t>(slotWords) * count;
    GlslConversionWords words(total);
    uint32_t* out = words.Data();
    // The loop below skips padding words, and the stack storage is uninitialized, so they are
    // cleared first.
    std::memset(out, 0, total * 4);
    const uint32_t sourceSize = GlslValueSourceElementSize(value);
    for (uint32_t element = 0; element < count; ++element)
    {
        const uint8_t* source = data + static_cast<size_t>(element) * sourceSize;
        for (uint32_t slot = 0; slot < slots; ++slot)
            for (uint32_t word = 0; word < usedWords; ++word)
            {
                // Matrix columns are four floats apart in both source and block, so column 2, row
                // 1 is word 9 in each. Matrix elements are converted as floats regardless of
                // value.type, which copies their bits unchanged.
                const size_t from = value.isMatrix != 0 ? slot * 4 + word : word;
                out[element * slotWords + slot * 4 + word] =
                    value.isMatrix != 0 ? GlslConvertWord(GlslReadFloat(source, from), kGlslValueTypeFloat)
                                        : GlslConvertWord(GlslReadFloat(source, from), value.type);
            }
    }
    buffers.UpdateConstants(bufferIndex, offset, out, static_cast<uint32_t>(total * 4));
}

namespace
{
struct GlslValueHeader
{
    uint32_t index;
    uint32_t count;
};

// Unpacks one word, index in the low 16 bits and element count in the high 16: 0x00030002 means
// index 2, count 3. The position moves past the word even for the end marker, so after false it
// stands at the start of the next section.
bool ReadGlslValueHeader(const uint8_t*& position, GlslValueHeader& header)
{
    uint32_t word = 0;
    std::memcpy(&word, position, 4);
    position += 4;
    if ((word & 0xFFFFu) == kGpuValueSectionEnd)
        return false;
    header.index = word & 0xFFFFu;
    header.count = word >> 16;
    return true;
}

// Consumes one constant buffer's values up to its end marker and returns the position after it.
// The section is read through even when no buffer could be obtained, as later sections can only be
// found by walking past this one.
const uint8_t* ApplyGlslConstantBufferSection(GfxDeviceGLES& device, const GpuProgramParameters::ConstantBuffer& buffer, const uint8_t* position,
                                              bool bind)
{
    GLConstantBufferList& list = device.GetConstantBuffers();
    // The key is built from name and size, so programs declaring a buffer with the same two values
    // find the same one.
    const uint64_t key = GLConstantBufferList::MakeKey(static_cast<uint32_t>(buffer.nameID), static_cast<uint32_t>(std::max(buffer.size, 0)));
    int index = list.FindIndex(key);
    if (index < 0)
        index = device.CreateConstantBuffer(static_cast<uint32_t>(buffer.nameID), nullptr, static_cast<uint32_t>(std::max(buffer.size, 0)));
    if (bind && index >= 0 && buffer.bindIndex >= 0)
        list.SetBindingPoint(index, buffer.bindIndex);
    GlslValueHeader header{};
    while (ReadGlslValueHeader(position, header))
    {
        if (header.index >= buffer.values.size())
        {
            ErrorString("GLSL: a value buffer names a constant-buffer member the program does not have");
            // Without the member's type the length of its data is unknown, so the rest of the
            // stream cannot be located and the whole walk has to stop.
            return nullptr;
        }
        const GpuProgramParameters::ValueParameter& value = buffer.values[header.index];
        WriteGlslConstantBufferValue(list, index, value, std::min(header.count, GlslDeclaredCount(value)), position);
        // Advances by the count in the stream, not the clamped one used for writing. With 6 vec4s
        // sent to a 4-element array, 4 are written but all 96 bytes are skipped.
        position += static_cast<size_t>(header.count) * GlslValueSourceElementSize(value);
    }
    return position;
}
} // namespace

// The stream order is fixed: loose values, one section per constant buffer in GetConstantBuffers()
// order, textures, then buffers. Returns the position after the last section, or null for null
// input or an unknown value index. What was applied before such a failure stays applied. Loose
// uniforms reach GL later, through UploadGlslUniforms.
const uint8_t* ApplyGlslParameterValues(GfxDeviceGLES& device, GlslGpuProgramGLES& program, const GpuProgramParameters& parameters,
                                        const uint8_t* values, uint32_t serial, bool bindConstantBuffers)
{
    if (values == nullptr)
        return nullptr;
    const uint8_t* position = values;
    GlslUniformCache& cache = program.GetUniformCache();
    const dynamic_array<GpuProgramParameters::ValueParameter>& loose = parameters.GetValues();
    GlslValueHeader header{};
    while (ReadGlslValueHeader(position, header))
    {
        if (header.index >= loose.size())
        {
            ErrorString("GLSL: a value buffer names a uniform the program does not have");
            return nullptr;
        }
        cache.Write(parameters, header.index, header.count, position, serial);
        position += static_cast<size_t>(header.count) * GlslValueSourceElementSize(loose[header.index]);
    }
    // A constant buffer with no values still needs its end marker in the stream, since one section
    // is read per buffer.
    for (const GpuProgramParameters::ConstantBuffer& buffer : parameters.GetConstantBuffers())
    {
        position = ApplyGlslConstantBufferSection(device, buffer, position, bindConstantBuffers);
        if (position == nullptr)
            return nullptr;
    }

    uint32_t textureCount = 0;
    std::memcpy(&textureCount, position, 4);
    position += 4;
    if (textureCount != 0)
        device.SetTextures(1, static_cast<int>(textureCount), reinterpret_cast<const GfxTextureParam*>(position));
    position += static_cast<size_t>(textureCount) * sizeof(GfxTextureParam);

    const dynamic_array<GpuProgramParameters::BufferParameter>& buffers = parameters.GetBuffers();
    // Entries are index and handle pairs; the end marker stands alone, without a handle. An
    // unknown index is simply passed over here, because a pair has a fixed size of 8 bytes and the
    // walk stays in step.
    for (;;)
    {
        uint32_t index = 0;
        std::memcpy(&index, position, 4);
        position += 4;
        if (index == kGpuBufferSectionEnd)
            break;
        uint32_t handle = 0;
        std::memcpy(&handle, position, 4);
        position += 4;
        if (index < buffers.size())
            device.BindProgramBuffer(handle, buffers[index].index, buffers[index].secondIndex, buffers[index].thirdIndex);
    }
    return position;
}

// Returns the number of uniforms sent. The variant's program must be the one in use, because
// glUniform* calls write to the current program.
int UploadGlslUniforms(GLApi& api, const GlslUniformCache& cache, const GpuProgramParameters& parameters, GlslProgramVariant& variant,
                       uint32_t serial)
{
    // Nothing changed since the variant's last upload: no entry is sent.
    if (cache.GetNewestSerial() < variant.uniformSerial)
    {
        variant.uniformSerial = serial;
        return 0;
    }
    const dynamic_array<GpuProgramParameters::ValueParameter>& values = parameters.GetValues();
    const dynamic_array<GlslUniformCache::Entry>& entries = cache.GetEntries();
    const size_t count = std::min({values.size(), entries.size(), variant.uniformLocations.size()});
    int sent = 0;
    for (size_t i = 0; i < count; ++i)
    {
        // An entry with a serial equal to the variant's is sent again. If the variant was uploaded
        // at serial 7 and a value is then written, still under serial 7, a "less or equal" test
        // would lose that write.
        if (entries[i].serial < variant.uniformSerial)
            continue;
        const GLint location = variant.uniformLocations[i];
        if (location < 0)
            continue;
        const GpuProgramParameters::ValueParameter& value = values[i];
        // Sends the full declared array even if the last write replaced just part of it; the cache
        // holds the remaining elements.
        const GLsizei elements = static_cast<GLsizei>(GlslDeclaredCount(value));
        const uint32_t* words = cache.GetWords(static_cast<uint32_t>(i));
        const GLfloat* floats = reinterpret_cast<const GLfloat*>(words);
        if (value.isMatrix != 0)
        {
            if (GlslIsMatrix4x4(value))
            {
                // A value of 3 marks a matrix the shader holds as a vec4 array, so the count is in
                // vectors: two matrices are sent as 8.
                if (value.isMatrix == 3)
                    api.glUniform4fv(location, elements * 4, floats);
                else
                    api.glUniformMatrix4fv(location, elements, GL_FALSE, floats);
            }
            else if (GlslIsMatrix3x3(value) && value.isMatrix != 3)
                api.glUniformMatrix3fv(location, elements, GL_FALSE, floats);
            else
                continue;
            ++sent;
            continue;
        }
        if (value.rowCount != 1 || value.columnCount < 1 || value.columnCount > 4)
            continue;
        const GLint* ints = reinterpret_cast<const GLint*>(words);
        const GLuint* uints = reinterpret_cast<const GLuint*>(words);
        const bool isUnsigned = value.type == kGlslValueTypeUInt;
        const bool isInteger = GlslIsIntegerType(value.type);
        switch (value.columnCount)
        {
        case 1:
            // The call has to match the uniform's type, or GL reports an error and leaves the
            // uniform unchanged. Bools take the signed integer route, which GL accepts for them.
            isUnsigned ? api.glUniform1uiv(location, elements, uints)
                       : isInteger ? api.glUniform1iv(location, elements, ints) : api.glUniform1fv(location, elements, floats);
            break;
        case 2:
            isUnsigned ? api.glUniform2uiv(location, elements, uints)
                       : isInteger ? api.glUniform2iv(location, elements, ints) : api.glUniform2fv(location, elements, floats);
            break;
        case 3:
            isUnsigned ? api.glUniform3uiv(location, elements, uints)
                       : isInteger ? api.glUniform3iv(location, elements, ints) : api.glUniform3fv(location, elements, floats);
            break;
        default:
            isUnsigned ? api.glUniform4uiv(location, elements, uints)
                       : isInteger ? api.glUniform4iv(location, elements, ints) : api.glUniform4fv(location, elements, floats);
            break;
        }
        ++sent;
    }
    variant.uniformSerial = serial;
    return sent;
}

namespace
{
void SendGlslBuiltinMatrix(GLApi& api, GLint location, bool vec4Array, const Matrix4x4f& matrix)
{
    if (location < 0)
        return;
    if (vec4Array)
        api.glUniform4fv(location, 4, matrix.m_Data);
    else
        api.glUniformMatrix4fv(location, 1, GL_FALSE, matrix.m_Data);
}
} // namespace

// Order matters: the variant is selected first, then bound, and only then given uniforms and
// matrices, since those uploads go to the program in use. Without a current variant nothing is
// sent.
void PrepareGlslProgramForDraw(GfxDeviceGLES& device, GlslGpuProgramGLES& program)
{
    const bool changed = program.SelectVariant(device.GetInstanceArraySize());
    const bool bind = program.TakeBindBeforeNextDraw();
    GlslProgramVariant* variant = program.GetCurrentVariant();
    if (variant == nullptr)
        return;
    if (changed || bind)
        program.BindCurrentVariant();
    GLApi& api = device.GetApi();
    const uint32_t serial = device.GetPropertySerial();
    UploadGlslUniforms(api, program.GetUniformCache(), program.GetParameters(), *variant, serial);

    // The built-in matrices go to a variant when they changed since it last
    // received them (a variant bound after another program drew still gets
    // the camera that changed meanwhile).
    const uint64_t* generations = device.GetMatrixGenerations();
    const bool world = variant->matrixGenerations[0] != generations[0];
    const bool view = variant->matrixGenerations[1] != generations[1];
    const bool projection = variant->matrixGenerations[2] != generations[2];
    if (!world && !view && !projection)
        return;
    const GpuProgramParameters& parameters = program.GetParameters();
    // A nonzero flag on the per-draw matrix selects the vec4-array form of the upload.
    auto send = [&](int slot, const Matrix4x4f& matrix) {
        SendGlslBuiltinMatrix(api, variant->perDrawMatrixLocations[slot], parameters.GetPerDrawMatrix(slot).flag != 0, matrix);
    };
    // Checked up front so that work for an unused matrix, above all the inverse below, is skipped.
    const bool uses[kGpuPerDrawMatrixCount] = {variant->perDrawMatrixLocations[0] >= 0, variant->perDrawMatrixLocations[1] >= 0,
                                               variant->perDrawMatrixLocations[2] >= 0, variant->perDrawMatrixLocations[3] >= 0,
                                               variant->perDrawMatrixLocations[4] >= 0, variant->perDrawMatrixLocations[5] >= 0};
    const BuiltinShaderValues& builtins = device.GetBuiltinShaderValues();
    if (world)
    {
        const Matrix4x4f& objectToWorld = device.GetWorldMatrix();
        if (uses[0])
            send(0, objectToWorld);
        if (uses[1])
        {
            Matrix4x4f worldToObject;
            Matrix4x4f::InvertAffine(objectToWorld, worldToObject);
            send(1, worldToObject);
        }
    }
    if (view)
    {
        if (uses[2])
            send(2, builtins.GetMatrix(kShaderMatView));
        if (uses[3])
            send(3, builtins.GetMatrix(kShaderMatInverseView));
    }
    if (projection && uses[4])
        send(4, builtins.GetMatrix(kShaderMatProjection));
    // The combined matrix depends on both inputs, so a change in either one resends it, once.
    if ((view || projection) && uses[5])
        send(5, builtins.GetMatrix(kShaderMatViewProjection));
    // Recorded per variant, and also for matrices this variant does not use, so the next draw with
    // unchanged matrices takes the early return above.
    for (int i = 0; i < 3; ++i)
        variant->matrixGenerations[i] = generations[i];
}
