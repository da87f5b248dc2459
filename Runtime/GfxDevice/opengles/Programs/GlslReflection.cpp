/*
 * Queries a linked GL program for its active resources and fills a GpuProgramParameters with them.
 * Uniform blocks and atomic counter buffers are read first because the uniform pass looks both up
 * by index; storage blocks come last because they pair up with the counters that pass collected.
 * Each uniform goes through name and placement fixes before it is added as a value, counter,
 * sampler or image. When an index record is given, it also receives GL uniform indices for values,
 * samplers and per-draw matrices.
 */
#include "Runtime/GfxDevice/opengles/Programs/GlslReflection.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string_view>
#include <vector>

#include "Runtime/GfxDevice/GlslShaderSections.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/InstancingMode.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
constexpr GLsizei kGlslReflectNameCapacity = 1024;
constexpr int32_t kGlslTypeFloat = 0;
constexpr int32_t kGlslTypeInt = 1;
constexpr int32_t kGlslTypeBool = 2;
constexpr int32_t kGlslTypeUInt = 5;

// Describes how a GL value type is registered. Vectors have one row and their component count as
// columns. GL names matrices columns first, so GL_FLOAT_MAT2x3 is listed with 3 rows and 2
// columns.
struct GlslValueType
{
    GLenum type;
    int32_t baseType;
    uint8_t rows;
    uint8_t columns;
    bool matrix;
};

const GlslValueType kGlslValueTypes[] = {
    {GL_FLOAT, kGlslTypeFloat, 1, 1, false},
    {GL_FLOAT_VEC2, kGlslTypeFloat, 1, 2, false},
    {GL_FLOAT_VEC3, kGlslTypeFloat, 1, 3, false},
    {GL_FLOAT_VEC4, kGlslTypeFloat, 1, 4, false},
    {GL_INT, kGlslTypeInt, 1, 1, false},
    {GL_INT_VEC2, kGlslTypeInt, 1, 2, false},
    {GL_INT_VEC3, kGlslTypeInt, 1, 3, false},
    {GL_INT_VEC4, kGlslTypeInt, 1, 4, false},
    {GL_UNSIGNED_INT, kGlslTypeUInt, 1, 1, false},
    {GL_UNSIGNED_INT_VEC2, kGlslTypeUInt, 1, 2, false},
    {GL_UNSIGNED_INT_VEC3, kGlslTypeUInt, 1, 3, false},
    {GL_UNSIGNED_INT_VEC4, kGlslTypeUInt, 1, 4, false},
    {GL_BOOL, kGlslTypeBool, 1, 1, false},
    {GL_BOOL_VEC2, kGlslTypeBool, 1, 2, false},
    {GL_BOOL_VEC3, kGlslTypeBool, 1, 3, false},
    {GL_BOOL_VEC4, kGlslTypeBool, 1, 4, false},
    {GL_FLOAT_MAT2, kGlslTypeFloat, 2, 2, true},
    {GL_FLOAT_MAT3, kGlslTypeFloat, 3, 3, true},
    {GL_FLOAT_MAT4, kGlslTypeFloat, 4, 4, true},
    {GL_FLOAT_MAT2x3, kGlslTypeFloat, 3, 2, true},
    {GL_FLOAT_MAT2x4, kGlslTypeFloat, 4, 2, true},
    {GL_FLOAT_MAT3x2, kGlslTypeFloat, 2, 3, true},
    {GL_FLOAT_MAT3x4, kGlslTypeFloat, 4, 3, true},
    {GL_FLOAT_MAT4x2, kGlslTypeFloat, 2, 4, true},
    {GL_FLOAT_MAT4x3, kGlslTypeFloat, 3, 4, true},
};

// GL_FLOAT_MAT<columns>x<rows>, the square forms by their own names.
const GLenum kGlslMatrixTypes[3][3] = {
    {GL_FLOAT_MAT2, GL_FLOAT_MAT2x3, GL_FLOAT_MAT2x4},
    {GL_FLOAT_MAT3x2, GL_FLOAT_MAT3, GL_FLOAT_MAT3x4},
    {GL_FLOAT_MAT4x2, GL_FLOAT_MAT4x3, GL_FLOAT_MAT4},
};

struct GlslImageType
{
    GLenum type;
    bool buffer;
};

