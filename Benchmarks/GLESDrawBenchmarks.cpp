/*
 * Measures uniform preparation and a whole lit frame, each through the device and as plain GL
 * calls. One shared scene builds both programs, the sphere buffers and the render surfaces on
 * first use, and packs shader values into byte arrays that SetShaders hands to the device. The
 * uniform half and the frame half of the scene are checked separately, so one can fail without
 * stopping the other's benchmarks. The raw variants borrow GL objects the device made, and finish
 * with InvalidateState because they changed GL state the device keeps a record of.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Benchmarks/BenchmarkForwardFrame.h"
#include "Benchmarks/BenchmarkSphere.h"
#include "Benchmarks/GLESBenchmarkDevice.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Programs/GlslGpuProgramGLES.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

// On Mesa's software driver, through the OpenGL ES device against the same
// work called raw on GL:
// - the per-draw preparation of a program with 20 vec4 uniforms whose values
//   did not change (SetBuiltinPerDrawConstants) against the 20 glUniform4fv
//   calls a program without the value cache would make;
// - a frame of 15 lit spheres of 2,048 triangles at 750x1334, read back:
//   each sphere's world matrix and DrawBuffers against glUniformMatrix4fv,
//   the attribute pointers and glDrawElements on the device's own program
//   and buffers, both ending with the same glReadPixels.
namespace
{
constexpr int kDrawUniformCount = 20;
constexpr int kDrawFrameWidth = 750;
constexpr int kDrawFrameHeight = 1334;
// The scene lays these out as 3 columns by 5 rows. Another count changes the number of rows, and
// the grid then no longer sits centred in the view.
constexpr int kDrawMeshCount = 15;
constexpr int kDrawSphereSegments = 32;

// Both stages share one text, and each is compiled with either VERTEX or FRAGMENT defined. The
// normal goes through the plain upper 3x3 of the world matrix, which is right only for uniform
// scale; its length is restored by normalize in the fragment stage. _LightDirection is not
// normalized there and must be a unit vector. With a diffuse term of 0.8 the colour is scaled by
// 0.2 + 0.8 * 0.8 = 0.84.
const char kDrawLitProgram[] = "#version 300 es\n"
                               "#ifdef VERTEX\n"
                               "uniform highp mat4 velto_ObjectToWorld;\n"
                               "uniform highp mat4 velto_MatrixVP;\n"
                               "in highp vec4 in_POSITION0;\n"
                               "in highp vec3 in_NORMAL0;\n"
                               "out highp vec3 vs_NORMAL0;\n"
                               "void main()\n"
                               "{\n"
                               "    vs_NORMAL0 = mat3(velto_ObjectToWorld) * in_NORMAL0;\n"
                               "    gl_Position = velto_MatrixVP * (velto_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0));\n"
                               "}\n"
                               "#endif\n"
                               "#ifdef FRAGMENT\n"
                               "precision mediump float;\n"
                               "uniform vec4 _Color;\n"
                               "uniform vec4 _LightDirection;\n"
                               "in highp vec3 vs_NORMAL0;\n"
                               "out vec4 fragColor;\n"
                               "void main()\n"
                               "{\n"
                               "    float diffuse = max(dot(normalize(vs_NORMAL0), _LightDirection.xyz), 0.0);\n"
                               "    fragColor = vec4(_Color.rgb * (0.2 + 0.8 * diffuse), 1.0);\n"
                               "}\n"
                               "#endif\n";

// Builds the declarations and the sum in one pass; for two uniforms the sum would be "_Value0 +
// _Value1". Every uniform feeds the output colour because a GLSL compiler may drop one that does
// not. A dropped uniform has location -1, and glUniform4fv silently ignores that location, so the
// raw benchmark would measure less than it counts.
std::string UniformProgramText()
{
    std::string uniforms, sum;
    for (int i = 0; i < kDrawUniformCount; ++i)
    {
        uniforms += "uniform vec4 _Value" + std::to_string(i) + ";\n";
        sum += (i == 0 ? "" : " + ") + std::string("_Value") + std::to_string(i);
    }
    return "#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\nvoid main() { gl_Position = in_POSITION0; }\n#endif\n"
           "#ifdef FRAGMENT\nprecision mediump float;\n" +
           uniforms + "out vec4 c;\nvoid main() { c = " + sum + "; }\n#endif\n";
}

// Scales uniformly as well as translating, with the offset in column 3, so the scale applies
// first. With x = -1.2 and scale 0.55, the point (1, 0, 0) lands at x = 0.55 - 1.2 = -0.65.
Matrix4x4f DrawTranslation(float x, float y, float z, float scale)
{
    Matrix4x4f m = Matrix4x4f::identity;
    m.Get(0, 0) = m.Get(1, 1) = m.Get(2, 2) = scale;
    m.Get(0, 3) = x;
    m.Get(1, 3) = y;
    m.Get(2, 3) = z;
    return m;
}

// Keeps everything the draw benchmarks reuse between runs. Each program goes with its own
// parameters and packed values, and the three must be passed to SetShaders together, since the
// bytes are laid out by those parameters.
struct GLESDrawScene
{
    GfxDeviceGLES* device = nullptr;
    GpuProgram* uniformProgram = nullptr;
    GpuProgramParameters uniformParameters;
    dynamic_array<uint8_t> uniformValues{kMemTempAlloc};
    GLint uniformLocations[kDrawUniformCount] = {};

    GpuProgram* litProgram = nullptr;
    GpuProgramParameters litParameters;
    dynamic_array<uint8_t> litValues{kMemTempAlloc};
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    GfxBuffer* vertices = nullptr;
    GfxBuffer* indices = nullptr;
    int indexCount = 0;
    int vertexCount = 0;
    VertexDeclaration* declaration = nullptr;
    Matrix4x4f worlds[kDrawMeshCount];
    // Holds 750 * 1334 * 4 = 4,002,000 bytes. A row is 3,000 bytes, a multiple of 4, so GL's
    // default pack alignment adds no padding and glReadPixels fills the vector exactly.
    std::vector<uint8_t> pixels = std::vector<uint8_t>(static_cast<size_t>(kDrawFrameWidth) * kDrawFrameHeight * 4);

    static GLESDrawScene& Get()
    {
        static GLESDrawScene scene;
        return scene;
    }

    // Returns null both when creation fails and when the program is not supported, so callers test
    // only the pointer. The size passed includes the terminating zero.
    GpuProgram* Build(const std::string& text, GpuProgramParameters& parameters)
    {
        GpuProgramCreationRecord record;
        record.shaderName = "Benchmark";
        GpuProgram* program = CreateGlslGpuProgram(3, reinterpret_cast<const uint8_t*>(text.c_str()), static_cast<uint32_t>(text.size() + 1), record);
        // The parameters come back in an object this method must delete. They are copied out
        // first, whether or not the program turns out to be usable.
        if (record.outParameters != nullptr)
        {
            parameters = *record.outParameters;
            delete record.outParameters;
        }
        return program != nullptr && program->IsSupported() ? program : nullptr;
    }
    // The program, its parameters and its values sit at the same index, 1, in three parallel
    // arrays of six, with the other slots null. The arrays are locals, while the value bytes they
    // point to belong to the scene and outlive the call.
    void SetShaders(GpuProgram* program, GpuProgramParameters& parameters, const dynamic_array<uint8_t>& values)
    {
        GpuProgram* programs[6] = {nullptr, program, nullptr, nullptr, nullptr, nullptr};
        GpuProgramParameters* blocks[6] = {nullptr, &parameters, nullptr, nullptr, nullptr, nullptr};
        const uint8_t* buffers[6] = {nullptr, values.data(), nullptr, nullptr, nullptr, nullptr};
        device->SetShadersThreadable(programs, blocks, buffers);
    }

    GLESDrawScene()
    {
        InitializeShaderPropertyNames();
        device = GetGLESBenchmarkDevice();
        // Set only after GetGLESBenchmarkDevice returns, because the first call of that function
        // ends by removing the console hook, which would undo one set earlier. The hook silences
        // messages from the program builds below and is removed whether or not there is a device.
        SetConsoleHook([](void*, const char*, va_list) { return true; }, nullptr);
        if (device != nullptr)
        {
            // Comes before the first Build call, which creates GLSL programs.
            InstallGlslGpuPrograms();
            BuildUniformProgram();
            BuildFrame();
        }
        SetConsoleHook(nullptr, nullptr);
    }

    void BuildUniformProgram()
    {
        uniformProgram = Build(UniformProgramText(), uniformParameters);
        if (uniformProgram == nullptr)
            return;
        ShaderPropertySheet sheet(kMemShader);
        for (int i = 0; i < kDrawUniformCount; ++i)
        {
            const std::string name = "_Value" + std::to_string(i);
            // Only the first component differs between the uniforms: _Value7 is about (0.07, 0.02,
            // 0.03, 0.04).
            sheet.SetVector(FastPropertyName(name.c_str()), Vector4f(0.01f * i, 0.02f, 0.03f, 0.04f), 0);
            // Asked for once here, so the raw benchmark's loop pays only for glUniform4fv and not
            // for name lookups.
            uniformLocations[i] = device->GetApi().glGetUniformLocation(static_cast<GlslGpuProgramGLES*>(uniformProgram)->GetCurrentGLProgram(),
                                                                        name.c_str());
        }
        // Packs the sheet's values into uniformValues. The sheet is a local and ends with this
        // method; later SetShaders calls need only the packed bytes.
        uniformParameters.WriteValues(&sheet, nullptr, uniformValues, 0, nullptr, nullptr);
    }

    void BuildFrame()
    {
        litProgram = Build(kDrawLitProgram, litParameters);
        color = device->CreateRenderColorSurface(device->CreateTextureID(), kDrawFrameWidth, kDrawFrameHeight, 1, 1, kTexDim2D, kFormatRGBA8_UNorm, 0);
        depth = device->CreateRenderDepthSurface(TextureID(), kDrawFrameWidth, kDrawFrameHeight, 1, 1, kTexDim2D, kFormatD24_UNorm_S8_UInt, 0);
        // The scene lives as long as the program; its surfaces go while the
        // device still does.
        AtBenchmarkProgramEnd(
            [](void* scene)
            {
                GLESDrawScene& self = *static_cast<GLESDrawScene*>(scene);
                // The loop runs over the addresses of the members, so setting *surface to null
                // clears the scene's own pointer and not a copy.
                for (RenderSurfaceBase** surface : {&self.color, &self.depth})
                {
                    if (*surface != nullptr)
                        self.device->DestroyRenderSurface(*surface);
                    *surface = nullptr;
                }
            },
            this);
        const BenchmarkSphereBuffers sphere = UploadBenchmarkSphere(*device, kDrawSphereSegments);
        vertices = sphere.vertices;
        indices = sphere.indices;
        indexCount = sphere.indexCount;
        vertexCount = sphere.vertexCount;
        declaration = sphere.declaration;
        // i % 3 picks the column and i / 3 the row: i = 0 is at (-1.2, -2.4), i = 7 at the centre
        // (0, 0) and i = 14 at (1.2, 2.4). All spheres are 6 units in front of the camera, which
        // looks along negative z.
        for (int i = 0; i < kDrawMeshCount; ++i)
            worlds[i] = DrawTranslation(-1.2f + 1.2f * (i % 3), -2.4f + 1.2f * (i / 3), -6.0f, 0.55f);
    }

    // BuildFrame carries on when the lit program could not be built, so this has to be checked
    // before BeginFrame. It is also false when there was no device, as the members then keep their
    // null defaults.
    bool FrameReady() const { return litProgram != nullptr && color != nullptr && declaration != nullptr; }

    // Target, clear, camera and the lit program with its values.
    void BeginFrame()
    {
        RenderTargetSetup binding = MakeEmptyRenderTargetSetup();
        binding.color[0] = color;
        binding.colorCount = 1;
        binding.depth = depth;
        device->SetRenderTargets(binding);
        device->SetViewport(RectInt(0, 0, kDrawFrameWidth, kDrawFrameHeight));
        device->Clear(7, ColorRGBAf(0.1f, 0.1f, 0.15f, 1.0f), 1.0f, 0);
        device->SetDepthState(device->CreateDepthState(GfxDepthState{1, 4}));
        device->SetRasterState(device->CreateRasterState(GfxRasterState{0, 0, 0.0f, 1, {0, 0, 0}}));
        Matrix4x4f projection = Matrix4x4f::zero;
        // Half the vertical field of view is 0.5 radians, so f is about 1.83. The x factor is f *
        // 1334 / 750, about 3.26, which keeps spheres round in a frame taller than it is wide.
        const float f = 1.0f / std::tan(0.5f);
        projection.Get(0, 0) = f * kDrawFrameHeight / kDrawFrameWidth;
        projection.Get(1, 1) = f;
        // These two terms put the near plane at 1 and the far plane at 20. At z = -1 the clip
        // depth is (21 - 40) / 19 = -1 with w = 1, giving -1; at z = -20 it is (420 - 40) / 19 =
        // 20 with w = 20, giving 1.
        projection.Get(2, 2) = -21.0f / 19.0f;
        projection.Get(2, 3) = -40.0f / 19.0f;
        projection.Get(3, 2) = -1.0f;
        device->SetProjectionMatrix(projection);
        device->SetViewMatrix(Matrix4x4f::identity);
        // Packed on the first frame and reused afterwards, so a timed loop pays for it at most
        // once. The values here are fixed; different ones would take effect only if litValues were
        // emptied first.
        if (litValues.empty())
        {
            ShaderPropertySheet sheet(kMemShader);
            sheet.SetVector(FastPropertyName("_Color"), Vector4f(0.9f, 0.6f, 0.3f, 1.0f), 0);
            // A unit vector, as the shader expects: 0.6 * 0.6 + 0.8 * 0.8 = 1.
            sheet.SetVector(FastPropertyName("_LightDirection"), Vector4f(0.0f, 0.6f, 0.8f, 0.0f), 0);
            litParameters.WriteValues(&sheet, nullptr, litValues, 0, nullptr, nullptr);
        }
        SetShaders(litProgram, litParameters, litValues);
    }
};

void BM_GLESDeviceDrawConstantsUnchanged(benchmark::State& state)
{
    const BenchmarkFrameDeviceScope frameDevice;
    GLESDrawScene& scene = GLESDrawScene::Get();
    if (scene.device == nullptr || scene.uniformProgram == nullptr)
    {
        state.SkipWithError("no GL context");
        return;
    }
    scene.SetShaders(scene.uniformProgram, scene.uniformParameters, scene.uniformValues);
    // This call, outside the timing, takes the cost of sending the values for the first time. The
    // calls in the loop then find nothing changed, which is the case to be measured.
    scene.device->SetBuiltinPerDrawConstants();
    for (auto _ : state)
        scene.device->SetBuiltinPerDrawConstants();
    state.SetItemsProcessed(state.iterations() * kDrawUniformCount);
}
BENCHMARK(BM_GLESDeviceDrawConstantsUnchanged);

void BM_GLESRawUniform4fv(benchmark::State& state)
{
    const BenchmarkFrameDeviceScope frameDevice;
    GLESDrawScene& scene = GLESDrawScene::Get();
    if (scene.device == nullptr || scene.uniformProgram == nullptr)
    {
        state.SkipWithError("no GL context");
        return;
    }
    GLApi& api = scene.device->GetApi();
    // glUniform4fv writes to the program in use, so this must come before the loop. The locations
    // were taken from this same GL program.
    api.glUseProgram(static_cast<GlslGpuProgramGLES*>(scene.uniformProgram)->GetCurrentGLProgram());
    const float value[4] = {0.01f, 0.02f, 0.03f, 0.04f};
    for (auto _ : state)
        for (int i = 0; i < kDrawUniformCount; ++i)
            api.glUniform4fv(scene.uniformLocations[i], 1, value);
    // The raw glUseProgram went past the device's record of the GL state, so that record is
    // dropped before another benchmark draws with the device.
    scene.device->InvalidateState();
    state.SetItemsProcessed(state.iterations() * kDrawUniformCount);
}
BENCHMARK(BM_GLESRawUniform4fv);

void BM_GLESDeviceLitMeshFrame(benchmark::State& state)
{
    const BenchmarkFrameDeviceScope frameDevice;
    GLESDrawScene& scene = GLESDrawScene::Get();
    if (scene.device == nullptr || !scene.FrameReady())
    {
        state.SkipWithError("no GL context");
        return;
    }
    GfxDeviceGLES& device = *scene.device;
    const VertexStreamSource stream{scene.vertices, sizeof(BenchmarkSphereVertex)};
    // The empty braces zero every field not set below.
    DrawBuffersRange range{};
    range.indexCount = scene.indexCount;
    range.vertexCount = scene.vertexCount;
    for (auto _ : state)
    {
        // Inside the timed loop, so the device variant is charged for its target, clear, camera
        // and shader set-up as well as for the draws.
        scene.BeginFrame();
        for (const Matrix4x4f& world : scene.worlds)
        {
            device.SetWorldMatrix(world);
            device.DrawBuffers(scene.indices, 2, &stream, 1, &range, 1, scene.declaration);
        }
        // The pixels must be finished before they can be copied to memory, so the read also waits
        // for the frame's drawing and no separate glFinish is needed.
        device.ReadbackImage(0, 0, kDrawFrameWidth, kDrawFrameHeight, scene.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * kDrawMeshCount);
}
BENCHMARK(BM_GLESDeviceLitMeshFrame)->Unit(benchmark::kMillisecond);

void BM_GLESRawLitMeshFrame(benchmark::State& state)
{
    const BenchmarkFrameDeviceScope frameDevice;
    GLESDrawScene& scene = GLESDrawScene::Get();
    if (scene.device == nullptr || !scene.FrameReady())
    {
        state.SkipWithError("no GL context");
        return;
    }
    GfxDeviceGLES& device = *scene.device;
    GLApi& api = device.GetApi();
    // The device's framebuffer, program and buffers, made and filled by one
    // device frame; the raw frame then repeats the GL work alone.
    scene.BeginFrame();
    device.SetWorldMatrix(scene.worlds[0]);
    const VertexStreamSource stream{scene.vertices, sizeof(BenchmarkSphereVertex)};
    DrawBuffersRange range{};
    range.indexCount = scene.indexCount;
    range.vertexCount = scene.vertexCount;
    // One sphere is enough: the draw leaves the program, buffers and fixed state set up in GL, and
    // the lookups below read them back. They must therefore come after it.
    device.DrawBuffers(scene.indices, 2, &stream, 1, &range, 1, scene.declaration);
    const GLuint framebuffer = device.GetCurrentFramebufferCache()->GetBoundFramebuffer().name;
    const GLuint program = static_cast<GlslGpuProgramGLES*>(scene.litProgram)->GetCurrentGLProgram();
    // Only the world matrix is looked up, as it alone changes between spheres. A GL program keeps
    // its uniform values, so the camera matrix, colour and light direction from the device's draw
    // still hold in the raw loop.
    const GLint objectToWorld = api.glGetUniformLocation(program, "velto_ObjectToWorld");
    const GLuint vertexName = api.GetVertexAttribute(0).buffer;
    const GLuint indexName = api.GetBoundBuffer(kGLBufferSlotElementArray);
    for (auto _ : state)
    {
        api.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        api.glViewport(0, 0, kDrawFrameWidth, kDrawFrameHeight);
        api.glClearColor(0.1f, 0.1f, 0.15f, 1.0f);
        api.glClearDepthf(1.0f);
        api.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        api.glUseProgram(program);
        api.glBindBuffer(GL_ARRAY_BUFFER, vertexName);
        api.glEnableVertexAttribArray(0);
        // With a buffer bound to GL_ARRAY_BUFFER the last argument is a byte offset, so null means
        // the start of the buffer. The shader declares the position as vec4; GL fills the fourth
        // component with 1, and the shader reads only xyz.
        api.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(BenchmarkSphereVertex), nullptr);
        api.glEnableVertexAttribArray(1);
        // The normal starts at byte 12, after the three 4-byte floats of the position.
        api.glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(BenchmarkSphereVertex), reinterpret_cast<const void*>(12));
        api.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexName);
        for (const Matrix4x4f& world : scene.worlds)
        {
            // GL_FALSE makes GL read m_Data column by column, without transposing.
            api.glUniformMatrix4fv(objectToWorld, 1, GL_FALSE, world.m_Data);
            api.glDrawElements(GL_TRIANGLES, scene.indexCount, GL_UNSIGNED_SHORT, nullptr);
        }
        api.glReadPixels(0, 0, kDrawFrameWidth, kDrawFrameHeight, GL_RGBA, GL_UNSIGNED_BYTE, scene.pixels.data());
    }
    // The loop bound a framebuffer, program, buffers and attributes without the device, so its
    // record of them is dropped here.
    device.InvalidateState();
    state.SetItemsProcessed(state.iterations() * kDrawMeshCount);
}
BENCHMARK(BM_GLESRawLitMeshFrame)->Unit(benchmark::kMillisecond);
} // namespace
