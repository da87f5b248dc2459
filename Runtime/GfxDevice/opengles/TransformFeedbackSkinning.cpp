/*
 * Skins vertices on the GPU by drawing them as points through a generated vertex shader and
 * capturing its outputs into a destination buffer with transform feedback.
 * UpdateTransformFeedbackPoseBuffer first packs the bone matrices and picks how the shader reads
 * them: plain uniforms, a uniform buffer or a float texture. QueueTransformFeedbackSkinning then
 * checks a request, finds or builds the program for its combination of outputs, bone influences,
 * method and capacity, and stores the request. RunTransformFeedbackSkinning later draws the stored
 * requests and empties the queue. Programs and queued requests live in one static state, and the
 * requests hold plain pointers, so an object that goes away before the run has to be passed to
 * ForgetTransformFeedbackSkinning.
 */
#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinning.h"

#include <algorithm>
#include <map>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/Utilities/stl_allocator.h"

namespace
{
// One linked skinning program. The vertex shader is kept beside it so that
// ReleaseTransformFeedbackSkinning can delete both; the fragment shader is not here because all
// programs share the one in TFSkinState.
struct TFSkinProgram
{
    GLuint program = 0;
    GLuint vertexShader = 0;
    // Uniform location, or the block index for the uniform-buffer method.
    GLint bonesLocation = -1;
};

using TFSkinProgramCache =
    std::map<uint64_t, TFSkinProgram, std::less<uint64_t>, stl_allocator<std::pair<const uint64_t, TFSkinProgram>, kMemGpuSkinningId>>;
using TFSkinPendingRequests = std::multimap<GLuint, TransformFeedbackSkinRequest, std::less<GLuint>,
                                            stl_allocator<std::pair<const GLuint, TransformFeedbackSkinRequest>, kMemGpuSkinningRequestsId>>;

// Process-wide, used from the device thread only.
struct TFSkinState
{
    TFSkinProgramCache programs;
    // Keyed by GL program name, so requests of one program run one after another in the order they
    // were queued. Across programs the order follows the names, not the queueing, so no request
    // may depend on the output of another one in the same run.
    TFSkinPendingRequests pending;
    GLuint fragmentShader = 0;
};

TFSkinState& GetTFSkinState()
{
    static TFSkinState state;
    return state;
}

const GLCapsSection& TFSkinGLCaps()
{
    return GetGraphicsCaps().gles;
}

// Prefers the caps of the bound context and falls back to the device's caps when none are bound.
// The level decides between the ES and the desktop form of the shader text.
int TFSkinContextLevel()
{
    return gActiveGLCaps != nullptr ? gActiveGLCaps->contextLevel : TFSkinGLCaps().contextLevel;
}

// Bytes of one captured vertex.
uint32_t TFSkinCapturedStride(uint32_t flags)
{
    // Positions and normals are three floats, tangents four: all three together take 40 bytes,
    // positions and normals alone 24. The sum has to match the varyings that
    // TFSkinFindOrBuildProgram registers for the same flags, since both the output size and the
    // vertex count are computed from it.
    return ((flags & kTFSkinPositions) != 0 ? 12u : 0u) + ((flags & kTFSkinNormals) != 0 ? 12u : 0u) +
           ((flags & kTFSkinTangents) != 0 ? 16u : 0u);
}

// The shader inputs in location order and their component counts.
int TFSkinInputDimensions(uint32_t bonesPerVertex, uint32_t flags, int (&dimensions)[5])
{
    // This order must stay the same as the layout locations written by
    // TransformFeedbackVertexShaderText. Four bones with normals and tangents fill all five
    // entries: 3, 3, 4, 4, 4. One bone with tangents and no normals gives 3, 1, 4, which puts the
    // tangent at location 2, because a single bone has no weights input.
    int count = 0;
    dimensions[count++] = 3;
    if ((flags & kTFSkinNormals) != 0)
        dimensions[count++] = 3;
    dimensions[count++] = static_cast<int>(bonesPerVertex);
    if (bonesPerVertex > 1)
        dimensions[count++] = static_cast<int>(bonesPerVertex);
    if ((flags & kTFSkinTangents) != 0)
        dimensions[count++] = 4;
    return count;
}

bool TFSkinShaderCompiled(GLApi& api, GLuint shader)
{
    GLint status = GL_FALSE;
    api.glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    return status == GL_TRUE;
}

// Compiles the shared fragment shader on first use and returns the stored one afterwards. It
// exists so that the programs have a fragment stage to link with; its colour is never seen, since
// the draws run with rasterization discarded. A failed compile returns 0 and stores nothing, so
// the next call tries again.
GLuint TFSkinFragmentShader(GLApi& api)
{
    TFSkinState& state = GetTFSkinState();
    if (state.fragmentShader != 0)
        return state.fragmentShader;
    const core::string text = TransformFeedbackFragmentShaderText(TFSkinContextLevel());
    GLuint shader = api.CreateShader(4, text.c_str());
    if (!TFSkinShaderCompiled(api, shader))
    {
        PrintConsole("ERROR: Unable to compile Transform Feedback fragment shader!\n");
        api.DeleteShader(shader);
        return 0;
    }
    state.fragmentShader = shader;
    return shader;
}

// Returns the cached program of the key, or compiles, links and caches a new one. Null means a
// shader or the link failed; failures are not cached, so a later request with the same key builds
// again. The returned pointer stays valid while other programs are added, because map nodes do not
// move.
const TFSkinProgram* TFSkinFindOrBuildProgram(GLApi& api, uint64_t key, int capacity, int bonesPerVertex, uint32_t flags, int kind)
{
    TFSkinState& state = GetTFSkinState();
    const auto found = state.programs.find(key);
    if (found != state.programs.end())
        return &found->second;
    const GLuint fragmentShader = TFSkinFragmentShader(api);
    if (fragmentShader == 0)
        return nullptr;
    const core::string text = TransformFeedbackVertexShaderText(TFSkinContextLevel(), capacity, bonesPerVertex, flags, kind);
    GLuint vertexShader = api.CreateShader(0, text.c_str());
    if (!TFSkinShaderCompiled(api, vertexShader))
    {
        PrintConsole("ERROR: Unable to compile Transform Feedback vertex shader!\n");
        api.DeleteShader(vertexShader);
        return nullptr;
    }
    GLuint program = api.CreateProgram(vertexShader, 0, 0, 0, fragmentShader);
    // The captured outputs are interleaved in this order: position, normal, tangent. With all
    // three, a vertex has its normal at byte 12 and its tangent at byte 24.
    const char* varyings[3];
    int varyingCount = 0;
    if ((flags & kTFSkinPositions) != 0)
        varyings[varyingCount++] = "out_pos";
    if ((flags & kTFSkinNormals) != 0)
        varyings[varyingCount++] = "out_normal";
    if ((flags & kTFSkinTangents) != 0)
        varyings[varyingCount++] = "out_tangent";
    // Has to come before the link: GL takes the list of captured varyings into account only when
    // the program is linked.
    api.glTransformFeedbackVaryings(program, varyingCount, varyings, GL_INTERLEAVED_ATTRIBS);
    api.LinkProgram(program);
    GLint linked = GL_FALSE;
    api.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE)
    {
        PrintConsole("ERROR: Unable to link Transform Feedback shader!\n");
        api.DeleteProgram(program);
        api.DeleteShader(vertexShader);
        return nullptr;
    }
    TFSkinProgram entry;
    entry.program = program;
    entry.vertexShader = vertexShader;
    if (kind == TFMethod::kUniformBuffer)
    {
        const GLuint block = api.glGetUniformBlockIndex(program, "MtxBlock");
        // A block that was not found is GL_INVALID_INDEX, which becomes -1 in the signed field. A
        // block that was found is tied to binding point 0, the one
        // UniformBufferTFMethod::BindForDraw binds its buffer to.
        entry.bonesLocation = static_cast<GLint>(block);
        if (block != GL_INVALID_INDEX)
            api.glUniformBlockBinding(program, block, 0);
    }
    else
    {
        entry.bonesLocation = api.glGetUniformLocation(program, "bones");
        if (kind == TFMethod::kTexture)
        {
            // glUniform1i writes to the program in use, so the program is made current first. The
            // sampler value stays with the program, so setting unit 0 once here is enough for all
            // later draws.
            api.UseProgram(program);
            api.glUniform1i(entry.bonesLocation, 0);
        }
    }
    return &state.programs.emplace(key, entry).first->second;
}

