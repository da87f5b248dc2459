#pragma once

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/BinarySubProgramWriter.h"
#include "Runtime/Shaders/GpuProgram.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Tests/StoredShader.h"

class Camera;
class GameObject;
struct SharedRendererScene;

// What the forward frames on Mesa's software driver share: a lit GLSL program
// (position and normal in, the world and view-projection matrices, "_Color"
// and the main light's direction and colour), its one-pass forward-base
// shader, the heap-trimming guard both halves of each frame benchmark run
// under, and the frame itself (device, camera, target, the raw GL frame's
// start and its check against the engine's frame).

inline constexpr char kForwardLitBenchmarkProgram[] =
    "#version 300 es\n"
    "#ifdef VERTEX\n"
    "uniform highp mat4 velto_ObjectToWorld;\n"
    "uniform highp mat4 velto_MatrixVP;\n"
    "in highp vec4 in_POSITION0;\n"
    "in highp vec3 in_NORMAL0;\n"
    "out mediump vec3 vs_NORMAL0;\n"
    "void main()\n"
    "{\n"
    "    vs_NORMAL0 = normalize(mat3(velto_ObjectToWorld) * in_NORMAL0);\n"
    "    gl_Position = velto_MatrixVP * (velto_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0));\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "precision mediump float;\n"
    "uniform mediump vec4 _Color;\n"
    "uniform mediump vec4 _WorldSpaceLightPos0;\n"
    "uniform mediump vec4 _LightColor0;\n"
    "in mediump vec3 vs_NORMAL0;\n"
    "layout(location = 0) out mediump vec4 SV_Target0;\n"
    "void main()\n"
    "{\n"
    "    float diffuse = max(dot(normalize(vs_NORMAL0), _WorldSpaceLightPos0.xyz), 0.0);\n"
    "    SV_Target0 = vec4(_Color.rgb * (0.2 + _LightColor0.rgb * diffuse), 1.0);\n"
    "}\n"
    "#endif\n";

// One forward-base pass of the lit program, no keywords, both faces drawn
// (as the raw frames draw them), depth test less-equal with writes. Null
// when the program does not build on the device.
inline Shader* CreateForwardLitBenchmarkShader(const char* name)
{
    const std::string code = kForwardLitBenchmarkProgram;
    BinarySubProgramWriter entry;
    entry.Header(kBinarySubProgramSamplerIndexVersion, 4).Word(0).String(code);
    entry.Word(0x3).Word(2).Int(0).Int(0).Int(1).Int(1).Word(0).Word(0);
    Shader* shader = CreateObjectFromCode<Shader>();
    const std::vector<uint8_t> data = ProgramDataOf({entry.Data()});
    shader->GetProgramData().assign(data.data(), data.data() + data.size());
    SerializedPass pass;
    pass.m_Type = kSerializedPassNormal;
    pass.m_State.m_Name = "FORWARD";
    pass.m_State.culling = SerializedShaderFloatValue(0.0f);
    pass.m_State.zTest = SerializedShaderFloatValue(4.0f);
    pass.m_State.zWrite = SerializedShaderFloatValue(1.0f);
    pass.m_State.zClip = SerializedShaderFloatValue(1.0f);
    pass.m_State.m_Tags.tags[GetShaderTagID("LightMode")] = GetShaderTagID("ForwardBase");
    pass.m_ProgramMask = (1u << kShaderSlotVertex) | (1u << kShaderSlotFragment);
    for (int32_t slot : {kShaderSlotVertex, kShaderSlotFragment})
    {
        SerializedSubProgram& variant = pass.m_Programs[slot].m_SubPrograms.emplace_back();
        variant.m_GpuProgramType = 4;
        variant.m_BlobIndex = 0;
        variant.m_Channels.Bind(0, 0);
        variant.m_Channels.Bind(1, 1);
    }
    SerializedSubShader subShader;
    subShader.m_Passes = {pass};
    SerializedShader& parsed = *shader->GetParsedForm();
    parsed.m_Name = name;
    parsed.m_SubShaders = {subShader};
    SerializedProperty colorProperty;
    colorProperty.m_Name = "_Color";
    colorProperty.m_Description = "Color";
    colorProperty.m_Type = kSerializedPropertyColor;
    parsed.m_Props = {colorProperty};
    shader->SetName(name);
    shader->SetBaked(true);
    shader->EnsureBuilt();
    return shader->IsSupported() ? shader : nullptr;
}

