#include <benchmark/benchmark.h>

#include <vector>

#include "PlatformDependent/rUderaVazuda/GLContextServices.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/Logging/LogHooks.h"

// A frame's dynamic uploads on Mesa's software driver: 100 buffers of 4 KB
// acquired from the buffer pool, filled, released and the frame ended,
// against creating, filling and deleting 100 GL buffers of the same data.
// Each frame ends with a flush, as a present would.
namespace
{
constexpr int kBuffersPerFrame = 100;
constexpr size_t kBufferBytes = 4096;

struct GLBufferScene
{
    GLApi api;
    GraphicsCaps caps;
    std::vector<uint8_t> data = std::vector<uint8_t>(kBufferBytes, 0x42);
    bool ready = false;

    GLBufferScene()
    {
        if (!CreateMasterGLContext(3) || !MakeMasterGLContextCurrent())
            return;
        // Making the layer makes it the active one; the benchmark makes it
        // active for its own run only.
        GLApi* previousApi = gActiveGLApi;
        GLCapsSection* previousCaps = gActiveGLCaps;
        SetConsoleHook([](void*, const char*, va_list) { return true; }, nullptr);
        int level = kGLContextLevelES30;
        ready = GLApi::Init(api, caps, level);
        SetConsoleHook(nullptr, nullptr);
        gActiveGLApi = previousApi;
        gActiveGLCaps = previousCaps;
        if (ready)
            api.ResetState(GLContextObject{0, api.GetContextHandle()}, GLContextObject{0, api.GetContextHandle()});
    }
};

GLBufferScene& BufferScene()
{
    static GLBufferScene scene;
    return scene;
}

void BM_GLDynamicUploadsThroughPool(benchmark::State& state)
{
    GLBufferScene& scene = BufferScene();
    if (!scene.ready)
    {
        state.SkipWithError("no GL context");
        return;
    }
    // The pool is the process's one, which the program's GL device keeps its
    // own buffers in: the benchmark leaves it standing (its buffers go back
    // to the free lists) and the GL layer active before it active again.
    GLApi* previousApi = gActiveGLApi;
    GLCapsSection* previousCaps = gActiveGLCaps;
    gActiveGLApi = &scene.api;
    gActiveGLCaps = &scene.caps.gles;
    GLBufferPool& pool = GetBufferPool();
    DataBufferGLES* buffers[kBuffersPerFrame];
    for (auto _ : state)
    {
        for (DataBufferGLES*& buffer : buffers)
        {
            buffer = pool.Acquire(kBufferBytes, kGLBufferDynamicVertex, false);
            buffer->Upload(0, kBufferBytes, scene.data.data());
            buffer->MarkUsed();
        }
        for (DataBufferGLES* buffer : buffers)
            pool.Release(buffer);
        pool.EndFrame();
        scene.api.glFlush(); // the frame's present

    }
    gActiveGLApi = previousApi;
    gActiveGLCaps = previousCaps;
    state.SetItemsProcessed(state.iterations() * kBuffersPerFrame);
}
BENCHMARK(BM_GLDynamicUploadsThroughPool)->Unit(benchmark::kMicrosecond);

void BM_GLDynamicUploadsRawBuffers(benchmark::State& state)
{
    GLBufferScene& scene = BufferScene();
    if (!scene.ready)
    {
        state.SkipWithError("no GL context");
        return;
    }
    GLApi& api = scene.api;
    GLuint names[kBuffersPerFrame];
    for (auto _ : state)
    {
        api.glGenBuffers(kBuffersPerFrame, names);
        for (GLuint name : names)
        {
            api.glBindBuffer(GL_COPY_WRITE_BUFFER, name);
            api.glBufferData(GL_COPY_WRITE_BUFFER, kBufferBytes, scene.data.data(), GL_DYNAMIC_DRAW);
        }
        api.glDeleteBuffers(kBuffersPerFrame, names);
        api.glFlush();
    }
    state.SetItemsProcessed(state.iterations() * kBuffersPerFrame);
}
BENCHMARK(BM_GLDynamicUploadsRawBuffers)->Unit(benchmark::kMicrosecond);
} // namespace
