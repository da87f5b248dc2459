/*
 * Builds and draws a copy program that works without the material system. Create puts the shader
 * texts together from a version line, a macro prologue for the context level and a shared body,
 * then makes the program, the buffers and the state objects. Blit and BlitRect both end in
 * BlitWithUV, which draws only once Create has succeeded. The API, the caps and the state record
 * are taken from the active context's globals at each call, so the context that built the objects
 * has to be current when they are drawn or released.
 */
#include "Runtime/GfxDevice/opengles/GLBlitProgram.h"

#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"
#include "Runtime/GfxDevice/opengles/TextureRecordGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// The prologues let one shader body serve both GLSL dialects. This one leaves DECLARE_FRAG_COLOR
// undefined, so the fragment text declares no output and writes the built-in gl_FragColor.
const char kBlitPrologueLevel1[] = "#define ATTRIBUTE_IN attribute\n#define VARYING_IN varying\n#define VARYING_OUT varying\n"
                                   "#define FRAG_COLOR gl_FragColor\n#define SAMPLE_TEXTURE_2D texture2D\n";
const char kBlitPrologue[] = "#define ATTRIBUTE_IN in\n#define VARYING_IN in\n#define VARYING_OUT out\n"
                             "#define DECLARE_FRAG_COLOR out vec4 fragColor\n#define FRAG_COLOR fragColor\n"
                             "#define SAMPLE_TEXTURE_2D texture\n";
// The version line fills the first placeholder because GLSL accepts #version only ahead of all
// other code. Each vertex packs the position in xy and the texture coordinate in zw.
const char kBlitVertexFormat[] = "%s\n%s\nprecision highp float;\nATTRIBUTE_IN vec4 vertex;\nuniform vec4 uvOffsetAndScale;\n"
                                 "VARYING_OUT vec2 texCoord;\nvoid main()\n{\n    gl_Position = vec4(vertex.xy, 0.0, 1.0);\n"
                                 "    texCoord = vertex.zw * uvOffsetAndScale.zw + uvOffsetAndScale.xy;\n}\n";
// The placeholders take, in order, the version line, the prologue, the optional LinearToSRGB
// function and the output expression. The function has to precede main, which may call it.
const char kBlitFragmentFormat[] = "%s\n%s\nprecision mediump float;\nVARYING_IN vec2 texCoord;\n#ifdef DECLARE_FRAG_COLOR\n"
                                   "    DECLARE_FRAG_COLOR;\n#endif\nuniform sampler2D tex;\n%svoid main()\n{\n"
                                   "    vec4 c = SAMPLE_TEXTURE_2D(tex, texCoord);\n    FRAG_COLOR = %s;\n}\n";
// Step yields 0 or 1 per channel, so mix picks the straight segment below 0.00313 and the power
// curve from there on: 0.002 becomes about 0.026, and 0.5 about 0.735.
const char kBlitLinearToSRGB[] = "vec3 LinearToSRGB(vec3 c)\n{\n    return mix(c * 12.92, pow(c, vec3(0.41666)) * 1.055 - vec3(0.055), "
                                 "step(vec3(0.003130), c));\n}\n";
// [encode sRGB][alpha mode]
const char* const kBlitOutputs[2][2] = {{"vec4(c.rgb, 1.0)", "c"},
                                        {"vec4(LinearToSRGB(c.rgb), 1.0)", "vec4(LinearToSRGB(c.rgb), c.a)"}};

// Clip-space x, y and texture u, v of one triangle that covers the viewport.
const float kBlitTriangle[12] = {-1.0f, 3.0f, 0.0f, 2.0f, -1.0f, -1.0f, 0.0f, 0.0f, 3.0f, -1.0f, 2.0f, 0.0f};
// The corners reach 3 in clip space and 2 in texture space, so across the visible square u = (x +
// 1) / 2 and v = (y + 1) / 2; the viewport's corner (1, 1) samples exactly (1, 1).
const uint16_t kBlitIndices[3] = {0, 1, 2};

const char* BlitVersionLine(int level)
{
    if (IsDesktopGLLevel(level))
        return "#version 150";
    if (level >= kGLContextLevelES30 && level <= kGLContextLevelES31AEP)
        return "#version 300 es";
    // OpenGL ES 2.0 needs no version line: GLSL ES text without one is read as version 1.00.
    return "";
}

const char* BlitPrologue(int level)
{
    return level == kGLContextLevelES20 ? kBlitPrologueLevel1 : kBlitPrologue;
}

