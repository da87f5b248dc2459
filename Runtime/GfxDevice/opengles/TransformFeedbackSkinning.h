#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GPUSkinning.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

struct DataBufferGLES;

// Skinning on the GPU without compute: a generated vertex shader blends each
// vertex by its bone matrices and transform feedback writes the results into
// the destination buffer while rasterization is off. The bone matrices reach
// the shader in one of three ways (TFMethod), chosen per pose buffer by the
// bone count the limits allow. GL thread only.

// Request flags: what is captured (positions are always computed).
enum TransformFeedbackSkinFlags : uint32_t
{
    kTFSkinPositions = 1,
    kTFSkinNormals = 2,
    kTFSkinTangents = 4,
};

// How the bone matrices (three vec4 rows each) reach the shader.
class TFMethod
{
public:
    enum Kind : int32_t
    {
        kUniform = 0,
        kUniformBuffer = 1,
        kTexture = 2
    };
    explicit TFMethod(Kind kind) : m_Kind(kind) {}
    virtual ~TFMethod() = default;
    TFMethod(const TFMethod&) = delete;
    TFMethod& operator=(const TFMethod&) = delete;

    Kind GetKind() const { return m_Kind; }
    // Room for floatCount floats the pose is written into; null when none
    // could be had.
    virtual float* GetWriteArea(int floatCount) = 0;
    virtual void Commit() = 0;
    virtual void BindForDraw(GLApi& api, GLint bonesLocation) = 0;
    virtual void AfterDraw(GLApi& api) = 0;
    virtual bool Supports(int boneCount) const = 0;

private:
    Kind m_Kind;
};

// Program uniforms: below (U / 4 - 10) / 3 bones, U the vertex uniform
// components.
class UniformTFMethod : public TFMethod
{
public:
    UniformTFMethod() : TFMethod(kUniform) {}
    float* GetWriteArea(int floatCount) override;
    void Commit() override {}
    void BindForDraw(GLApi& api, GLint bonesLocation) override;
    void AfterDraw(GLApi&) override {}
    bool Supports(int boneCount) const override;
    static bool SupportsBones(int boneCount);

private:
    dynamic_array<float> m_Values{kMemGfxDevice};
};

// One uniform buffer at binding point 0: with uniform buffers, up to the
// block size / 48 bones.
class UniformBufferTFMethod : public TFMethod
{
public:
    UniformBufferTFMethod() : TFMethod(kUniformBuffer) {}
    ~UniformBufferTFMethod() override;
    float* GetWriteArea(int floatCount) override;
    void Commit() override;
    void BindForDraw(GLApi& api, GLint bonesLocation) override;
    void AfterDraw(GLApi& api) override;
    bool Supports(int boneCount) const override;
    static bool SupportsBones(int boneCount);

private:
    DataBufferGLES* m_Buffer = nullptr;
    bool m_Mapped = false;
};

// Three RGBA float textures 3 texels wide, one row per bone, used in turn.
class TextureTFMethod : public TFMethod
{
public:
    TextureTFMethod() : TFMethod(kTexture) {}
    ~TextureTFMethod() override;
    float* GetWriteArea(int floatCount) override;
    void Commit() override;
    void BindForDraw(GLApi& api, GLint bonesLocation) override;
    void AfterDraw(GLApi& api) override;
    bool Supports(int boneCount) const override;
    int GetCurrentTexture() const { return m_Current; }
    GLuint GetTextureName(int index) const { return m_Textures[index]; }

private:
    dynamic_array<float> m_Values{kMemGfxDevice};
    GLuint m_Textures[3] = {};
    int m_Rows[3] = {};
    int m_Current = 0;
};

// The device's pose buffer: the bone capacity (bone count rounded up to 8)
// and the method chosen for it.
class TransformFeedbackSkinPoseBuffer : public GPUSkinPoseBuffer
{
public:
    ~TransformFeedbackSkinPoseBuffer() override;

    int capacity = 0;
    TFMethod* method = nullptr;
};

// Transform feedback exists on the context (OpenGL ES 3 and desktop levels).
bool IsTransformFeedbackSkinningSupported(const GraphicsCaps& caps);
// The GPU-skinning bit of GraphicsCaps::gpuSkinningCaps the device sets
// where transform feedback is supported.
constexpr uint32_t kGpuSkinningCapsTransformFeedback = 0x1;
// Rounds the bone count up to 8, keeps or replaces the method, and stores the
// first three rows of each matrix (12 floats per bone) through it.
void UpdateTransformFeedbackPoseBuffer(TransformFeedbackSkinPoseBuffer& buffer, const Matrix4x4f* bones, int boneCount);

// The program cache key of a request.
uint64_t TransformFeedbackProgramKey(uint32_t flags, int bonesPerVertex, int methodKind, int capacity);
// The generated shader texts for a context level.
core::string TransformFeedbackVertexShaderText(int level, int capacity, int bonesPerVertex, uint32_t flags, int methodKind);
core::string TransformFeedbackFragmentShaderText(int level);

// A skinning request: up to 7 inputs, one per shader input in location order
// (position, normal, bone indices, bone weights, tangent, as the flags and the
// bones per vertex ask), each read at its offset from the first vertex.
struct TransformFeedbackSkinRequest
{
    static constexpr int kMaxStreams = 7;
    SkinInputStream streams[kMaxStreams];
    uint32_t streamCount = 0;
    GfxBuffer* source = nullptr;
    TransformFeedbackSkinPoseBuffer* pose = nullptr;
    uint32_t firstVertex = 0;
    uint32_t bonesPerVertex = 0;
    GfxBuffer* destination = nullptr;
    uint32_t vertexCount = 0;
    uint32_t flags = 0;
};

// Finds or builds the request's program and queues the request under it;
// false (with an error) for a request that cannot be run: more streams than
// a request holds, bones per vertex other than 1, 2 or 4, nothing captured,
// an input format outside the vertex formats, or a program that does not
// build (its console message printed).
bool QueueTransformFeedbackSkinning(GLApi& api, const SkinInputStream* streams, uint32_t streamCount, TransformFeedbackSkinPoseBuffer* pose,
                                    GfxBuffer* source, uint32_t firstVertex, uint32_t bonesPerVertex, GfxBuffer* destination, uint32_t flags);
// Runs every queued request in program order with rasterization off.
void RunTransformFeedbackSkinning(GLApi& api);
// Deletes the shared fragment shader and every cached program, and forgets
// the queued requests.
void ReleaseTransformFeedbackSkinning(GLApi& api);
// Drops the queued requests that use the pose buffer or GPU buffer (it is
// being deleted).
void ForgetTransformFeedbackSkinning(const void* object);
size_t GetTransformFeedbackProgramCount();
size_t GetQueuedTransformFeedbackSkinningCount();
// The cached program of a key (0 when none).
GLuint GetTransformFeedbackProgram(uint64_t key);
