/*
 * Times the engine's program class and plain GL calls on the same shaders, both through the
 * function table of one shared scene. The scene is built the first time a benchmark asks for it,
 * ahead of the timed loop, and holds the context's capabilities, the GL functions and the shader
 * texts. Each benchmark first checks that the scene is ready and makes the master context current,
 * and reports an error in place of a time when either fails.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "PlatformDependent/rUderaVazuda/GLContextServices.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/Programs/GlslGpuProgramGLES.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"

// Building a GLSL program of 40 uniforms from its one text (stage split,
// patches, compile, link, input binding, reflection, deletion) on Mesa's
// software driver, against compiling and linking the same two stage texts
// with raw GL calls and deleting the result.
namespace
{
constexpr int kGlslBenchUniformsPerStage = 20;

std::string GlslBenchVertexText()
{
    std::string text = "in vec4 in_POSITION0;\n";
    std::string sum = "in_POSITION0";
    // Each uniform is a term of the sum that reaches the stage's output. A linker may drop
    // uniforms that have no effect, and the count of reflected uniforms would then fall short of
    // 40.
    for (int i = 0; i < kGlslBenchUniformsPerStage; ++i)
    {
        text += "uniform vec4 v" + std::to_string(i) + ";\n";
        sum += " + v" + std::to_string(i);
    }
    return text + "out vec4 shade;\nvoid main() { shade = " + sum + "; gl_Position = in_POSITION0; }\n";
}

std::string GlslBenchFragmentText()
{
    std::string text = "precision mediump float;\nin vec4 shade;\nout vec4 color;\n";
    std::string sum = "shade";
    for (int i = 0; i < kGlslBenchUniformsPerStage; ++i)
    {
        // A float added to a vec4 is added to each component, so the sum stays a vec4. The names
        // differ from the vertex stage's because uniforms of one program share a single name
        // space: v0 to v19 and f0 to f19 stay 40 separate uniforms.
        text += "uniform float f" + std::to_string(i) + ";\n";
        sum += " + f" + std::to_string(i);
    }
    return text + "void main() { color = " + sum + "; }\n";
}

struct GlslProgramBenchScene
{
    GraphicsCaps caps;
    GLApi api;
    bool ready = false;
    // The version line has to come first in a shader, so it is put in front here and not in the
    // stage functions, whose texts also go inside the guards of the combined text.
    std::string vertex = "#version 300 es\n" + GlslBenchVertexText();
    std::string fragment = "#version 300 es\n" + GlslBenchFragmentText();
    std::string oneText =
        "#version 300 es\n#ifdef VERTEX\n" + GlslBenchVertexText() + "#endif\n#ifdef FRAGMENT\n" + GlslBenchFragmentText() + "#endif\n";

    GlslProgramBenchScene()
    {
        // Set before the context is created, since Mesa reads its environment while starting up.
        // With its shader cache on, repeated builds of one text could be answered from the cache
        // instead of being compiled.
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        if (!CreateMasterGLContext(3))
            return;
        InitializeShaderPropertyNames();
        // The layer active before Init is put back afterwards even when Init fails; the benchmarks
        // reach this scene's layer through its api member.
        GLApi* savedApi = gActiveGLApi;
        GLCapsSection* savedCaps = gActiveGLCaps;
        SetConsoleHook([](void*, const char*, va_list) { return true; }, nullptr);
        int level = kGLContextLevelES30;
        ready = GLApi::Init(api, caps, level);
        SetConsoleHook(nullptr, nullptr);
        gActiveGLApi = savedApi;
        gActiveGLCaps = savedCaps;
    }

    static GlslProgramBenchScene& Get()
    {
        // Built once, on the first call. A failed setup is not tried again: ready stays false and
        // both benchmarks skip.
        static GlslProgramBenchScene scene;
        return scene;
    }
};

void BM_GLESGlslProgramBuild40Uniforms(benchmark::State& state)
{
    GlslProgramBenchScene& scene = GlslProgramBenchScene::Get();
    if (!scene.ready || !MakeMasterGLContextCurrent())
    {
        state.SkipWithError("no GL context");
        return;
    }
    const core::string text(scene.oneText.c_str());
    size_t uniforms = 0;
    for (auto _ : state)
    {
        // Record and program are new in each iteration, so the program's destructor runs inside
        // the timed part. The uniforms are counted before the parameters are deleted.
        GpuProgramCreationRecord record;
        GlslGpuProgramGLES program(scene.api, text, record);
        uniforms = record.outParameters != nullptr ? record.outParameters->GetValues().size() : 0;
        delete record.outParameters;
        benchmark::DoNotOptimize(program.GetCurrentGLProgram());
    }
    // Checks the count from the last iteration, 2 * 20 = 40, so that a build that failed early is
    // not reported as a fast one.
    if (uniforms != 2 * kGlslBenchUniformsPerStage)
        state.SkipWithError("the program did not reflect its 40 uniforms");
}
BENCHMARK(BM_GLESGlslProgramBuild40Uniforms)->Unit(benchmark::kMicrosecond);

void BM_GLESRawCompileAndLink40Uniforms(benchmark::State& state)
{
    GlslProgramBenchScene& scene = GlslProgramBenchScene::Get();
    if (!scene.ready || !MakeMasterGLContextCurrent())
    {
        state.SkipWithError("no GL context");
        return;
    }
    GLApi& gl = scene.api;
    const char* vertex = scene.vertex.c_str();
    const char* fragment = scene.fragment.c_str();
    for (auto _ : state)
    {
        const GLuint vs = gl.glCreateShader(GL_VERTEX_SHADER);
        gl.glShaderSource(vs, 1, &vertex, nullptr);
        gl.glCompileShader(vs);
        const GLuint fs = gl.glCreateShader(GL_FRAGMENT_SHADER);
        gl.glShaderSource(fs, 1, &fragment, nullptr);
        gl.glCompileShader(fs);
        const GLuint program = gl.glCreateProgram();
        gl.glAttachShader(program, vs);
        gl.glAttachShader(program, fs);
        gl.glLinkProgram(program);
        GLint linked = 0;
        // Asking for the link status makes a driver that defers its work finish the link within
        // the iteration.
        gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
        benchmark::DoNotOptimize(linked);
        // The shaders are still attached, so GL only marks them for deletion here and frees them
        // once the program goes.
        gl.glDeleteShader(vs);
        gl.glDeleteShader(fs);
        gl.glDeleteProgram(program);
    }
}
BENCHMARK(BM_GLESRawCompileAndLink40Uniforms)->Unit(benchmark::kMicrosecond);
} // namespace