void TFSkinBindTextureUnit0(GLApi& api, GLuint name)
{
    if (gActiveDeviceStateGLES != nullptr)
        gActiveDeviceStateGLES->BindTextureAndSampler(api, name, GL_TEXTURE_2D, 0, -1);
    else
        api.BindTextureOnUnit(0, name, GL_TEXTURE_2D);
}

// The request's inputs: location i reads input i at its offset from the
// first vertex, integer formats converted to the floats the shader declares;
// the other locations (but 0) are switched off.
void TFSkinBindInputs(GLApi& api, const TransformFeedbackSkinRequest& request)
{
    int dimensions[5];
    const int inputs = TFSkinInputDimensions(request.bonesPerVertex, request.flags, dimensions);
    for (int location = 0; location < inputs; ++location)
    {
        // The component count comes from the shader input, not from the stream. The start offset
        // is widened to 64 bits before multiplying: a stream at offset 12 with stride 32 and first
        // vertex 100 starts at byte 3212.
        const SkinInputStream& stream = request.streams[location];
        BufferGLES* buffer = static_cast<BufferGLES*>(stream.buffer);
        const GLuint name = buffer != nullptr && buffer->GetDataBuffer() != nullptr ? buffer->GetDataBuffer()->name : 0;
        api.SetVertexAttribute(location, name, stream.format | kGLVertexAttributeAsFloat, dimensions[location], static_cast<int>(stream.stride),
                               stream.offset + static_cast<uint64_t>(request.firstVertex) * stream.stride);
    }
    const int maximum = std::min(TFSkinGLCaps().maxVertexAttribs, kGLMaxVertexAttributes);
    for (int location = std::max(inputs, 1); location < maximum; ++location)
        api.DisableVertexAttribute(location);
}

