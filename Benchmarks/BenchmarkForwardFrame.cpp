/*
 * Provides the device, camera, target and checks that let a benchmark draw one lit frame through
 * the engine's forward loop and again with raw GL calls. StartDevice must succeed before
 * CreateCamera, which makes the surfaces that BeginFrame binds; RenderForwardLoop then draws into
 * them. For the raw side, BeginRawFrame sets up matching state and CheckRawFrameOnce compares how
 * many pixels the two frames covered. A list of teardowns, run at the program's end, releases what
 * must not outlive the device.
 */
#include "Benchmarks/BenchmarkForwardFrame.h"

#include <algorithm>
#include <vector>

#include "Benchmarks/BenchmarkObjectModel.h"
#include "Benchmarks/GLESBenchmarkDevice.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/SharedRendererScene.h"
#include "Runtime/Camera/Light/LightRenderData.h"
#include "Runtime/Camera/RenderLoops/Forward/RenderLoopContext.h"
#include "Runtime/GfxDevice/opengles/Programs/GlslGpuProgramGLES.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"
#include "Runtime/Shaders/ShaderNameRegistries.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Stands in for a real display: the screen manager's services get this function as their source
// for the main display's size.
bool ForwardFrameScreenSize(int* width, int* height)
{
    *width = BenchmarkForwardFrame::kWidth;
    *height = BenchmarkForwardFrame::kHeight;
    return true;
}
} // namespace

namespace
{
// The program's GL device made the engine's, with what the frames' shaders
// need; null without a GL context.
GfxDeviceGLES* MakeFrameDeviceCurrent()
{
    InitShaderNameRegistries();
    InitializeShaderPropertyNames();
    EnsureObjectModelForBenchmarks();
    GfxDeviceGLES* device = GetGLESBenchmarkDevice();
    if (device == nullptr)
        return nullptr;
    // Reached only with a GL context, so without one the engine's current device is left in place.
    SetGfxDevice(device);
    InstallGlslGpuPrograms();
    InstallGpuProgramDeviceServices();
    CreateGlobalShaderPassContext();
    return device;
}
} // namespace

bool BenchmarkForwardFrame::StartDevice()
{
    device = MakeFrameDeviceCurrent();
    return device != nullptr;
}

// The initialisers save the current device and GL layer before the body replaces them. Without a
// GL context the body changes neither.
BenchmarkFrameDeviceScope::BenchmarkFrameDeviceScope()
    : m_Previous(HasGfxDevice() ? &GetGfxDevice() : nullptr), m_PreviousApi(gActiveGLApi), m_PreviousCaps(gActiveGLCaps)
{
    if (GfxDeviceGLES* device = MakeFrameDeviceCurrent())
    {
        gActiveGLApi = &device->GetApi();
        gActiveGLCaps = &GetGraphicsCaps().gles;
        device->InvalidateState();
    }
}

BenchmarkFrameDeviceScope::~BenchmarkFrameDeviceScope()
{
    // Null when there was no device before, which puts the engine back to having none.
    SetGfxDevice(m_Previous);
    // Before the GL device was first made no GL layer was active: the
    // device's stays, as the program's other GL scenes draw on it.
    if (m_PreviousApi != nullptr)
    {
        gActiveGLApi = m_PreviousApi;
        gActiveGLCaps = m_PreviousCaps;
    }
}

