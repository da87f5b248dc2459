#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/opengles/ApiGLES.h"

// The GL side of textures: the tables from engine formats, dimensions and
// GLSL sampler types to GL values, texture storage, uploads, copies and
// sampler settings. GL thread only.

// Texture dimensions as the engine numbers them.
enum GLTextureDimension : int32_t
{
    kGLTexDim2D = 2,
    kGLTexDim3D = 3,
    kGLTexDimCube = 4,
    kGLTexDim2DArray = 5,
    kGLTexDimCubeArray = 6,
    kGLTexDimBuffer = 7,
};

// The GL target of a dimension 2 to 7; 0 for any other value.
GLenum GetGLTextureTarget(int dimension);
// The dimension of a target (the two multisample targets give 2 and 5); -1
// for any other target.
int TargetToDimension(GLenum target);
// The dimension's target; the texture's name does not change it.
GLenum ResolveTextureTarget(int dimension, GLuint name);
int SamplerTypeToDimension(GLenum samplerType);
bool IsMultisampleSamplerType(GLenum samplerType);

// The GL form of a vertex format (the shared table of the bound GLApi):
// GL type in the low 32 bits, kGLVertexFormatInteger, kGLVertexFormatNormalized.
uint64_t GetGLVertexFormat(int vertexFormat);

// The GL form of a GraphicsFormat for the caps of the bound GLApi; a value
// outside 0..146 answers the all-zero entry of format 0.
const GLFormatEntry& GetGLFormat(GraphicsFormat format);
// The GraphicsFormat of a GL internal format made outside the engine; 8 for
// one that is not listed.
GraphicsFormat GLInternalFormatToGraphicsFormat(GLenum internalFormat);

// Binds a texture on the active unit and puts the unit's previous binding
// back when it ends (the cache skips both when nothing changes).
class GLTextureBindScope
{
public:
    GLTextureBindScope(GLApi& api, GLuint name, GLenum target) : m_Api(api)
    {
        if (api.GetActiveTextureUnit() < 0 || api.GetActiveTextureUnit() >= kGLMaxTextureUnits)
            api.SetActiveTextureUnit(0);
        const int unit = api.GetActiveTextureUnit();
        m_Name = api.GetBoundTexture(unit);
        m_Target = api.GetBoundTextureTarget(unit);
        api.BindTexture(name, target);
    }
    ~GLTextureBindScope()
    {
        if (m_Target != 0)
            m_Api.BindTexture(m_Name, m_Target);
    }
    GLTextureBindScope(const GLTextureBindScope&) = delete;
    GLTextureBindScope& operator=(const GLTextureBindScope&) = delete;

private:
    GLApi& m_Api;
    GLuint m_Name;
    GLenum m_Target;
};

// Texture objects. Every operation that binds a texture binds it on the
// active unit and puts that unit's previous binding back afterwards.
GLuint GenTexture();
GLuint CreateTexture(GLenum target, GraphicsFormat format, int mipCount, int samples, int width, int height, int depth);
// Nothing for 0 or -1; unbinds it from every unit first; the name becomes -1.
void DeleteTexture(GLuint& name);
// Allocates the levels (a texture already made immutable is left as it is);
// the number of usable mip levels, which block formats lower.
int CreateTextureStorage(GLuint name, GLenum target, GraphicsFormat format, int mipCount, int samples, int width,
                         int height, int depth);
int GetUsableMipLevels(GraphicsFormat format, int mipCount);
// On the texture bound on the active unit. False, with the error logged, when
// the size is not a multiple of the tile size.
bool CreateSparseStorage(GLenum target, int mipCount, GraphicsFormat format, int width, int height, int& tileWidth,
                         int& tileHeight, int& sparseLevels);
void CommitTexturePages(GLenum target, int level, int x, int y, int z, int width, int height, int depth, bool commit);
void SetTextureBuffer(GLuint name, GraphicsFormat format, GLuint buffer);
void UploadImage(GLuint name, GLenum target, int faceOrSlice, GraphicsFormat format, int level, int width, int height,
                 int depth, int imageSize, const void* data);
void UploadSubImage(GLuint name, GLenum target, GraphicsFormat format, int level, int x, int y, int z, int width,
                    int height, int depth, int imageSize, const void* data);
struct GLImageRegion
{
    GLuint name;
    GLenum target;
    int level;
    int x, y, z; // z: the depth coordinate of 3D textures, else the slice
};
void CopyImage(const GLImageRegion& source, const GLImageRegion& destination, int width, int height, int depth,
               int sliceCount, int mipCount);
void GenerateMips(GLuint name, GLenum target);

// A texture's sampling (filter 0 point, 1 bilinear, 2 trilinear; wrap 0
// repeat, 1 clamp, 2 mirror, 3 mirror once; comparison 0 compare, 1 none,
// others leave GL as it is).
struct GLSamplerDesc
{
    int filter = 0;
    int wrapU = 0, wrapV = 0, wrapW = 0;
    int anisoLevel = 0;
    float mipBias = 0.0f;
    bool hasMips = false;
    int comparison = 1;
};
// On the texture bound to the target of the active unit.
void ApplySamplerState(GLenum target, const GLSamplerDesc& sampler, bool srgbDecode);
// Channels: 0..3 red, green, blue, alpha, 4 zero, 5 one.
void SetSwizzle(GLenum target, int r, int g, int b, int a);
// With texture swizzles, makes the texture sample as its format describes
// where the GL storage holds the channels otherwise (alpha kept in red, blue
// first): the alpha of an Alpha8 texture stored as GL_R8 is its red.
void ApplyFormatSwizzle(GLuint name, GLenum target, GraphicsFormat format);
GLuint CreateSampler(GLenum target, int filter, int wrapU, int wrapV, int wrapW, int anisoLevel, bool srgbDecode);
void DeleteSampler(GLuint& sampler);
