#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/opengles/ApiGLES.h"

// A GL driver played on the CPU for the OpenGL ES layer's tests and
// benchmarks: installed, it answers LookupGLProc in place of the process's
// symbols and stands in as the current context. Every call is counted and
// appended to an ordered log; the query, object and shader calls the layer
// makes answer from a driver profile, every other call only records itself.
namespace fakegl
{

struct DriverProfile
{
    std::string vendor;
    std::string renderer;
    std::string version;
    std::vector<std::string> extensions;
    std::map<GLenum, GLint> integers; // glGetIntegerv answers; others give 0
    // Every GL function of the layer's table is exported except these;
    // vendor variants ("glRenderbufferStorageMultisampleEXT") only when listed.
    std::set<std::string> missing;
    std::set<std::string> variants;
    bool compileSucceeds = true;
    std::string compileLog;
    bool linkSucceeds = true;
    std::string linkLog;
    GLint highFloatPrecision = 23; // glGetShaderPrecisionFormat's precision
    // Renderer strings that answer null (a broken driver).
    bool nullStrings = false;
    // The loose uniforms every linked program reports, in active-uniform
    // order; the location of uniform i is 10 + i (its name with or without
    // "[0]" finds it).
    struct Uniform
    {
        std::string name;
        GLenum type;
        GLint size;
    };
    std::vector<Uniform> uniforms;
};

// The profiles of the drivers the layer's rules are written for.
DriverProfile MesaLlvmpipeES32();
DriverProfile AdrenoES2(); // "Adreno (TM) 205", ES 2.0
DriverProfile Adreno3xxES3();  // "Adreno (TM) 330", ES 3.0
DriverProfile MaliES3();       // "Mali-T760", ES 3.0
DriverProfile VivanteES2();    // "Vivante GC1000", ES 2.0
DriverProfile Desktop41();     // "NVIDIA GeForce", OpenGL 4.1
DriverProfile Desktop31();     // OpenGL 3.1

struct Call
{
    std::string name;
    std::vector<double> args;
};

class FakeGL
{
public:
    // Installs the profile: the layer's lookups, the current context
    // (handle 0x1000) and a cleared log and error queue.
    static FakeGL& Install(const DriverProfile& profile);
    // Restores the process's symbols and platform services.
    static void Uninstall();
    static FakeGL& Get();

    DriverProfile profile;
    std::deque<GLenum> errors; // glGetError answers from the front
    uintptr_t currentContext = 0x1000;

    int Count(const char* name) const;
    int TotalCalls() const { return static_cast<int>(log.size()); }
    std::vector<Call> CallsOf(const char* name) const;
    void ClearLog();
    // The address exported under a name (what LookupGLProc answers), null
    // when the profile does not export it.
    void* Proc(const char* name) const;
    // The log only counts while recording; the benchmark turns it off.
    bool recording = true;

    std::vector<Call> log;
    std::map<std::string, int> counts;

    // Filled by the fake's object calls.
    GLuint nextName = 1;
    std::map<GLuint, GLenum> shaderKinds;
    // glFenceSync hands out the syncs 1, 2, ...; glClientWaitSync answers
    // GL_ALREADY_SIGNALED for those up to signalledFence, else a timeout.
    uintptr_t nextFence = 1;
    uintptr_t signalledFence = 0;
    // The memory glMapBufferRange answers (sized to the mapped length).
    std::vector<uint8_t> mapped;
    // glMapBufferRange answers null while set (a failed map).
    bool mapFails = false;
    // The texts given to glShaderSource, in order.
    std::vector<std::string> shaderSources;
    // glGetTexParameteriv's answers by parameter (0 for others).
    std::map<GLenum, GLint> textureParameters;
    // glGetInternalformativ's answers by parameter (0 for others).
    std::map<GLenum, GLint> internalFormatParameters;
    std::string joinedExtensions;
};

// Installs the fake for one test and uninstalls it after.
class ScopedFakeGL
{
public:
    explicit ScopedFakeGL(const DriverProfile& profile) : m_Fake(FakeGL::Install(profile)) {}
    ~ScopedFakeGL() { FakeGL::Uninstall(); }
    FakeGL* operator->() { return &m_Fake; }
    FakeGL& operator*() { return m_Fake; }

private:
    FakeGL& m_Fake;
};

} // namespace fakegl