const GlslImageType kGlslImageTypes[] = {
    {GL_IMAGE_2D, false},        {GL_IMAGE_3D, false},        {GL_IMAGE_CUBE, false},        {GL_IMAGE_BUFFER, true},
    {GL_IMAGE_2D_ARRAY, false},  {GL_INT_IMAGE_2D, false},    {GL_INT_IMAGE_3D, false},      {GL_INT_IMAGE_CUBE, false},
    {GL_INT_IMAGE_BUFFER, true}, {GL_INT_IMAGE_2D_ARRAY, false}, {GL_UNSIGNED_INT_IMAGE_2D, false},
    {GL_UNSIGNED_INT_IMAGE_3D, false}, {GL_UNSIGNED_INT_IMAGE_CUBE, false}, {GL_UNSIGNED_INT_IMAGE_BUFFER, true},
    {GL_UNSIGNED_INT_IMAGE_2D_ARRAY, false},
};

const GlslValueType* FindGlslValueType(GLenum type)
{
    for (const GlslValueType& row : kGlslValueTypes)
        if (row.type == type)
            return &row;
    return nullptr;
}

const GlslImageType* FindGlslImageType(GLenum type)
{
    for (const GlslImageType& row : kGlslImageTypes)
        if (row.type == type)
            return &row;
    return nullptr;
}

bool GlslNameStartsWith(const core::string& name, std::string_view prefix)
{
    return std::string_view(name).substr(0, prefix.size()) == prefix;
}

// The minimum of 4 characters leaves at least one for the name once the suffix is cut, so a bare
// "[0]" does not match.
bool GlslNameEndsWithFirstElement(const core::string& name)
{
    return name.size() >= 4 && std::string_view(name).substr(name.size() - 3) == "[0]";
}

// Holds an atomic counter until the storage blocks are known, and also serves as the record of a
// storage block there. The taken flag marks a counter already paired with a block.
struct GlslCounter
{
    core::string name;
    int32_t binding;
    int32_t offset;
    bool taken;
};

// Holds the state of a single reflection run; parameters, name ids and record belong to the
// caller. The program has to be current while it runs, because sampler units are set with
// glUniform1i, which acts on the current program.
class GlslReflector
{
public:
    GlslReflector(GLApi& api, GLuint program, GpuProgramParameters& parameters, dynamic_array<int32_t>* nameIds, GlslProgramIndexRecord* record,
                  int32_t objectId)
        : m_Api(api), m_Gl(api.GetCaps().gles), m_Program(program), m_Parameters(parameters), m_NameIds(nameIds), m_Record(record),
          m_ObjectId(objectId)
    {
    }

    void Run()
    {
        // Cleared first because the later steps append to its lists.
        if (m_Record != nullptr)
            *m_Record = GlslProgramIndexRecord();
        ReflectUniformBlocks();
        ReflectAtomicCounterBuffers();
        GLint uniforms = 0;
        m_Api.glGetProgramiv(m_Program, GL_ACTIVE_UNIFORMS, &uniforms);
        for (GLint index = 0; index < uniforms; ++index)
            ReflectUniform(static_cast<GLuint>(index));
        ReflectStorageBlocks();
        // Comes after the last parameter is added, so that the size covers them all.
        m_Parameters.ComputeValueBufferSize();
        FillIndexRecord();
    }

private:
    void Error(const core::string& message) { ErrorStringObject(message.c_str(), m_ObjectId); }