// Needs the device from StartDevice. It may be called again: surfaces already held are released
// before new ones are made.
void BenchmarkForwardFrame::CreateCamera(const Vector3f& position, float fieldOfView, float nearClip, float farClip)
{
    GetScreenManagerServices().mainDisplaySize = &ForwardFrameScreenSize;
    if (GetScreenManager() == nullptr)
        ScreenManager::Create();
    cameraObject = CreateObjectFromCode<GameObject>();
    // The transform is added first, as setting the position below goes through it.
    cameraObject->AddComponentInternal(CreateObjectFromCode<Transform>());
    camera = CreateObjectFromCode<Camera>();
    cameraObject->AddComponentInternal(camera);
    cameraObject->GetTransform().SetPosition(position);
    // Looking along +z: the translation to the camera with z turned round
    // (0 - x rather than -x keeps a zero offset a positive zero).
    worldToCamera = Matrix4x4f::identity;
    // For a camera at (1, 2, -10), the world point (1, 2, 0) comes out as (0, 0, -10): what lies
    // ahead has negative z, as GL's view space expects.
    worldToCamera.Get(2, 2) = -1.0f;
    worldToCamera.Get(0, 3) = 0.0f - position.x;
    worldToCamera.Get(1, 3) = 0.0f - position.y;
    worldToCamera.Get(2, 3) = position.z;
    // The cast avoids an integer division, which would make 750 / 1334 zero instead of about 0.56.
    projection.SetPerspective(fieldOfView, static_cast<float>(kWidth) / kHeight, nearClip, farClip);
    camera->SetWorldToCameraMatrix(worldToCamera);
    camera->SetProjectionMatrix(projection);
    // BeginFrame clears through the device, as the raw frames do. Once the
    // camera steps are installed (the camera frame installs them for the
    // process) the forward loop also clears the camera's target with the
    // camera's own flags and background: this camera clears nothing, so the
    // engine's frame holds one clear to the frame's colour in any order.
    camera->SetClearFlags(kCameraClearNothing);
    // Registered only while no surface is held, so that another call with surfaces in place does
    // not add a second teardown. The lambda captures nothing, as it must become a plain function
    // pointer; the frame travels as user data and has to live until the teardown runs.
    if (color == nullptr && depth == nullptr)
        AtBenchmarkProgramEnd([](void* frame) { static_cast<BenchmarkForwardFrame*>(frame)->ReleaseSurfaces(); }, this);
    ReleaseSurfaces();
    color = device->CreateRenderColorSurface(device->CreateTextureID(), kWidth, kHeight, 1, 1, kTexDim2D, kFormatRGBA8_UNorm, 0);
    depth = device->CreateRenderDepthSurface(TextureID(), kWidth, kHeight, 1, 1, kTexDim2D, kFormatD24_UNorm_S8_UInt, 0);
}

void BenchmarkForwardFrame::ReleaseSurfaces()
{
    if (color != nullptr)
        device->DestroyRenderSurface(color);
    if (depth != nullptr)
        device->DestroyRenderSurface(depth);
}

namespace
{
struct ProgramEndTeardown
{
    void (*teardown)(void*);
    void* userData;
};
// A static inside a function is built on first use, so teardowns can be registered even while
// other files' globals are still being initialised.
std::vector<ProgramEndTeardown>& ProgramEndTeardowns()
{
    static std::vector<ProgramEndTeardown> s_Teardowns;
    return s_Teardowns;
}
} // namespace

void AtBenchmarkProgramEnd(void (*teardown)(void*), void* userData)
{
    ProgramEndTeardowns().push_back({teardown, userData});
}

// Each entry is copied and removed before it is called. A teardown may therefore register another
// one, which runs next, and the vector growing cannot invalidate the entry in use. A second call
// finds the list empty.
void RunBenchmarkProgramEnd()
{
    std::vector<ProgramEndTeardown>& teardowns = ProgramEndTeardowns();
    while (!teardowns.empty())
    {
        const ProgramEndTeardown last = teardowns.back();
        teardowns.pop_back();
        last.teardown(last.userData);
    }
}

// The scene's light counts are set rather than added to, so this describes a scene with this one
// light and is meant to be called once for each.
void BenchmarkForwardFrame::AddDirectionalLight(SharedRendererScene& scene, const Vector4f& direction, const Vector4f& color)
{
    LightRenderData* data = LightRenderData::Create(kMemTempAlloc);
    data->type = kLightDirectional;
    data->shaderData.type = kLightDirectional;
    // The shaders see the direction towards the light.
    data->shaderData.position = Vector4f(-direction.x, -direction.y, -direction.z, 0.0f);
    data->shaderData.color = ColorRGBAf(color.x, color.y, color.z, color.w);
    VisibleLight light;
    light.lightData = data;
    light.lightType = kLightDirectional;
    light.visible = 1;
    light.cullingMask = 0xFFFFFFFFu;
    light.screenRects[0] = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    scene.visibleLights.push_back(light);
    scene.lightsBlock.hasMainLight = 1;
    scene.lightsBlock.directionalCount = 1;
}

void BenchmarkForwardFrame::BeginFrame()
{
    RenderTargetSetup binding = MakeEmptyRenderTargetSetup();
    binding.color[0] = color;
    binding.colorCount = 1;
    binding.depth = depth;
    // The targets are bound before the clear, which acts on whatever is bound.
    device->SetRenderTargets(binding);
    device->SetViewport(RectInt(0, 0, kWidth, kHeight));
    device->Clear(7, ColorRGBAf(0.1f, 0.1f, 0.15f, 1.0f), 1.0f, 0);
    device->SetProjectionMatrix(projection);
    device->SetViewMatrix(worldToCamera);
}