// Runs one request. The output gets its storage before it is bound for capture, and the program is
// made current before BindForDraw because the uniform method writes into the current program.
// Bones, inputs and output must all be bound before glBeginTransformFeedback. The caller has
// already switched rasterization off.
void TFSkinRun(GLApi& api, const TFSkinProgram& program, const TransformFeedbackSkinRequest& request)
{
    BufferGLES* destination = static_cast<BufferGLES*>(request.destination);
    const uint64_t needed = static_cast<uint64_t>(request.vertexCount) * TFSkinCapturedStride(request.flags);
    destination->EnsureDataBuffer(0, needed, destination->GetUsageClass());
    DataBufferGLES* output = destination->GetDataBuffer();
    output->EnsureStorage(needed);
    api.BindBufferBase(kGLIndexedTransformFeedback, 0, output->name);
    api.UseProgram(program.program);
    request.pose->method->BindForDraw(api, program.bonesLocation);
    TFSkinBindInputs(api, request);
    // The capture mode must match the draw mode. With points, each input vertex is captured
    // exactly once and in order, so vertex n of the draw lands at n times the captured stride.
    api.glBeginTransformFeedback(GL_POINTS);
    api.glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(request.vertexCount));
    api.glEndTransformFeedback();
    request.pose->method->AfterDraw(api);
    output->MarkWritten();
}
} // namespace

// Methods.

bool UniformTFMethod::SupportsBones(int boneCount)
{
    // A bone takes three vec4 and a vec4 four components; ten vec4 are left out of the count. With
    // 1024 components that is (256 - 10) / 3 = 82, and the comparison is strict, so 81 bones pass
    // and 82 do not. Capacities are multiples of eight, which makes 80 the largest one used.
    const int components = TFSkinGLCaps().maxVertexUniformComponents;
    return boneCount < (components / 4 - 10) / 3;
}

bool UniformTFMethod::Supports(int boneCount) const
{
    return SupportsBones(boneCount);
}

float* UniformTFMethod::GetWriteArea(int floatCount)
{
    m_Values.resize_uninitialized(static_cast<size_t>(floatCount));
    return m_Values.data();
}