    void ReflectUniformBlocks()
    {
        if (!m_Gl.hasUniformBuffers)
            return;
        std::vector<GpuProgramParameters::ConstantBuffer>& buffers = m_Parameters.GetConstantBuffers();
        buffers.clear();
        GLint blocks = 0;
        m_Api.glGetProgramiv(m_Program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
        for (GLint block = 0; block < blocks; ++block)
        {
            // Each block is bound to the point equal to its own index, which is also stored as
            // bindIndex. The buffer's position in the list equals the block index too, and struct
            // members rely on that when they look up their buffer.
            m_Api.glUniformBlockBinding(m_Program, static_cast<GLuint>(block), static_cast<GLuint>(block));
            char name[kGlslReflectNameCapacity] = {};
            m_Api.glGetActiveUniformBlockName(m_Program, static_cast<GLuint>(block), kGlslReflectNameCapacity, nullptr, name);
            GLint size = 0;
            m_Api.glGetActiveUniformBlockiv(m_Program, static_cast<GLuint>(block), GL_UNIFORM_BLOCK_DATA_SIZE, &size);
            GpuProgramParameters::ConstantBuffer buffer;
            buffer.nameID = ShaderPropertyIdFromName(name);
            buffer.size = size;
            buffer.bindIndex = block;
            // Compares 15 characters, the length of the prefix, so names with anything after it
            // match as well.
            if (std::strncmp(name, "VeltoInstancing", 15) == 0)
                buffer.kind = kGpuConstantBufferInstancing;
            buffers.push_back(std::move(buffer));
        }
    }

    void ReflectAtomicCounterBuffers()
    {
        if (!m_Gl.hasProgramInterfaceQuery || m_Api.glGetProgramInterfaceiv == nullptr || m_Api.glGetProgramResourceiv == nullptr)
            return;
        GLint count = 0;
        m_Api.glGetProgramInterfaceiv(m_Program, GL_ATOMIC_COUNTER_BUFFER, GL_ACTIVE_RESOURCES, &count);
        for (GLint buffer = 0; buffer < count; ++buffer)
        {
            const GLenum property = GL_BUFFER_BINDING;
            GLint binding = -1;
            m_Api.glGetProgramResourceiv(m_Program, GL_ATOMIC_COUNTER_BUFFER, static_cast<GLuint>(buffer), 1, &property, 1, nullptr, &binding);
            // Kept in buffer index order, since a counter uniform names its buffer by that index.
            m_AtomicBindings.push_back(binding);
        }
    }

    GLint ActiveUniformValue(GLuint index, GLenum property)
    {
        // Stays -1 if the driver writes nothing, which callers read the same way as GL's own
        // answer for a uniform outside a block.
        GLint value = -1;
        m_Api.glGetActiveUniformsiv(m_Program, 1, &index, property, &value);
        return value;
    }

    // Places a structure member; false when the uniform is skipped. On true
    // the member's name, offset and structure index are set for the adders.
    bool PlaceStructMember(const core::string& fullName, int32_t block, int32_t& offset, core::string& name, int32_t& structIndex)
    {
        core::string structName, memberName, error;
        int32_t element = 0;
        // A name that is not a struct member passes through with its name, offset and structure
        // index unchanged.
        if (!SplitStructParameterName(fullName, structName, memberName, element, error))
            return true;
        if (!IsInstancingSupported())
        {
            EmitLog(Format("GLSL: ignoring struct parameter '%s'.", fullName.c_str()).c_str(), kLogModeScriptingWarning, __FILE__, __LINE__,
                    m_ObjectId);
            return false;
        }
        if (block < 0)
        {
            Error(Format("GLSL: struct parameter '%s' resides outside of a uniform block.", fullName.c_str()));
            return false;
        }
        if (!error.empty())
        {
            Error(Format("GLSL: %s. Ignoring.", error.c_str()));
            return false;
        }
        std::vector<GpuProgramParameters::ConstantBuffer>& buffers = m_Parameters.GetConstantBuffers();
        if (static_cast<size_t>(block) >= buffers.size())
            return false;
        std::vector<GpuProgramParameters::StructParameter>& structs = buffers[static_cast<size_t>(block)].structs;
        const int32_t structID = ShaderPropertyIdFromName(structName.c_str());
        auto found = std::find_if(structs.begin(), structs.end(), [&](const GpuProgramParameters::StructParameter& s) { return s.nameID == structID; });
        // Later elements add no members; they only raise the array size, so seeing element 2 makes
        // it at least 3. Element 0 must have registered the struct before them, otherwise an error
        // is logged.
        if (element != 0)
        {
            if (found == structs.end())
                Error(Format("GLSL: unexpected struct parameter '%s'.", fullName.c_str()));
            else
                found->arraySize = std::max(found->arraySize, element + 1);
            return false;
        }
        // The struct size is measured as the distance between the same member in elements 0 and 1.
        // With S[0].a at offset 16 and S[1].a at 48, the stride is 32.
        core::string secondName = structName;
        secondName.append("[1].");
        secondName += memberName;
        const GLchar* names[1] = {secondName.c_str()};
        GLuint second = GL_INVALID_INDEX;
        m_Api.glGetUniformIndices(m_Program, 1, names, &second);
        if (second == GL_INVALID_INDEX)
        {
            Error(Format("GLSL: Cannot determine the struct size for '%s'.", fullName.c_str()));
            return false;
        }
        const int32_t stride = ActiveUniformValue(second, GL_UNIFORM_OFFSET) - offset;
        if (found == structs.end())
        {
            GpuProgramParameters::StructParameter added;
            added.nameID = structID;
            added.index = offset;
            added.elementSize = stride;
            added.arraySize = 1;
            structs.push_back(std::move(added));
            // Looked up anew because push_back may have moved the elements and made the old
            // iterator invalid.
            found = structs.end() - 1;
        }
        // Members can arrive in any order, so the struct's start is the lowest offset seen so far.
        // If the first member was at 32 and this one is at 16, the start drops to 16 and the
        // earlier member's relative index grows from 0 to 16.
        if (offset < found->index)
        {
            const int32_t moved = found->index - offset;
            for (GpuProgramParameters::StructMember& member : found->members)
                member.index += moved;
            found->index = offset;
        }
        // From here on the offset is relative to the struct's start, not to the block.
        offset -= found->index;
        name = memberName;
        structIndex = static_cast<int32_t>(found - structs.begin());
        return true;
    }

    // Matrices held as vec4 arrays ("trinxa_mtx<R>x<C>name"): their real type,
    // count and name. False when the uniform is skipped.
    bool ReadVec4ArrayMatrix(core::string& name, GLenum& type, GLint& size, uint8_t& flags)
    {
        if (!GlslNameStartsWith(name, "trinxa_mtx"))
            return true;
        if (type != GL_FLOAT_VEC4)
        {
            Error("GLSL: Invalid type in trinxa vectorized matrix");
            return false;
        }
        // The prefix takes 10 characters, so the digits sit at 10 and 12 and the name begins at
        // 13. A shorter name yields zeros and fails the range check below.
        const int rows = name.size() >= 13 ? name[10] - '0' : 0;
        const int columns = name.size() >= 13 ? name[12] - '0' : 0;
        if (rows < 2 || rows > 4 || columns < 2 || columns > 4)
        {
            Error("GLSL: Invalid matrix dimensions in shader!");
            return false;
        }
        // The table is indexed columns first. For "trinxa_mtx4x3foo[0]" with size 3, rows are 4
        // and columns 3, giving GL_FLOAT_MAT3x4, and the size becomes 3 / 3 = 1.
        type = kGlslMatrixTypes[columns - 2][rows - 2];
        size /= columns;
        name = name.substr(13);
        // The driver reports "[0]" because of the vec4 array. For a single matrix it must go, or
        // the caller would take it for an array; with several matrices it stays and the caller
        // strips it.
        if (size == 1 && GlslNameEndsWithFirstElement(name))
            name.resize(name.size() - 3);
        flags = 3;
        return true;
    }

    // Reads one active uniform, works out where it lives and what it is called, and passes it on.
    // The order matters: struct placement rewrites the name that matrix decoding then examines,
    // and decoding sets the size that decides whether it is an array.
    void ReflectUniform(GLuint index)
    {
        char text[kGlslReflectNameCapacity] = {};
        GLint size = 0;
        GLenum type = 0;
        m_Api.glGetActiveUniform(m_Program, index, kGlslReflectNameCapacity, nullptr, &size, &type, text);
        // Built-in uniforms are supplied by GL and are not parameters.
        if (std::strncmp(text, "gl_", 3) == 0)
            return;
        core::string name(text, kMemTempAlloc);
        const GLint location = m_Api.glGetUniformLocation(m_Program, text);
        int32_t block = -1;
        int32_t offset = -1;
        // No location means the uniform may sit in a block, so its byte offset and block index are
        // asked for instead.
        if (location == -1 && m_Gl.hasUniformBuffers)
        {
            offset = ActiveUniformValue(index, GL_UNIFORM_OFFSET);
            block = ActiveUniformValue(index, GL_UNIFORM_BLOCK_INDEX);
            // Still no block, so the program interface is asked as a second source where it is
            // available.
            if (block < 0 && m_Gl.hasProgramInterfaceQuery && m_Api.glGetProgramResourceiv != nullptr)
            {
                const GLenum property = GL_BLOCK_INDEX;
                m_Api.glGetProgramResourceiv(m_Program, GL_UNIFORM, index, 1, &property, 1, nullptr, &block);
            }
        }
        // Remembers which uniform owns a location, so that the record can be filled from
        // parameters that know only their location.
        if (m_Record != nullptr && location != -1 && block < 0)
            m_LocationUniforms[location] = static_cast<int32_t>(index);
        // A parameter's place is a location outside blocks and a byte offset inside them.
        int32_t place = block < 0 ? location : offset;

        int32_t structIndex = -1;
        if (!PlaceStructMember(core::string(text, kMemTempAlloc), block, place, name, structIndex))
            return;

        uint8_t flags = 1;
        if (!ReadVec4ArrayMatrix(name, type, size, flags))
            return;

        // Zero marks a plain uniform. An array declared with one element is reported as "name[0]"
        // with size 1 and gets array size 1, so the two remain distinct.
        int32_t arraySize = 0;
        const bool firstElement = GlslNameEndsWithFirstElement(name);
        if (firstElement || size > 1)
        {
            if (firstElement)
                name.resize(name.size() - 3);
            else if (!m_Gl.allowsUnnamedUniformArrays)
            {
                Error(Format("GLSL: unsupported array parameter '%s'", name.c_str()));
                return;
            }
            arraySize = size;
        }
        else if (GlslNameStartsWith(name, "trinxa_zcmp"))
            name = name.substr(11);

        AddUniform(index, name, type, location, place, arraySize, block, structIndex, flags);
    }

    // Chooses the kind of parameter by GL type, trying value types, atomic counters, samplers and
    // images in that order. A type that matches none of them is dropped without a message.
    void AddUniform(GLuint index, const core::string& name, GLenum type, GLint location, int32_t place, int32_t arraySize, int32_t block,
                    int32_t structIndex, uint8_t flags)
    {
        if (const GlslValueType* value = FindGlslValueType(type))
        {
            if (value->matrix)
                m_Parameters.AddMatrixParam(name.c_str(), place, arraySize, value->baseType, value->rows, value->columns, block, structIndex, m_NameIds,
                                            flags);
            else
                m_Parameters.AddVectorParam(name.c_str(), place, arraySize, value->baseType, value->columns, block, structIndex, m_NameIds);
            return;
        }
        if (type == GL_UNSIGNED_INT_ATOMIC_COUNTER)
        {
            if (!m_Gl.hasProgramInterfaceQuery || m_Api.glGetProgramResourceiv == nullptr)
                return;
            core::string counter = name;
            // Drops the suffix so that the counter's name can equal that of its storage block:
            // "items_counter" becomes "items".
            if (counter.size() >= 8 && std::string_view(counter).substr(counter.size() - 8) == "_counter")
                counter.resize(counter.size() - 8);
            const GLenum property = GL_ATOMIC_COUNTER_BUFFER_INDEX;
            GLint buffer = -1;
            m_Api.glGetProgramResourceiv(m_Program, GL_UNIFORM, index, 1, &property, 1, nullptr, &buffer);
            // The uniform gives a buffer index, which is translated to the binding point read
            // earlier; an index out of range gives -1.
            const int32_t binding = buffer >= 0 && static_cast<size_t>(buffer) < m_AtomicBindings.size() ? m_AtomicBindings[buffer] : -1;
            m_Counters.push_back({counter, binding, ActiveUniformValue(index, GL_UNIFORM_OFFSET), false});
            return;
        }
        const int dimension = SamplerTypeToDimension(type);
        if (dimension >= 0)
        {
            // Units are handed out in the order samplers are met, starting at 0, and buffer
            // samplers draw from the same count.
            const int32_t unit = m_NextTextureUnit++;
            m_Api.glUniform1i(location, unit);
            if (dimension == 7)
                m_Parameters.AddBufferParam(name.c_str(), static_cast<int32_t>(static_cast<uint32_t>(unit) | 0x80000000u), m_NameIds);
            else
                m_Parameters.AddTextureParam(name.c_str(), unit, -1, IsMultisampleSamplerType(type), dimension, m_NameIds);
            if (m_Record != nullptr)
                m_Record->samplerUniforms.push_back(static_cast<int32_t>(index));
            return;
        }
        if (const GlslImageType* image = FindGlslImageType(type))
        {
            GLint unit = 0;
            // Image units are read from the program, not assigned, since OpenGL ES fixes them
            // through the shader's binding layout.
            m_Api.glGetUniformiv(m_Program, location, &unit);
            m_Parameters.AddUAVParam(name.c_str(), unit, image->buffer ? 0x40000000 : 0, m_NameIds);
        }
    }

    void ReflectStorageBlocks()
    {
        if (!m_Gl.hasProgramInterfaceQuery || m_Api.glGetProgramInterfaceiv == nullptr || m_Api.glGetProgramResourceiv == nullptr ||
            m_Api.glGetProgramResourceName == nullptr)
            return;
        GLint count = 0;
        m_Api.glGetProgramInterfaceiv(m_Program, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES, &count);
        // Keyed by binding, so buffers are added in ascending binding order whatever order the
        // driver lists them in. A later block with the same binding replaces the earlier entry.
        std::map<int32_t, GlslCounter> blocks;
        for (GLint block = 0; block < count; ++block)
        {
            char name[kGlslReflectNameCapacity] = {};
            m_Api.glGetProgramResourceName(m_Program, GL_SHADER_STORAGE_BLOCK, static_cast<GLuint>(block), kGlslReflectNameCapacity, nullptr, name);
            const GLenum property = GL_BUFFER_BINDING;
            GLint binding = -1;
            m_Api.glGetProgramResourceiv(m_Program, GL_SHADER_STORAGE_BLOCK, static_cast<GLuint>(block), 1, &property, 1, nullptr, &binding);
            GlslCounter entry{core::string(name, kMemTempAlloc), -1, 0, false};
            // A block takes the first free counter of its own name, and the flag keeps that
            // counter from being used again. Without a match the counter binding stays -1.
            for (GlslCounter& counter : m_Counters)
                if (!counter.taken && counter.name.compare(name) == 0)
                {
                    entry.binding = counter.binding;
                    entry.offset = counter.offset;
                    counter.taken = true;
                    break;
                }
            blocks[binding] = std::move(entry);
        }
        for (const auto& [binding, block] : blocks)
            m_Parameters.AddBufferParam(block.name.c_str(), binding, m_NameIds, block.binding, block.offset);
        // Counters with no block of their name still become buffer parameters, with -1 as the
        // buffer's binding.
        for (const GlslCounter& counter : m_Counters)
            if (!counter.taken)
                m_Parameters.AddBufferParam(counter.name.c_str(), -1, m_NameIds, counter.binding, counter.offset);
    }

    // Translates locations back to uniform indices. It runs last, so the entries follow the order
    // in which the parameters hold their values at the end.
    void FillIndexRecord()
    {
        if (m_Record == nullptr)
            return;
        auto uniformAt = [&](int32_t location) {
            const auto found = m_LocationUniforms.find(location);
            // A location that no recorded uniform owns gives -1.
            return found == m_LocationUniforms.end() ? -1 : found->second;
        };
        for (const GpuProgramParameters::ValueParameter& value : m_Parameters.GetValues())
            m_Record->valueUniforms.push_back(uniformAt(value.index));
        for (int32_t slot = 0; slot < kGpuPerDrawMatrixCount; ++slot)
        {
            const GpuProgramParameters::PerDrawMatrixSlot& matrix = m_Parameters.GetPerDrawMatrix(slot);
            // Only matrices set by location have a uniform index here; an absent one or one inside
            // a constant buffer gets -1.
            m_Record->perDrawMatrixUniforms[slot] = matrix.offset >= 0 && matrix.bufferNameID == 0 ? uniformAt(matrix.offset) : -1;
        }
    }

    GLApi& m_Api;
    const GLCapsSection& m_Gl;
    GLuint m_Program;
    GpuProgramParameters& m_Parameters;
    dynamic_array<int32_t>* m_NameIds;
    GlslProgramIndexRecord* m_Record;
    int32_t m_ObjectId;
    int32_t m_NextTextureUnit = 0;
    std::vector<int32_t> m_AtomicBindings;
    std::vector<GlslCounter> m_Counters;
    std::map<int32_t, int32_t> m_LocationUniforms;
};
} // namespace

void ReflectGlslProgram(GLApi& api, GLuint program, GpuProgramParameters& parameters, dynamic_array<int32_t>* nameIds, GlslProgramIndexRecord* record,
                        int32_t objectId)
{
    // The reflector is a temporary that lives for this call only, so its references to the
    // caller's objects do not outlast it.
    GlslReflector(api, program, parameters, nameIds, record, objectId).Run();
}
