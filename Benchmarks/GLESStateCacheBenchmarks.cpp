/*
 * Replays one prepared list of state changes in two ways: through GLApi's own methods, which track
 * state, and through the raw GL functions held by the same object. Both benchmarks share a scene
 * built on first use, with two textures, two programs and two framebuffers to switch between. The
 * list is made up front, so the loops contain little besides the dispatch on the kind of change
 * and the calls themselves. Nothing is drawn.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "PlatformDependent/rUderaVazuda/GLContextServices.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/Logging/LogHooks.h"

// A draw sequence's state changes on Mesa's software driver: 10,000 changes
// (capabilities, textures on four units, programs, framebuffers), four in
// five asking for what is already set, through the GL state cache against
// the same GL calls issued every time.
namespace
{
constexpr int kStateChanges = 10000;

struct StateChange
{
    int kind; // 0 capability, 1 texture on a unit, 2 program, 3 framebuffer
    // Used by texture changes; 0 for the other kinds.
    int unit;
    // Either 0 or 1: off or on for the capability, otherwise an index into the scene's pair of
    // objects, not a GL name.
    GLuint value;
};

struct GLStateScene
{
    GLApi api;
    GraphicsCaps caps;
    GLuint textures[2] = {};
    GLuint programs[2] = {};
    GLuint framebuffers[2] = {};
    std::vector<StateChange> changes;
    bool ready = false;

    GLStateScene()
    {
        if (!CreateMasterGLContext(3) || !MakeMasterGLContextCurrent())
            return;
        // The scene's own GL layer is made active only while it is set up:
        // the program's other GL benchmarks draw through theirs.
        GLApi* savedApi = gActiveGLApi;
        GLCapsSection* savedCaps = gActiveGLCaps;
        SetConsoleHook([](void*, const char*, va_list) { return true; }, nullptr);
        int level = kGLContextLevelES30;
        ready = GLApi::Init(api, caps, level);
        SetConsoleHook(nullptr, nullptr);
        gActiveGLApi = savedApi;
        gActiveGLCaps = savedCaps;
        if (!ready)
            return;
        api.ResetState(GLContextObject{0, api.GetContextHandle()}, GLContextObject{0, api.GetContextHandle()});
        // This only reserves names; GL creates each object when it is first bound. They get no
        // storage or attachments, which is enough for binding without drawing.
        api.glGenTextures(2, textures);
        api.glGenFramebuffers(2, framebuffers);
        for (GLuint& program : programs)
            program = MakeProgram();
        // Every fifth change asks for a new value; the others repeat the last.
        GLuint current[4] = {0, 0, 0, 0};
        for (int index = 0; index < kStateChanges; ++index)
        {
            const int kind = index % 4;
            // One index is kept per kind. As 4 and 5 share no factor, the flips go round the
            // kinds: index 0 turns blending on, 5 switches the texture, 10 the program, 15 the
            // framebuffer, and 20 turns blending off again. Each kind flips 500 times in 10,000
            // changes, an even number, so the list ends with every index back at 0 and can be
            // replayed from there.
            if (index % 5 == 0)
                current[kind] ^= 1;
            // Texture changes fall on indices 1, 5, 9 and 13, which give units 0, 1, 2 and 3;
            // index 17 starts again at unit 0.
            const int unit = kind == 1 ? (index / 4) % 4 : 0;
            changes.push_back(StateChange{kind, unit, current[kind]});
        }
    }

    // The stage number given to CreateShader is also the stage's place among CreateProgram's
    // arguments: vertex 0, fragment 4, with 0 for the stages left out. The shaders can go after
    // linking because the program keeps its linked code. Two calls give two GL programs even
    // though the text is the same, so changing between them is a real change.
    GLuint MakeProgram()
    {
        GLuint vertex = api.CreateShader(0, "#version 300 es\nin vec4 p;\nvoid main() { gl_Position = p; }\n");
        GLuint fragment = api.CreateShader(4, "#version 300 es\nprecision mediump float;\nout vec4 c;\n"
                                              "void main() { c = vec4(1.0); }\n");
        GLuint program = api.CreateProgram(vertex, 0, 0, 0, fragment);
        api.LinkProgram(program);
        api.DeleteShader(vertex);
        api.DeleteShader(fragment);
        return program;
    }
};

GLStateScene& Scene()
{
    static GLStateScene scene;
    return scene;
}

void BM_GLStateChangesThroughCache(benchmark::State& state)
{
    GLStateScene& scene = Scene();
    if (!scene.ready)
    {
        state.SkipWithError("no GL context");
        return;
    }
    GLApi& api = scene.api;
    for (auto _ : state)
    {
        for (const StateChange& change : scene.changes)
        {
            switch (change.kind)
            {
            case 0:
                if (change.value)
                    api.EnableCap(kGLCapBlend);
                else
                    api.DisableCap(kGLCapBlend);
                break;
            case 1: api.BindTextureOnUnit(change.unit, scene.textures[change.value], GL_TEXTURE_2D); break;
            case 2: api.UseProgram(scene.programs[change.value]); break;
            default:
                // Framebuffer objects are not shared between GL contexts, so the name travels with
                // the handle of the context it belongs to.
                api.BindFramebuffer(0, GLContextObject{scene.framebuffers[change.value], api.GetContextHandle()});
                break;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kStateChanges);
}
BENCHMARK(BM_GLStateChangesThroughCache)->Unit(benchmark::kMicrosecond);

void BM_GLStateChangesRawCalls(benchmark::State& state)
{
    GLStateScene& scene = Scene();
    if (!scene.ready)
    {
        state.SkipWithError("no GL context");
        return;
    }
    GLApi& api = scene.api;
    for (auto _ : state)
    {
        for (const StateChange& change : scene.changes)
        {
            switch (change.kind)
            {
            case 0:
                if (change.value)
                    api.glEnable(GL_BLEND);
                else
                    api.glDisable(GL_BLEND);
                break;
            case 1:
                // The raw path needs two calls for a texture, the unit and then the bind. With
                // 2,500 changes of each kind, one pass makes 12,500 GL calls.
                api.glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(change.unit));
                api.glBindTexture(GL_TEXTURE_2D, scene.textures[change.value]);
                break;
            case 2: api.glUseProgram(scene.programs[change.value]); break;
            default: api.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scene.framebuffers[change.value]); break;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kStateChanges);
}
BENCHMARK(BM_GLStateChangesRawCalls)->Unit(benchmark::kMicrosecond);

} // namespace