// The context is created and released around the loop, so a return added between the two would
// skip the release.
void BenchmarkForwardFrame::RenderForwardLoop(SharedRendererScene& scene)
{
    CameraRenderLoop loop;
    CullResults results;
    results.parameters.renderingPath = kRenderingPathForward;
    CreateRenderLoopContext(*camera, scene, loop);
    DoRenderLoop(loop, kRenderingPathForward, results, nullptr);
    ReleaseRenderLoopContext(loop);
}

// Reads through GL directly, and the framebuffer stays bound afterwards. A row is 750 * 4 = 3000
// bytes, a multiple of GL's default pack alignment of 4, so rows follow each other without
// padding.
std::vector<uint8_t> BenchmarkForwardFrame::ReadFrame(GLuint framebuffer)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
    device->GetApi().glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    device->GetApi().glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

size_t BenchmarkForwardFrame::DrawnPixels(const std::vector<uint8_t>& pixels)
{
    size_t drawn = 0;
    // The clear's red of 0.1 is stored as 26 (0.1 * 255 = 25.5, rounded up), so this number must
    // change with the clear colour. A drawn pixel whose red happens to be 26 is not counted.
    for (size_t at = 0; at < pixels.size(); at += 4)
        drawn += pixels[at] != 26;
    return drawn;
}

// The names must match the uniforms in the lit program's source. GL returns -1 for a name the
// linked program does not use, and setting a uniform at -1 does nothing.
BenchmarkForwardFrame::LitUniforms BenchmarkForwardFrame::FindLitUniforms(GLApi& api, GLuint program)
{
    LitUniforms uniforms;
    uniforms.objectToWorld = api.glGetUniformLocation(program, "velto_ObjectToWorld");
    uniforms.viewProjection = api.glGetUniformLocation(program, "velto_MatrixVP");
    uniforms.color = api.glGetUniformLocation(program, "_Color");
    uniforms.lightPosition = api.glGetUniformLocation(program, "_WorldSpaceLightPos0");
    uniforms.lightColor = api.glGetUniformLocation(program, "_LightColor0");
    return uniforms;
}

void BenchmarkForwardFrame::BeginRawFrame(GLApi& api, GLuint framebuffer)
{
    api.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    api.glViewport(0, 0, kWidth, kHeight);
    api.glEnable(GL_DEPTH_TEST);
    api.glDepthFunc(GL_LEQUAL);
    // Depth writes must be on before glClear, which otherwise leaves the depth buffer as it was.
    api.glDepthMask(GL_TRUE);
    api.glDisable(GL_CULL_FACE);
    api.glDisable(GL_BLEND);
    api.glClearColor(0.1f, 0.1f, 0.15f, 1.0f);
    api.glClearDepthf(1.0f);
    api.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Hands `ready` back, so that a benchmark can test the result and return at once.
bool BenchmarkForwardFrame::SceneReady(benchmark::State& state, bool ready)
{
    if (!ready)
        state.SkipWithError("no GL context or the lit program did not build");
    return ready;
}

// Compares the number of covered pixels, not their places or colours.
bool BenchmarkForwardFrame::CheckRawFrameOnce(benchmark::State& state, bool& checked, const std::vector<uint8_t>& engineFrame,
                                              GLuint framebuffer, const char* mismatch)
{
    if (checked)
        return true;
    // Set before the comparison, so the costly readback happens once whatever the outcome.
    checked = true;
    state.PauseTiming();
    const std::vector<uint8_t> rawFrame = ReadFrame(framebuffer);
    const size_t engineDrawn = DrawnPixels(engineFrame), rawDrawn = DrawnPixels(rawFrame);
    const size_t larger = std::max(engineDrawn, rawDrawn), smaller = std::min(engineDrawn, rawDrawn);
    state.ResumeTiming();
    // The 1% test in whole numbers: with 100000 pixels against 99000 both sides are 9900000 and it
    // passes, with 98999 it fails. The test for zero rejects two empty frames, which would
    // otherwise count as equal.
    if (engineDrawn != 0 && smaller * 100 >= larger * 99)
        return true;
    state.SkipWithError(mismatch);
    return false;
}