int BlitContextLevel()
{
    return gActiveGLCaps != nullptr ? gActiveGLCaps->contextLevel : 0;
}

// Puts the device's viewport and scissor back on every way out of BlitRect.
class BlitViewportScope
{
public:
    explicit BlitViewportScope(GfxDevice& device)
        : m_Device(device), m_ScissorEnabled(device.IsScissorEnabled()), m_Scissor(device.GetScissorRect()), m_Viewport(device.GetViewport())
    {
    }
    // A scissor that was off needs no call, since BlitRect has already disabled it.
    ~BlitViewportScope()
    {
        m_Device.SetViewport(m_Viewport);
        if (m_ScissorEnabled)
            m_Device.SetScissorRect(m_Scissor);
    }
    BlitViewportScope(const BlitViewportScope&) = delete;
    BlitViewportScope& operator=(const BlitViewportScope&) = delete;

private:
    GfxDevice& m_Device;
    bool m_ScissorEnabled;
    RectInt m_Scissor;
    RectInt m_Viewport;
};
} // namespace

core::string GLBlitProgram::VertexSource(int level)
{
    return Format(kBlitVertexFormat, BlitVersionLine(level), BlitPrologue(level));
}

core::string GLBlitProgram::FragmentSource(int level, int alphaMode, bool encodeSRGB)
{
    // Any alphaMode other than 0 keeps the source's alpha.
    return Format(kBlitFragmentFormat, BlitVersionLine(level), BlitPrologue(level), encodeSRGB ? kBlitLinearToSRGB : "",
                  kBlitOutputs[encodeSRGB ? 1 : 0][alphaMode == 0 ? 0 : 1]);
}

bool GLBlitProgram::Create(GfxDevice& device, int alphaMode, int colorMode)
{
    if (program != 0)
        return true;
    GLApi* api = gActiveGLApi;
    if (api == nullptr)
        return false;
    const int level = BlitContextLevel();
    // At most one of the two flags is set for colorMode 1. With decoding switched off the sampler
    // already returns encoded values, and encoding them again in the shader would brighten the
    // copy.
    const bool srgbDecodeOff = colorMode == 1 && gActiveGLCaps != nullptr && gActiveGLCaps->hasSRGBDecode;
    const bool encodeSRGB = colorMode == 1 && !srgbDecodeOff;

    const core::string vertexText = VertexSource(level);
    const core::string fragmentText = FragmentSource(level, alphaMode, encodeSRGB);
    GLuint vertexShader = api->CreateShader(0, vertexText.c_str());
    GLuint fragmentShader = api->CreateShader(4, fragmentText.c_str());
    // Both results are fetched before either is tested, so that two broken shaders both get their
    // logs printed.
    const bool vertexCompiled = api->CheckShader(vertexShader);
    const bool fragmentCompiled = api->CheckShader(fragmentShader);
    if (!vertexCompiled || !fragmentCompiled)
    {
        // CheckShader has printed the driver's log and deleted the one that
        // failed.
        api->DeleteShader(vertexShader);
        api->DeleteShader(fragmentShader);
        return false;
    }
    GLuint linked = api->CreateProgram(vertexShader, 0, 0, 0, fragmentShader);
    // An attribute location takes effect at the next link, so it is bound before LinkProgram.
    // BlitWithUV feeds the vertices to location 0.
    api->glBindAttribLocation(linked, 0, "vertex");
    api->LinkProgram(linked);
    api->DeleteShader(vertexShader);
    api->DeleteShader(fragmentShader);
    if (!api->CheckProgram(linked))
        return false;
    // Stored only after the link check: a nonzero program is the sign of a built record for Create
    // and BlitWithUV, and after a failure the next Create tries again.
    program = linked;
    texLocation = api->glGetUniformLocation(program, "tex");
    uvOffsetAndScaleLocation = api->glGetUniformLocation(program, "uvOffsetAndScale");

    if (srgbDecodeOff)
        sampler = CreateSampler(GL_TEXTURE_2D, 1, 1, 1, 1, 0, false);
    vertexBuffer = api->CreateBuffer(1, sizeof(kBlitTriangle), kBlitTriangle, GL_STATIC_DRAW);
    indexBuffer = api->CreateBuffer(0, sizeof(kBlitIndices), kBlitIndices, GL_STATIC_DRAW);

    GfxDepthState depth = {};
    depth.depthWrite = 0;
    depth.depthFunc = 0;
    depthState = device.CreateDepthState(depth);
    GfxStencilState stencil = {};
    stencil.readMask = 0xFF;
    stencil.writeMask = 0xFF;
    stencil.stencilFuncFront = 8;
    stencil.stencilFuncBack = 8;
    stencilState = device.CreateStencilState(stencil);
    GfxBlendState blend = {};
    for (GfxBlendTargetState& target : blend.renderTargets)
    {
        target.writeMask = 0xF;
        target.srcBlend = 1;
        target.srcBlendAlpha = 1;
        target.dstBlend = 0;
        target.dstBlendAlpha = 0;
        target.blendOp = 0;
        target.blendOpAlpha = 0;
    }
    blendState = device.CreateBlendState(blend);
    GfxRasterState raster = {};
    raster.cullMode = 0;
    raster.depthClip = 1;
    rasterState = device.CreateRasterState(raster);
    return true;
}

