/*
 * Plays a GL driver in memory: a table maps function names to generated stubs or handwritten
 * answers, and both log the call before returning. Install fills one static FakeGL from a profile
 * and points two service seams at it, so a lookup runs from ResolveFakeProc through FakeGL::Proc
 * to the table. GL functions carry no object argument, so they reach their state through gFake,
 * which must be set before a handwritten answer is called. Uninstall releases the seams first and
 * clears gFake after.
 */
#include "Runtime/GfxDevice/opengles/Tests/Fake/FakeGL.h"

#include <cstring>
#include <optional>
#include <type_traits>
#include <unordered_map>

namespace fakegl
{
namespace
{
// Null while nothing is installed, else the address of the static object inside Install.
FakeGL* gFake = nullptr;
// The platform services the fake replaces, put back by Uninstall.
std::optional<Seam<GLPlatformServices>::ScopedOverride> gPlatformServices;
// The fake's symbols as the GL functions while it is installed.
std::optional<Seam<GLProcServices>::ScopedOverride> gProcServices;

// One id per function name, expanded in the same order as kFakeNames so that an id indexes its own
// name. Being compile-time constants, the ids can serve as template arguments.
enum FakeEntryId : int
{
#define GL_CORE_ENTRY(name, result, parameters) kFakeId_##name,
#define GL_FALLBACK_ENTRY(name, result, parameters) kFakeId_##name,
#include "Runtime/GfxDevice/opengles/GLEntryPointTable.h"
#undef GL_CORE_ENTRY
#undef GL_FALLBACK_ENTRY
    kFakeFirstVariant,
    // Steps the counter back, because the marker above has used up a value. With 100 table entries
    // the marker is 100, this is 99 and the first variant is 100 again, which is its index in
    // kFakeNames.
    kFakeVariantBefore = kFakeFirstVariant - 1,
#define FAKE_GL_VARIANT(slot, name) kFakeId_##name,
#include "Runtime/GfxDevice/opengles/Tests/Fake/FakeGLVariants.h"
#undef FAKE_GL_VARIANT
    kFakeIdCount
};

// The two lists must be included in the same order as in FakeEntryId, or calls are logged under
// another function's name.
const char* const kFakeNames[kFakeIdCount] = {
#define GL_CORE_ENTRY(name, result, parameters) #name,
#define GL_FALLBACK_ENTRY(name, result, parameters) #name,
#include "Runtime/GfxDevice/opengles/GLEntryPointTable.h"
#undef GL_CORE_ENTRY
#undef GL_FALLBACK_ENTRY
#define FAKE_GL_VARIANT(slot, name) #name,
#include "Runtime/GfxDevice/opengles/Tests/Fake/FakeGLVariants.h"
#undef FAKE_GL_VARIANT
};

// Brings every argument to one type so that calls of any signature fit in Call::args. A pointer is
// kept as its address, not its contents. Integers above 2^53 may be rounded: a 64-bit timeout with
// all bits set is logged as 2^64.
template <typename T> double ToArg(T value)
{
    // The branches must be chosen at compile time, since the pointer cast does not compile for a
    // float or an enum.
    if constexpr (std::is_pointer_v<T>)
        return static_cast<double>(reinterpret_cast<uintptr_t>(value));
    else if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>)
        return static_cast<double>(value);
    else
        return 0.0;
}

template <typename... A> void Record(int id, A... args)
{
    // With recording off, neither the log nor the counts change, but the functions still answer.
    // The null check lets a stub pointer kept after Uninstall be called without effect.
    if (gFake == nullptr || !gFake->recording)
        return;
    FakeGL& fake = *gFake;
    const char* name = kFakeNames[id];
    ++fake.counts[name];
    // The inner braces keep the arguments in call order and make one vector element of each; a
    // call without arguments gets an empty vector.
    fake.log.push_back(Call{name, {ToArg(args)...}});
}

// Left undefined, so a table entry that is not a GL function pointer type fails to compile. Id
// gives functions with equal signatures separate bodies; without it they could not tell which name
// to log.
template <typename Signature, int Id> struct Stub;
template <typename R, typename... A, int Id> struct Stub<R(GL_APIENTRY*)(A...), Id>
{
    static R GL_APIENTRY Call(A... args)
    {
        Record(Id, args...);
        // A stub answers with the zero value of its return type: 0, GL_FALSE or null.
        if constexpr (!std::is_void_v<R>)
            return R();
    }
};

// Used by the handwritten answers, which choose what to log. Some leave out their output pointers,
// so Call::args can be shorter than the GL signature.
template <int Id, typename... A> void RecordAs(A... args)
{
    Record(Id, args...);
}

// The calls that answer from the profile or hand out names.
const GLubyte* GL_APIENTRY FakeGetString(GLenum which)
{
    RecordAs<kFakeId_glGetString>(which);
    const DriverProfile& profile = gFake->profile;
    if (profile.nullStrings)
        return nullptr;
    const std::string* text = nullptr;
    switch (which)
    {
    case GL_VENDOR: text = &profile.vendor; break;
    case GL_RENDERER: text = &profile.renderer; break;
    case GL_VERSION: text = &profile.version; break;
    // Joined once by Install, so a later change to profile.extensions shows in glGetStringi and
    // GL_NUM_EXTENSIONS but not here.
    case GL_EXTENSIONS: text = &gFake->joinedExtensions; break;
    default: return nullptr;
    }
    // Points into a string the fake owns, so the caller must not free it, and it holds only until
    // that string changes or the fake is installed again.
    return reinterpret_cast<const GLubyte*>(text->c_str());
}

const GLubyte* GL_APIENTRY FakeGetStringi(GLenum which, GLuint index)
{
    RecordAs<kFakeId_glGetStringi>(which, index);
    const DriverProfile& profile = gFake->profile;
    if (which != GL_EXTENSIONS || index >= profile.extensions.size() || profile.nullStrings)
        return nullptr;
    return reinterpret_cast<const GLubyte*>(profile.extensions[index].c_str());
}

void GL_APIENTRY FakeGetIntegerv(GLenum pname, GLint* value)
{
    RecordAs<kFakeId_glGetIntegerv>(pname, value);
    const DriverProfile& profile = gFake->profile;
    // Counted from the list, so an entry for this parameter in profile.integers has no effect.
    if (pname == GL_NUM_EXTENSIONS)
    {
        *value = static_cast<GLint>(profile.extensions.size());
        return;
    }
    // One integer is written whatever the parameter, even where GL would return several.
    auto found = profile.integers.find(pname);
    *value = found != profile.integers.end() ? found->second : 0;
}

GLenum GL_APIENTRY FakeGetError()
{
    RecordAs<kFakeId_glGetError>();
    if (gFake->errors.empty())
        return GL_NO_ERROR;
    // Each call takes one error off the queue, so a caller that drains errors in a loop ends at
    // GL_NO_ERROR. No GL function here adds errors; the test queues them.
    const GLenum code = gFake->errors.front();
    gFake->errors.pop_front();
    return code;
}

GLuint GL_APIENTRY FakeCreateShader(GLenum kind)
{
    RecordAs<kFakeId_glCreateShader>(kind);
    // Shaders, programs and generated objects share this counter: a shader made first is 1, a
    // program next is 2, a texture after that 3. It starts at 1 because GL keeps 0 for no object.
    const GLuint name = gFake->nextName++;
    gFake->shaderKinds[name] = kind;
    return name;
}

void GL_APIENTRY FakeShaderSource(GLuint shader, GLsizei count, const GLchar* const* texts, const GLint* lengths)
{
    RecordAs<kFakeId_glShaderSource>(shader, count, texts, lengths);
    std::string joined;
    // As in GL, a null lengths array or a negative length means the piece ends at its terminator.
    // Pieces "ab" and "cdef" with lengths -1 and 2 join to "abcd".
    for (GLsizei i = 0; i < count; ++i)
        joined += lengths != nullptr && lengths[i] >= 0 ? std::string(texts[i], static_cast<size_t>(lengths[i])) : std::string(texts[i]);
    gFake->shaderSources.push_back(joined);
}

GLuint GL_APIENTRY FakeCreateProgram()
{
    RecordAs<kFakeId_glCreateProgram>();
    return gFake->nextName++;
}

void CopyLog(const std::string& text, GLsizei capacity, GLsizei* length, GLchar* buffer)
{
    // One place is kept for the terminator: "error" with capacity 4 gives "err" and length 3. With
    // capacity 0 the buffer is not touched and may be null.
    const size_t copied = capacity > 0 ? std::min(text.size(), static_cast<size_t>(capacity - 1)) : 0;
    if (capacity > 0)
    {
        std::memcpy(buffer, text.data(), copied);
        buffer[copied] = '\0';
    }
    if (length != nullptr)
        *length = static_cast<GLsizei>(copied);
}

// The shader name is logged but not looked up, so all shaders compile or fail alike, as the
// profile says.
void GL_APIENTRY FakeGetShaderiv(GLuint shader, GLenum pname, GLint* value)
{
    RecordAs<kFakeId_glGetShaderiv>(shader, pname, value);
    // GL counts the terminator in the log length, so 10 characters report 11, just the capacity
    // with which CopyLog copies them all. An empty log reports 0.
    const DriverProfile& profile = gFake->profile;
    if (pname == GL_COMPILE_STATUS)
        *value = profile.compileSucceeds ? GL_TRUE : GL_FALSE;
    else if (pname == GL_INFO_LOG_LENGTH)
        *value = profile.compileLog.empty() ? 0 : static_cast<GLint>(profile.compileLog.size() + 1);
    else
        *value = 0;
}

void GL_APIENTRY FakeGetShaderInfoLog(GLuint shader, GLsizei capacity, GLsizei* length, GLchar* buffer)
{
    RecordAs<kFakeId_glGetShaderInfoLog>(shader, capacity);
    CopyLog(gFake->profile.compileLog, capacity, length, buffer);
}

void GL_APIENTRY FakeGetProgramiv(GLuint program, GLenum pname, GLint* value)
{
    RecordAs<kFakeId_glGetProgramiv>(program, pname, value);
    // GL_ACTIVE_UNIFORMS gives the bound for the indices passed to FakeGetActiveUniform.
    // Parameters not handled here, GL_ACTIVE_UNIFORM_MAX_LENGTH among them, read 0.
    const DriverProfile& profile = gFake->profile;
    if (pname == GL_LINK_STATUS)
        *value = profile.linkSucceeds ? GL_TRUE : GL_FALSE;
    else if (pname == GL_INFO_LOG_LENGTH)
        *value = profile.linkLog.empty() ? 0 : static_cast<GLint>(profile.linkLog.size() + 1);
    else if (pname == GL_ACTIVE_UNIFORMS)
        *value = static_cast<GLint>(profile.uniforms.size());
    else
        *value = 0;
}

void GL_APIENTRY FakeGetActiveUniform(GLuint program, GLuint index, GLsizei capacity, GLsizei* length, GLint* size, GLenum* type, GLchar* name)
{
    RecordAs<kFakeId_glGetActiveUniform>(program, index, capacity);
    const std::vector<DriverProfile::Uniform>& uniforms = gFake->profile.uniforms;
    // An index past the end yields size 0, type 0 and an empty name instead of a GL error.
    const DriverProfile::Uniform* uniform = index < uniforms.size() ? &uniforms[index] : nullptr;
    if (size != nullptr)
        *size = uniform != nullptr ? uniform->size : 0;
    if (type != nullptr)
        *type = uniform != nullptr ? uniform->type : 0;
    CopyLog(uniform != nullptr ? uniform->name : std::string(), capacity, length, name);
}

GLint GL_APIENTRY FakeGetUniformLocation(GLuint program, const GLchar* name)
{
    RecordAs<kFakeId_glGetUniformLocation>(program, name);
    const std::vector<DriverProfile::Uniform>& uniforms = gFake->profile.uniforms;
    const std::string wanted = name != nullptr ? name : "";
    // With "uLights[0]" at index 2, both "uLights" and "uLights[0]" give 12, while "uLights[1]"
    // gives -1. The first match wins.
    for (size_t i = 0; i < uniforms.size(); ++i)
        if (uniforms[i].name == wanted || uniforms[i].name == wanted + "[0]")
            return static_cast<GLint>(10 + i);
    return -1;
}

void GL_APIENTRY FakeGetProgramInfoLog(GLuint program, GLsizei capacity, GLsizei* length, GLchar* buffer)
{
    RecordAs<kFakeId_glGetProgramInfoLog>(program, capacity);
    CopyLog(gFake->profile.linkLog, capacity, length, buffer);
}

// Logs nothing itself; each caller first records under its own id.
void GL_APIENTRY FakeGenNames(GLsizei count, GLuint* names)
{
    for (GLsizei index = 0; index < count; ++index)
        names[index] = gFake->nextName++;
}

void GL_APIENTRY FakeGenFramebuffers(GLsizei count, GLuint* names)
{
    RecordAs<kFakeId_glGenFramebuffers>(count);
    FakeGenNames(count, names);
}

void GL_APIENTRY FakeGenVertexArrays(GLsizei count, GLuint* names)
{
    RecordAs<kFakeId_glGenVertexArrays>(count);
    FakeGenNames(count, names);
}

void GL_APIENTRY FakeGenBuffers(GLsizei count, GLuint* names)
{
    RecordAs<kFakeId_glGenBuffers>(count);
    FakeGenNames(count, names);
}

void GL_APIENTRY FakeGenTextures(GLsizei count, GLuint* names)
{
    RecordAs<kFakeId_glGenTextures>(count);
    FakeGenNames(count, names);
}

void GL_APIENTRY FakeGenSamplers(GLsizei count, GLuint* names)
{
    RecordAs<kFakeId_glGenSamplers>(count);
    FakeGenNames(count, names);
}

void GL_APIENTRY FakeGenRenderbuffers(GLsizei count, GLuint* names)
{
    RecordAs<kFakeId_glGenRenderbuffers>(count);
    FakeGenNames(count, names);
}

GLsync GL_APIENTRY FakeFenceSync(GLenum condition, GLbitfield flags)
{
    RecordAs<kFakeId_glFenceSync>(condition, flags);
    // The sync is a plain number cast to a handle and points at nothing, so it must not be
    // dereferenced.
    return reinterpret_cast<GLsync>(gFake->nextFence++);
}

GLenum GL_APIENTRY FakeClientWaitSync(GLsync sync, GLbitfield flags, GLuint64 timeout)
{
    RecordAs<kFakeId_glClientWaitSync>(sync, flags, timeout);
    // Answers at once and ignores the timeout. With signalledFence at 2, syncs 1 and 2 are
    // signalled and sync 3 times out.
    return reinterpret_cast<uintptr_t>(sync) <= gFake->signalledFence ? GLenum(GL_ALREADY_SIGNALED)
                                                                      : GLenum(GL_TIMEOUT_EXPIRED);
}

void* GL_APIENTRY FakeMapBufferRange(GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access)
{
    RecordAs<kFakeId_glMapBufferRange>(target, offset, length, access);
    if (gFake->mapFails)
        return nullptr;
    // One vector backs every map, whatever the target or offset. Mapping again overwrites the
    // earlier bytes and may move them, so use a mapped pointer only until the next map.
    gFake->mapped.assign(static_cast<size_t>(length), 0xCD);
    return gFake->mapped.data();
}

void GL_APIENTRY FakeGetTexParameteriv(GLenum target, GLenum pname, GLint* value)
{
    RecordAs<kFakeId_glGetTexParameteriv>(target, pname);
    auto found = gFake->textureParameters.find(pname);
    *value = found != gFake->textureParameters.end() ? found->second : 0;
}

void GL_APIENTRY FakeGetInternalformativ(GLenum target, GLenum internalFormat, GLenum pname, GLsizei count,
                                         GLint* value)
{
    RecordAs<kFakeId_glGetInternalformativ>(target, internalFormat, pname, count);
    auto found = gFake->internalFormatParameters.find(pname);
    // A count of 0 leaves value untouched, and a larger count still gets one integer.
    if (count > 0)
        *value = found != gFake->internalFormatParameters.end() ? found->second : 0;
}

void GL_APIENTRY FakeGetShaderPrecisionFormat(GLenum shader, GLenum precisionType, GLint* range, GLint* precision)
{
    RecordAs<kFakeId_glGetShaderPrecisionFormat>(shader, precisionType);
    const GLint bits = gFake->profile.highFloatPrecision;
    // GL reports an unsupported format as zeros throughout, so a precision of 0 clears the range
    // too. The default of 23 gives 127, 127 and 23 for every shader and precision type.
    range[0] = range[1] = bits > 0 ? 127 : 0;
    *precision = bits;
}

struct Export
{
    // The function with its type erased; callers must cast it back to the exact signature.
    void* proc;
    // True for names that resolve only if the profile lists them in variants.
    bool variant;
};

const std::unordered_map<std::string, Export>& Exports()
{
    // Built on first use and shared by all profiles; Proc applies the profile's limits at each
    // lookup.
    static const std::unordered_map<std::string, Export> exports = [] {
        std::unordered_map<std::string, Export> table;
#define GL_CORE_ENTRY(name, result, parameters) \
    table[#name] = Export{reinterpret_cast<void*>(&Stub<decltype(GLApi::name), kFakeId_##name>::Call), false};
#define GL_FALLBACK_ENTRY(name, result, parameters) GL_CORE_ENTRY(name, result, parameters)
#include "Runtime/GfxDevice/opengles/GLEntryPointTable.h"
#undef GL_CORE_ENTRY
#undef GL_FALLBACK_ENTRY
// The stub takes the slot's signature but the variant's own id, so a call through it is logged
// under the vendor name.
#define FAKE_GL_VARIANT(slot, name) \
    table[#name] = Export{reinterpret_cast<void*>(&Stub<decltype(GLApi::slot), kFakeId_##name>::Call), true};
#include "Runtime/GfxDevice/opengles/Tests/Fake/FakeGLVariants.h"
#undef FAKE_GL_VARIANT
        // These replace the stubs, so they must follow the macro expansions, which would overwrite
        // them. A name must be spelt as in the table, since operator[] would add a misspelt one as
        // a new export. The cast hides the signature from the compiler, so it has to match by
        // hand.
        table["glGetString"].proc = reinterpret_cast<void*>(&FakeGetString);
        table["glGetStringi"].proc = reinterpret_cast<void*>(&FakeGetStringi);
        table["glGetIntegerv"].proc = reinterpret_cast<void*>(&FakeGetIntegerv);
        table["glGetError"].proc = reinterpret_cast<void*>(&FakeGetError);
        table["glCreateShader"].proc = reinterpret_cast<void*>(&FakeCreateShader);
        table["glShaderSource"].proc = reinterpret_cast<void*>(&FakeShaderSource);
        table["glCreateProgram"].proc = reinterpret_cast<void*>(&FakeCreateProgram);
        table["glGetShaderiv"].proc = reinterpret_cast<void*>(&FakeGetShaderiv);
        table["glGetShaderInfoLog"].proc = reinterpret_cast<void*>(&FakeGetShaderInfoLog);
        table["glGetProgramiv"].proc = reinterpret_cast<void*>(&FakeGetProgramiv);
        table["glGetProgramInfoLog"].proc = reinterpret_cast<void*>(&FakeGetProgramInfoLog);
        table["glGetActiveUniform"].proc = reinterpret_cast<void*>(&FakeGetActiveUniform);
        table["glGetUniformLocation"].proc = reinterpret_cast<void*>(&FakeGetUniformLocation);
        table["glGenFramebuffers"].proc = reinterpret_cast<void*>(&FakeGenFramebuffers);
        table["glGenVertexArrays"].proc = reinterpret_cast<void*>(&FakeGenVertexArrays);
        table["glGenBuffers"].proc = reinterpret_cast<void*>(&FakeGenBuffers);
        table["glGenTextures"].proc = reinterpret_cast<void*>(&FakeGenTextures);
        table["glGetShaderPrecisionFormat"].proc = reinterpret_cast<void*>(&FakeGetShaderPrecisionFormat);
        table["glGenSamplers"].proc = reinterpret_cast<void*>(&FakeGenSamplers);
        table["glGenRenderbuffers"].proc = reinterpret_cast<void*>(&FakeGenRenderbuffers);
        table["glFenceSync"].proc = reinterpret_cast<void*>(&FakeFenceSync);
        table["glClientWaitSync"].proc = reinterpret_cast<void*>(&FakeClientWaitSync);
        table["glMapBufferRange"].proc = reinterpret_cast<void*>(&FakeMapBufferRange);
        table["glGetTexParameteriv"].proc = reinterpret_cast<void*>(&FakeGetTexParameteriv);
        table["glGetInternalformativ"].proc = reinterpret_cast<void*>(&FakeGetInternalformativ);
        return table;
    }();
    return exports;
}

void* ResolveFakeProc(const char* name)
{
    return gFake != nullptr ? gFake->Proc(name) : nullptr;
}

uintptr_t FakeCurrentContext()
{
    // Read afresh on each call, so a test can switch or drop the context by assigning
    // currentContext.
    return gFake != nullptr ? gFake->currentContext : kNoGLContextHandle;
}
} // namespace

FakeGL& FakeGL::Install(const DriverProfile& profile)
{
    static FakeGL fake;
    // Wipes all state from an earlier install. The object stays in place, so older references now
    // see the new state. The profile argument must not be the fake's own, which is cleared here
    // before the copy.
    fake = FakeGL();
    fake.profile = profile;
    for (size_t index = 0; index < profile.extensions.size(); ++index)
        fake.joinedExtensions += (index == 0 ? "" : " ") + profile.extensions[index];
    // Installing again without Uninstall keeps the overrides already held and changes only the
    // state behind them.
    if (gFake == nullptr)
    {
        gPlatformServices.emplace();
        gProcServices.emplace();
    }
    gFake = &fake;
    (*gProcServices)->resolve = &ResolveFakeProc;
    (*gPlatformServices)->currentNativeContext = &FakeCurrentContext;
    return fake;
}

void FakeGL::Uninstall()
{
    // Installs are not counted: the first Uninstall ends the fake however many came before, and
    // further ones do nothing.
    if (gFake == nullptr)
        return;
    gProcServices.reset();
    gPlatformServices.reset();
    // Only the pointer goes; the static object keeps its log, so a reference from Install can
    // still be read.
    gFake = nullptr;
    ClearGLExtensions();
}

FakeGL& FakeGL::Get()
{
    // Needs an installed fake, as the pointer is not checked.
    return *gFake;
}

int FakeGL::Count(const char* name) const
{
    auto found = counts.find(name);
    // A misspelt name also gives 0, so an expected count of 0 proves little unless the name is
    // right.
    return found != counts.end() ? found->second : 0;
}

std::vector<Call> FakeGL::CallsOf(const char* name) const
{
    std::vector<Call> calls;
    for (const Call& call : log)
        if (call.name == name)
            calls.push_back(call);
    return calls;
}

void FakeGL::ClearLog()
{
    // Names, fences, shader sources and queued errors carry on unchanged.
    log.clear();
    counts.clear();
}

void* FakeGL::Proc(const char* name) const
{
    // Checked first, so a name in both missing and variants is not exported.
    if (name == nullptr || profile.missing.count(name) != 0)
        return nullptr;
    auto found = Exports().find(name);
    if (found == Exports().end())
        return nullptr;
    // Listing a variant in the profile only unlocks a name the table already holds; it cannot add
    // one.
    if (found->second.variant && profile.variants.count(name) == 0)
        return nullptr;
    return found->second.proc;
}

} // namespace fakegl