// Mesa's software driver allocates and frees 64 KB upload buffers at every
// draw. With the C library's heap trimming on, whether a frame hands pages
// back to the kernel and faults them in again depends on where the heap top
// happens to lie, which changes from run to run and between the two frames
// (the same device draws without the loop measured 11 ms of CPU in one run
// and 29 ms in the next). Both frames run with trimming off, so that they
// measure the drawing; the threshold goes back to the library's default
// after.
class BenchmarkHeapTrimmingOff
{
public:
    BenchmarkHeapTrimmingOff() { mallopt(M_TRIM_THRESHOLD, 1 << 30); }
    ~BenchmarkHeapTrimmingOff() { mallopt(M_TRIM_THRESHOLD, 128 * 1024); }
    BenchmarkHeapTrimmingOff(const BenchmarkHeapTrimmingOff&) = delete;
    BenchmarkHeapTrimmingOff& operator=(const BenchmarkHeapTrimmingOff&) = delete;
};

// A frame benchmark's hold on the engine's device, made before the frame's
// scene: the program's other benchmarks leave devices of their own (a null
// one, or none) as the engine's, GL layers of their own as the active one,
// and draw on the GL device's context behind its state cache. The GL device
// becomes the engine's, its GL layer the active one, its state cache
// dropped; what was there before comes back after (a GL layer only if one
// was active).
class BenchmarkFrameDeviceScope
{
public:
    BenchmarkFrameDeviceScope();
    ~BenchmarkFrameDeviceScope();
    BenchmarkFrameDeviceScope(const BenchmarkFrameDeviceScope&) = delete;
    BenchmarkFrameDeviceScope& operator=(const BenchmarkFrameDeviceScope&) = delete;

private:
    GfxDevice* m_Previous;
    GLApi* m_PreviousApi;
    GLCapsSection* m_PreviousCaps;
};

// The lit frame of 750x1334 both frame benchmarks draw: the OpenGL ES device
// with GLSL programs and the global pass context, a camera of its own looking
// along +z, the frame's colour and depth surfaces, the forward loop's
// dispatch, and what the raw GL baselines need to draw the same frame and
// check it.
class BenchmarkForwardFrame
{
public:
    static constexpr int kWidth = 750;
    static constexpr int kHeight = 1334;

    // The lit program's uniforms, -1 for those the program lacks.
    struct LitUniforms
    {
        GLint objectToWorld = -1;
        GLint viewProjection = -1;
        GLint color = -1;
        GLint lightPosition = -1;
        GLint lightColor = -1;
    };

    // The shader names and property names, the benchmarks' object model, and
    // the program's GL device made current with GLSL programs; false
    // without a GL context.
    bool StartDevice();
    // The screen of the frame's size, a camera at `position` looking along
    // +z (clearing nothing: the frame's clear is BeginFrame's) and the
    // frame's colour and depth surfaces.
    // The surfaces go at the program's end (AtBenchmarkProgramEnd): the
    // scenes that hold a frame live as long as the program, and the colour
    // surface's texture record would outlast the device's resource table.
    void CreateCamera(const Vector3f& position, float fieldOfView, float nearClip, float farClip);
    void ReleaseSurfaces();
    // One directional light shining along `direction`, as the cull leaves it
    // in the scene; the objects' light lists are the caller's.
    static void AddDirectionalLight(SharedRendererScene& scene, const Vector4f& direction, const Vector4f& color);

    // The target and the clear, through the device.
    void BeginFrame();
    // The camera's forward loop over the scene's prepared nodes.
    void RenderForwardLoop(SharedRendererScene& scene);
    std::vector<uint8_t> ReadFrame(GLuint framebuffer);
    // Pixels whose red differs from the clear colour's.
    static size_t DrawnPixels(const std::vector<uint8_t>& pixels);

    static LitUniforms FindLitUniforms(GLApi& api, GLuint program);
    // The raw frame's framebuffer, viewport, depth and blend state and clear,
    // as the engine's frame has them.
    static void BeginRawFrame(GLApi& api, GLuint framebuffer);
    // False, with the benchmark skipped, when the frame's scene is not
    // `ready` (no GL context, or the lit program did not build).
    static bool SceneReady(benchmark::State& state, bool ready);
    // Called in the raw frame's loop after its glFinish, the first time
    // only (`checked` is then set), outside the measure: the raw frame in
    // `framebuffer` drew within 1% as many pixels as `engineFrame`, which
    // drew some. False, with the benchmark skipped with `mismatch`, when
    // not: the loop is to stop.
    bool CheckRawFrameOnce(benchmark::State& state, bool& checked, const std::vector<uint8_t>& engineFrame, GLuint framebuffer,
                           const char* mismatch);

    GfxDeviceGLES* device = nullptr;
    Shader* shader = nullptr;
    GameObject* cameraObject = nullptr;
    Camera* camera = nullptr;
    Matrix4x4f worldToCamera;
    Matrix4x4f projection;
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
};

// Runs `teardown(userData)` when the program's benchmarks have all run, in
// the reverse order of the calls, while the program-long device still lives:
// what program-long scenes made on it goes before the process ends.
void AtBenchmarkProgramEnd(void (*teardown)(void*), void* userData);
void RunBenchmarkProgramEnd();