// Sends the values at draw time instead of in a commit step, because uniforms belong to the
// program and several poses can share one. The program must already be in use.
void UniformTFMethod::BindForDraw(GLApi& api, GLint bonesLocation)
{
    api.glUniform4fv(bonesLocation, static_cast<GLsizei>(m_Values.size() / 4), m_Values.data());
}

bool UniformBufferTFMethod::SupportsBones(int boneCount)
{
    const GLCapsSection& gl = TFSkinGLCaps();
    // A bone is 48 bytes, three vec4. A 16384-byte block has room for 341 bones, so the largest
    // capacity that fits is 336.
    return gl.hasUniformBuffers && boneCount <= gl.maxUniformBlockSize / 48;
}

bool UniformBufferTFMethod::Supports(int boneCount) const
{
    return SupportsBones(boneCount);
}

UniformBufferTFMethod::~UniformBufferTFMethod()
{
    if (m_Buffer == nullptr)
        return;
    // A buffer still mapped, because Commit did not follow GetWriteArea, is unmapped before it
    // goes back to the pool.
    if (m_Mapped)
        m_Buffer->Unmap();
    GetBufferPool().Release(m_Buffer);
}

// Maps a buffer of exactly the requested size for writing and returns the mapped memory, or null
// if the mapping failed. Commit has to follow before the buffer is used in a draw.
float* UniformBufferTFMethod::GetWriteArea(int floatCount)
{
    const uint64_t bytes = static_cast<uint64_t>(floatCount) * 4;
    GLBufferPool& pool = GetBufferPool();
    // A buffer that reports itself in flight is handed back and another one acquired, instead of
    // being rewritten while a draw may still read it. A change of size replaces it too.
    if (m_Buffer != nullptr && (m_Buffer->InFlight() || m_Buffer->size != bytes))
    {
        pool.Release(m_Buffer);
        m_Buffer = nullptr;
    }
    if (m_Buffer == nullptr)
        m_Buffer = pool.Acquire(bytes, kGLBufferConstant, false);
    m_Buffer->EnsureStorage(bytes);
    void* mapped = m_Buffer->Map(0, bytes, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
    m_Mapped = mapped != nullptr;
    return static_cast<float*>(mapped);
}

void UniformBufferTFMethod::Commit()
{
    if (m_Buffer == nullptr || !m_Mapped)
        return;
    m_Buffer->Unmap();
    m_Mapped = false;
    m_Buffer->MarkWritten();
}

void UniformBufferTFMethod::BindForDraw(GLApi& api, GLint)
{
    if (m_Buffer != nullptr)
        api.BindBufferBase(kGLIndexedUniform, 0, m_Buffer->name);
}

// Records the use by the draw just issued; GetWriteArea asks InFlight before it writes to the
// buffer again.
void UniformBufferTFMethod::AfterDraw(GLApi&)
{
    if (m_Buffer != nullptr)
        m_Buffer->MarkUsed();
}

bool TextureTFMethod::Supports(int boneCount) const
{
    // The texture has one row per bone, so the bone count is limited by the largest texture
    // height.
    return boneCount <= GetGraphicsCaps().maxTextureSize;
}

TextureTFMethod::~TextureTFMethod()
{
    for (GLuint& texture : m_Textures)
        if (texture != 0)
            DeleteTexture(texture);
}

float* TextureTFMethod::GetWriteArea(int floatCount)
{
    m_Values.resize_uninitialized(static_cast<size_t>(floatCount));
    return m_Values.data();
}

void TextureTFMethod::Commit()
{
    GLApi* api = gActiveGLApi;
    // A bone is 12 floats, stored as one row of three RGBA texels. 24 bones make 288 floats, hence
    // 24 rows and an upload of 1152 bytes. Without a bound GLApi or without rows nothing is
    // uploaded.
    const int rows = static_cast<int>(m_Values.size() / 12);
    if (api == nullptr || rows == 0)
        return;
    GLuint& texture = m_Textures[m_Current];
    if (m_Rows[m_Current] < rows || texture == 0)
    {
        if (texture != 0)
            DeleteTexture(texture);
        texture = CreateTexture(GL_TEXTURE_2D, kFormatRGBA32_SFloat, 1, 1, 3, rows, 1);
        m_Rows[m_Current] = rows;
        // Float texels are read unfiltered.
        GLTextureBindScope bind(*api, texture, GL_TEXTURE_2D);
        api->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        api->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    UploadSubImage(texture, GL_TEXTURE_2D, kFormatRGBA32_SFloat, 0, 0, 0, 0, 3, rows, 1, rows * 48, m_Values.data());
}

void TextureTFMethod::BindForDraw(GLApi& api, GLint)
{
    TFSkinBindTextureUnit0(api, m_Textures[m_Current]);
}

void TextureTFMethod::AfterDraw(GLApi& api)
{
    TFSkinBindTextureUnit0(api, 0);
    // Steps through the three textures, 0, 1, 2 and back to 0, so that a Commit following this
    // draw writes to a different texture from the one the draw has just read.
    m_Current = (m_Current + 1) % 3;
}

// The pose buffer owns its method, and with it the uniform values, pooled buffer or textures the
// method holds.
TransformFeedbackSkinPoseBuffer::~TransformFeedbackSkinPoseBuffer()
{
    delete method;
}

// Pose buffers.

bool IsTransformFeedbackSkinningSupported(const GraphicsCaps& caps)
{
    return caps.gles.maxTransformFeedbackBuffers > 0;
}

// Packs the bones into the pose's method, creating or replacing the method as needed. A negative
// count, or a null array with a count above zero, leaves the pose as it was. It must have run
// before the pose is queued, since a pose without a method is rejected there.
void UpdateTransformFeedbackPoseBuffer(TransformFeedbackSkinPoseBuffer& buffer, const Matrix4x4f* bones, int boneCount)
{
    if (boneCount < 0 || (bones == nullptr && boneCount > 0))
        return;
    // Rounds up to a multiple of eight: 5 bones give 8, 8 stay 8 and 9 give 16. The capacity is a
    // constant in the shader and part of the program key, so poses with similar bone counts share
    // a program instead of each needing their own.
    const int capacity = (boneCount + 7) & ~7;
    // The method is replaced only when it cannot hold the new capacity. A pose that moved to a
    // uniform buffer therefore keeps it after shrinking, even if plain uniforms would do again.
    if (capacity != buffer.capacity && buffer.method != nullptr && !buffer.method->Supports(capacity))
    {
        delete buffer.method;
        buffer.method = nullptr;
    }
    buffer.capacity = capacity;
    if (buffer.method == nullptr)
    {
        // Tried in order: plain uniforms, then a uniform buffer, and the texture for whatever
        // neither of them can hold.
        if (UniformTFMethod::SupportsBones(capacity))
            buffer.method = new UniformTFMethod();
        else if (UniformBufferTFMethod::SupportsBones(capacity))
            buffer.method = new UniformBufferTFMethod();
        else
            buffer.method = new TextureTFMethod();
    }
    float* area = buffer.method->GetWriteArea(capacity * 12);
    if (area == nullptr)
        return;
    // The write area arrives uninitialized or invalidated, so it is cleared in full; the slots
    // between the bone count and the capacity end up as zero matrices.
    std::fill(area, area + capacity * 12, 0.0f);
    for (int bone = 0; bone < boneCount; ++bone)
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column)
                area[bone * 12 + row * 4 + column] = bones[bone].Get(row, column);
    buffer.method->Commit();
}

// Programs.

uint64_t TransformFeedbackProgramKey(uint32_t flags, int bonesPerVertex, int methodKind, int capacity)
{
    // Each value has its own bit range: flags below bit 16, bones per vertex from bit 16, method
    // kind from bit 19, capacity from bit 25. Four bones, kind 1 and capacity 24 give 0x300C0000
    // plus the flags. Keys stay distinct only while the flags are below 0x10000 and the bones per
    // vertex below 8.
    return static_cast<uint64_t>(flags) + 0x10000ull * static_cast<uint64_t>(bonesPerVertex) + 0x80000ull * static_cast<uint64_t>(methodKind) +
           0x2000000ull * static_cast<uint64_t>(capacity);
}

core::string TransformFeedbackFragmentShaderText(int level)
{
    const bool es = IsGLESLevel(level);
    core::string text = "#version ";
    text += es ? "300 es" : "150";
    text += "\n";
    text += "\n";
    if (es)
        text += "precision lowp float;\n";
    text += "out vec4 outcol;\n";
    text += "void main(void) { outcol = vec4(1.0, 1.0, 1.0, 1.0); }\n";
    return text;
}

// Writes the skinning shader for one combination of values. Everything that changes the text other
// than the context level is in TransformFeedbackProgramKey, and a new parameter has to be added
// there as well, or different shaders would share a cache entry.
core::string TransformFeedbackVertexShaderText(int level, int capacity, int bonesPerVertex, uint32_t flags, int methodKind)
{
    const bool es = IsGLESLevel(level);
    const bool normals = (flags & kTFSkinNormals) != 0;
    const bool tangents = (flags & kTFSkinTangents) != 0;
    auto location = [](int value) { return Format("%d", value); };
    core::string text = "#version ";
    text += es ? "300 es\n" : "150\n";
    text += "\n";
    // GLSL 1.50 has no layout locations for vertex inputs of its own, so desktop contexts enable
    // the extension; GLSL ES 3.00 has them built in.
    if (!es)
        text += "#extension GL_ARB_explicit_attrib_location : enable\n";
    text += "const int max_bone_count = ";
    text += Format("%d", capacity);
    text += ";\nconst";
    text += es ? " highp " : " ";
    text += "float max_bone_count_inv = 1.0 / float(max_bone_count); \nconst";
    text += es ? " highp " : " ";
    text += "float half_texel = 0.5 * max_bone_count_inv; \nlayout(location=";
    text += "0";
    text += ") in vec3 in_vertex;\n";
    int next = 1;
    if (normals)
    {
        text += "layout(location=";
        text += "1";
        text += ") in vec3 in_normal;\n";
        next = 2;
    }
    if (bonesPerVertex == 2 || bonesPerVertex == 4)
    {
        const char* vector = bonesPerVertex == 2 ? "vec2" : "vec4";
        text += "layout(location=";
        text += location(next);
        text += ") in ";
        text += vector;
        text += " in_boneIndices;\n";
        text += "layout(location=";
        text += location(next + 1);
        text += bonesPerVertex == 2 ? ") in vec2 in_boneWeights;\n" : ") in vec4 in_boneWeights;\n";
    }
    else
    {
        text += "layout(location=";
        text += location(next);
        text += ") in ";
        text += es ? "highp float" : "float";
        text += " in_boneIndices;\n";
    }
    if (tangents)
    {
        text += "layout(location=";
        // The tangent follows the indices, and also the weights when there are any. With normals
        // it is location 3 for one bone and 4 for two or four.
        text += location(bonesPerVertex == 1 ? next + 1 : next + 2);
        text += ") in vec4 in_tangent;\n";
    }
    text += "out vec3 out_pos;\n";
    if (normals)
        text += "out vec3 out_normal;\n";
    if (tangents)
        text += "out vec4 out_tangent;\n";
    text += "\n";
    static const char* const kBoneDeclarations[3] = {"uniform vec4 bones[max_bone_count*3];\n",
                                                     "uniform MtxBlock { vec4 bones[max_bone_count*3]; } Matrices;\n", "uniform sampler2D bones;\n"};
    text += kBoneDeclarations[std::clamp(methodKind, 0, 2)];
    text += "#define GET_MATRIX(idx) ";
    if (methodKind == TFMethod::kUniform)
        text += "mat4( bones[int(idx)*3 + 0], bones[int(idx)*3 + 1], bones[int(idx)*3 + 2]";
    else if (methodKind == TFMethod::kUniformBuffer)
        text += "mat4( Matrices.bones[int(idx)*3 + 0], Matrices.bones[int(idx)*3 + 1], Matrices.bones[int(idx)*3 + 2]";
    else
    {
        text += "mat4(";
        // Samples texel centres: 0.166, 0.5 and 0.833 are the middles of three columns, and
        // half_texel moves the row coordinate to the middle of its row. With a bone count of 8,
        // bone 2 reads at 2/8 + 1/16 = 0.3125.
        text += "textureLod(bones, vec2(0.166, (float(idx) * max_bone_count_inv) + half_texel), 0.0), ";
        text += "textureLod(bones, vec2(0.5, (float(idx) * max_bone_count_inv) + half_texel), 0.0), ";
        text += "textureLod(bones, vec2(0.833, (float(idx) * max_bone_count_inv) + half_texel), 0.0) ";
    }
    // mat4 takes columns, so the stored matrix rows become columns here and the matrix is the
    // transpose of the bone's. That is why the code below multiplies with the vector on the left;
    // swapping the operands would give wrong positions.
    text += ", vec4(0.0, 0.0, 0.0, 1.0))\n\nvoid main(void)\n{\n\tvec4 inpos = vec4(in_vertex.xyz, 1.0);\n";
    if (bonesPerVertex == 2)
    {
        // Two weights are divided by their sum: 0.5 and 0.25 become 2/3 and 1/3. The four-bone
        // branch uses its weights as given, so those have to add up to 1 already.
        text += " vec2 normWeights = in_boneWeights / (in_boneWeights.x + in_boneWeights.y);\n";
        text += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices.x) * normWeights.x;\n";
        text += "\tif(normWeights.y > 0.0)\n";
        text += "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.y) * normWeights.y;\n";
    }
    else if (bonesPerVertex == 4)
    {
        text += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices.x) * in_boneWeights.x;\n";
        for (const char* component : {"y", "z", "w"})
        {
            text += Format("\tif(in_boneWeights.%s > 0.0)\n", component);
            text += Format("\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.%s) * in_boneWeights.%s;\n", component, component);
        }
    }
    else
        text += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices);\n";
    text += "\tout_pos = (inpos * localToWorldMatrix).xyz;\n\tgl_Position = vec4(out_pos.xyz, 1.0);\n";
    if (normals)
        text += "\tout_normal = ( vec4(in_normal.xyz, 0.0) * localToWorldMatrix).xyz;\n";
    // Normals and tangent directions use w = 0, which leaves out the bone's translation. The
    // tangent's own w is passed through unchanged.
    if (tangents)
        text += "\tout_tangent = vec4( ( vec4(in_tangent.xyz, 0.0) * localToWorldMatrix).xyz, in_tangent.w);\n";
    text += "}\n";
    return text;
}