// The state objects are only forgotten, as the device owns them. Clearing the whole record lets a
// later Create build a new variant.
void GLBlitProgram::Release()
{
    GLApi* api = gActiveGLApi;
    if (api != nullptr)
    {
        if (program != 0)
            api->DeleteProgram(program);
        if (vertexBuffer != 0)
            api->DeleteBuffer(vertexBuffer);
        if (indexBuffer != 0)
            api->DeleteBuffer(indexBuffer);
        if (sampler != 0)
            DeleteSampler(sampler);
    }
    *this = GLBlitProgram();
}

void GLBlitProgram::Blit(GfxDevice& device, TextureID texture)
{
    const float whole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    BlitWithUV(device, texture, whole);
}

void GLBlitProgram::BlitWithUV(GfxDevice& device, TextureID texture, const float uvOffsetAndScale[4])
{
    GLApi* api = gActiveGLApi;
    DeviceStateRecordGLES* state = gActiveDeviceStateGLES;
    if (api == nullptr || state == nullptr || program == 0)
        return;
    // Without a texture nothing meaningful can be drawn (an out-of-range id
    // has been reported by the lookup).
    const TextureRecordGLES* record = GetTextureRecord(texture);
    if (record == nullptr || record->glName == 0)
        return;

    // glUniform calls write to the program in use, so this has to come before them.
    api->UseProgram(program, false);
    api->SetClipDistances(0);
    // Four floats per vertex make the stride of 16 bytes.
    api->SetVertexAttribute(0, vertexBuffer, 0, 4, 16, 0);
    api->BindElementArrayBuffer(indexBuffer);
    state->BindTextureAndSampler(*api, record->glName, record->target, 0, -1);
    // Bound after the texture call, so that the program's own sampler is the last one set on unit
    // 0.
    if (sampler != 0)
        api->BindSampler(0, sampler);
    api->glUniform1i(texLocation, 0);
    api->glUniform4fv(uvOffsetAndScaleLocation, 1, uvOffsetAndScale);
    device.SetBlendState(blendState);
    device.SetDepthState(depthState);
    device.SetStencilState(stencilState, 0);
    device.SetRasterState(rasterState);
    api->DrawElements(0, 0, 3, 0, 1, 2);
    api->BindElementArrayBuffer(0);
    // A sampler object overrides the parameters of whatever texture is on its unit, so leaving it
    // bound would change later draws that use unit 0.
    if (sampler != 0)
        api->BindSampler(0, 0);
}

void GLBlitProgram::BlitRect(GfxDevice& device, int textureWidth, int textureHeight, TextureID texture, int sourceX, int sourceY,
                             int sourceWidth, int sourceHeight, const RectInt& destination)
{
    // The texture's size must not be zero. For a 256 x 128 texture, the source rectangle (64, 32,
    // 128, 64) becomes offset (0.25, 0.25) and scale (0.5, 0.5).
    const float inverseWidth = 1.0f / static_cast<float>(textureWidth);
    const float inverseHeight = 1.0f / static_cast<float>(textureHeight);
    const float uv[4] = {inverseWidth * static_cast<float>(sourceX), inverseHeight * static_cast<float>(sourceY),
                         inverseWidth * static_cast<float>(sourceWidth), inverseHeight * static_cast<float>(sourceHeight)};
    // Has to be made before the viewport changes, because its constructor records the state to put
    // back.
    BlitViewportScope restore(device);
    device.SetViewport(destination);
    device.DisableScissor();
    BlitWithUV(device, texture, uv);
}
