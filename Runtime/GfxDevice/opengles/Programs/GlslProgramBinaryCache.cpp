/*
 * Keeps linked GL programs on disk and turns such a file back into a program without compiling
 * GLSL. The settings hooks supply a folder and a key, which join into the path that both loading
 * and saving take; an empty path makes either one return at once. Saving puts the driver's format
 * word in front of the binary, and loading splits the bytes at the same place, so the two must
 * agree on that 4-byte header.
 */
#include "Runtime/GfxDevice/opengles/Programs/GlslProgramBinaryCache.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/opengles/Programs/GlslGpuProgramGLES.h"

namespace
{
// Owns the handle so that early returns still close it. Copying is deleted because two owners
// would close the same handle twice.
struct GlslCacheFile
{
    explicit GlslCacheFile(FILE* opened) : file(opened) {}
    ~GlslCacheFile()
    {
        if (file != nullptr)
            std::fclose(file);
    }
    GlslCacheFile(const GlslCacheFile&) = delete;
    GlslCacheFile& operator=(const GlslCacheFile&) = delete;
    FILE* file;
};

bool ReadWholeGlslCacheFile(const core::string& path, std::vector<uint8_t>& bytes)
{
    GlslCacheFile cache(std::fopen(path.c_str(), "rb"));
    if (cache.file == nullptr || std::fseek(cache.file, 0, SEEK_END) != 0)
        return false;
    const long length = std::ftell(cache.file);
    // A file under 4 bytes cannot hold the format word, so it counts as unreadable.
    if (length < 4 || std::fseek(cache.file, 0, SEEK_SET) != 0)
        return false;
    bytes.resize(static_cast<size_t>(length));
    size_t read = 0;
    // A read cut short by a signal starts again from the beginning. The error flag is cleared
    // first, since seeking resets only the end-of-file flag.
    do
    {
        errno = 0;
        read = std::fread(bytes.data(), 1, bytes.size(), cache.file);
    } while (read != bytes.size() && errno == EINTR && (std::clearerr(cache.file), std::fseek(cache.file, 0, SEEK_SET) == 0));
    return read == bytes.size();
}

bool DriverListsBinaryFormat(GLApi& api, GLenum format)
{
    GLint count = 0;
    api.glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &count);
    if (count <= 0)
        return false;
    std::vector<GLint> formats(static_cast<size_t>(count), 0);
    api.glGetIntegerv(GL_PROGRAM_BINARY_FORMATS, formats.data());
    for (GLint listed : formats)
        if (static_cast<GLenum>(listed) == format)
            return true;
    return false;
}
} // namespace

core::string ProgramBinaryCacheFolder()
{
    const ProgramBinaryCacheSettings& settings = GetProgramBinaryCacheSettings();
    return settings.folder != nullptr ? settings.folder() : core::string();
}

core::string ProgramBinaryCacheKey(const core::string* stageTexts)
{
    const ProgramBinaryCacheSettings& settings = GetProgramBinaryCacheSettings();
    core::string key = settings.key != nullptr ? settings.key(stageTexts) : core::string();
    // Longer keys are cut, so keys that share their first 32 characters name the same file.
    if (key.size() > 32)
        key.resize(32);
    return key;
}

core::string ProgramBinaryCachePath(const core::string* stageTexts)
{
    core::string folder = ProgramBinaryCacheFolder();
    const core::string key = ProgramBinaryCacheKey(stageTexts);
    if (folder.empty() || key.empty())
        return core::string();
    // Nothing is put between the two, so the folder text has to bring its own trailing separator.
    folder += key;
    return folder;
}

GLuint LoadProgramBinary(GLApi& api, const core::string& path, const char* vertexText, int32_t& channelMask)
{
    std::vector<uint8_t> bytes;
    if (path.empty() || !ReadWholeGlslCacheFile(path, bytes))
        return 0;
    GLuint program = api.glCreateProgram();
    // The channel mask is not in the file; it is worked out again from the vertex text.
    const int32_t mask = BindVertexInputAttributes(api, program, vertexText, api.GetCaps().gles.maxVertexAttribs);
    uint32_t format = 0;
    std::memcpy(&format, bytes.data(), 4);
    GLint linked = GL_FALSE;
    if (mask != -1 && DriverListsBinaryFormat(api, format))
    {
        api.glProgramBinary(program, format, bytes.data() + 4, static_cast<GLsizei>(bytes.size() - 4));
        api.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    }
    if (linked != GL_TRUE)
    {
        api.DeleteProgram(program);
        return 0;
    }
    // Written only on success, so a miss leaves the caller's mask as it was.
    channelMask = mask;
    return program;
}

void SaveProgramBinary(GLApi& api, GLuint program, const core::string& path)
{
    if (path.empty())
        return;
    GLint length = 0;
    api.glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
    if (length <= 0)
        return;
    std::vector<uint8_t> bytes(static_cast<size_t>(length) + 4, 0);
    GLenum format = 0;
    GLsizei written = 0;
    api.glGetProgramBinary(program, length, &written, &format, bytes.data() + 4);
    const uint32_t word = format;
    std::memcpy(bytes.data(), &word, 4);
    GlslCacheFile cache(std::fopen(path.c_str(), "wb"));
    if (cache.file == nullptr)
        return;
    // Sized by what the driver wrote, not by what it announced: 1000 bytes written give a
    // 1004-byte file.
    const size_t total = static_cast<size_t>(written > 0 ? written : 0) + 4;
    size_t put = 0;
    do
    {
        errno = 0;
        put = std::fwrite(bytes.data(), 1, total, cache.file);
    } while (put != total && errno == EINTR && std::fseek(cache.file, 0, SEEK_SET) == 0);
}