// Requests.

bool QueueTransformFeedbackSkinning(GLApi& api, const SkinInputStream* streams, uint32_t streamCount, TransformFeedbackSkinPoseBuffer* pose,
                                    GfxBuffer* source, uint32_t firstVertex, uint32_t bonesPerVertex, GfxBuffer* destination, uint32_t flags)
{
    // Comes first because the streams are later copied into an array of fixed size inside the
    // request.
    if (streamCount > static_cast<uint32_t>(TransformFeedbackSkinRequest::kMaxStreams))
    {
        ErrorString(Format("Transform feedback skinning: %u vertex streams given, a request holds at most %d; the request is dropped", streamCount,
                           TransformFeedbackSkinRequest::kMaxStreams)
                        .c_str());
        return false;
    }
    if (bonesPerVertex != 1 && bonesPerVertex != 2 && bonesPerVertex != 4)
    {
        ErrorString(Format("Transform feedback skinning: %u bones per vertex (1, 2 or 4 are supported); the request is dropped", bonesPerVertex).c_str());
        return false;
    }
    int dimensions[5];
    const uint32_t inputs = static_cast<uint32_t>(TFSkinInputDimensions(bonesPerVertex, flags, dimensions));
    const uint32_t stride = TFSkinCapturedStride(flags);
    // A stride of 0 means no output was asked for; letting it through would divide by zero when
    // the vertex count is worked out. More streams than shader inputs are accepted, fewer are not.
    if (pose == nullptr || pose->method == nullptr || destination == nullptr || streams == nullptr || streamCount < inputs || stride == 0)
    {
        ErrorString("Transform feedback skinning: the request lacks bone poses, a destination, captured outputs or a stream per shader input; "
                    "it is dropped");
        return false;
    }
    for (uint32_t i = 0; i < inputs; ++i)
        if (streams[i].format >= kGLVertexFormatCount)
        {
            ErrorString(Format("Transform feedback skinning: input %u has vertex format %d, which does not exist; the request is dropped", i,
                               static_cast<int>(streams[i].format))
                            .c_str());
            return false;
        }
    const int kind = pose->method->GetKind();
    const uint64_t key = TransformFeedbackProgramKey(flags, static_cast<int>(bonesPerVertex), kind, pose->capacity);
    const TFSkinProgram* program = TFSkinFindOrBuildProgram(api, key, pose->capacity, static_cast<int>(bonesPerVertex), flags, kind);
    if (program == nullptr)
        return false;
    TransformFeedbackSkinRequest request;
    std::copy(streams, streams + streamCount, request.streams);
    request.streamCount = streamCount;
    request.source = source;
    request.pose = pose;
    request.firstVertex = firstVertex;
    request.bonesPerVertex = bonesPerVertex;
    request.destination = destination;
    // The destination decides how many vertices are skinned: as many whole captured vertices as
    // fit. 4000 bytes at a stride of 40 give 100 vertices. The source streams must hold that many
    // from firstVertex on.
    request.vertexCount = static_cast<uint32_t>(destination->GetBufferSize() / stride);
    request.flags = flags;
    GetTFSkinState().pending.emplace(program->program, request);
    return true;
}

void RunTransformFeedbackSkinning(GLApi& api)
{
    TFSkinState& state = GetTFSkinState();
    if (state.pending.empty())
        return;
    api.EnableCap(kGLCapRasterizerDiscard);
    for (const auto& [name, request] : state.pending)
    {
        // The key is computed again because the pose may have been updated since it was queued. If
        // its capacity or method now leads to another program than the one the request was stored
        // under, the request is skipped.
        const uint64_t key = TransformFeedbackProgramKey(request.flags, static_cast<int>(request.bonesPerVertex), request.pose->method->GetKind(),
                                                         request.pose->capacity);
        const auto found = state.programs.find(key);
        if (found != state.programs.end() && found->second.program == name)
            TFSkinRun(api, found->second, request);
    }
    state.pending.clear();
    api.DisableCap(kGLCapRasterizerDiscard);
    // Uniform buffer binding points are touched only where the context has them. Clearing both
    // bindings keeps the last bones and the last output from staying bound after the run.
    if (TFSkinGLCaps().maxUniformBufferBindings > 0)
        api.BindBufferBase(kGLIndexedUniform, 0, 0);
    api.BindBufferBase(kGLIndexedTransformFeedback, 0, 0);
}

// Deletes the GL objects and drops the queued requests without running them. Resetting the
// fragment shader name to 0 makes the next queued request compile everything anew.
void ReleaseTransformFeedbackSkinning(GLApi& api)
{
    TFSkinState& state = GetTFSkinState();
    state.pending.clear();
    for (auto& [key, program] : state.programs)
    {
        api.DeleteProgram(program.program);
        api.DeleteShader(program.vertexShader);
    }
    state.programs.clear();
    api.DeleteShader(state.fragmentShader);
    state.fragmentShader = 0;
}

// Drops the queued requests that refer to the object as pose, source, destination or any of their
// streams. The address is only compared, never followed. Call it before the object is destroyed,
// or the next run would read through a dangling pointer.
void ForgetTransformFeedbackSkinning(const void* object)
{
    TFSkinPendingRequests& pending = GetTFSkinState().pending;
    for (auto it = pending.begin(); it != pending.end();)
    {
        const TransformFeedbackSkinRequest& request = it->second;
        bool uses = request.pose == object || request.destination == object || request.source == object;
        for (uint32_t i = 0; i < request.streamCount; ++i)
            uses = uses || request.streams[i].buffer == object;
        it = uses ? pending.erase(it) : std::next(it);
    }
}

size_t GetTransformFeedbackProgramCount()
{
    return GetTFSkinState().programs.size();
}

size_t GetQueuedTransformFeedbackSkinningCount()
{
    return GetTFSkinState().pending.size();
}

// Looks the key up without building anything; 0 if no such program is cached.
GLuint GetTransformFeedbackProgram(uint64_t key)
{
    const TFSkinState& state = GetTFSkinState();
    const auto found = state.programs.find(key);
    return found != state.programs.end() ? found->second.program : 0;
}
