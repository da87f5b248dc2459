#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/Seam.h"

// The program binary cache: one file per program holding the 32-bit binary
// format word (host byte order) followed by the driver's program binary. It
// is used only while the GL caps enable it, which they never do here: no
// folder is configured and the key producer answers an empty key, so no file
// is ever opened.

// Where the files go and the key (at most 32 characters) of a program's five
// stage texts. Tests may install their own; the defaults answer empty texts.
struct ProgramBinaryCacheSettings
{
    core::string (*folder)() = nullptr;
    core::string (*key)(const core::string* stageTexts) = nullptr;
};
VELTO_SEAM(ProgramBinaryCacheSettings, GetProgramBinaryCacheSettings, "(tests)")
core::string ProgramBinaryCacheFolder();
core::string ProgramBinaryCacheKey(const core::string* stageTexts);

// The cache file of a program: folder + key, empty when either is empty.
core::string ProgramBinaryCachePath(const core::string* stageTexts);

// Loads a program from its file: a new program with the vertex inputs bound
// (channelMask set) that the driver accepted; 0 on a miss (short or
// unreadable file, inputs that do not fit, a format the driver does not list,
// a failed link), with nothing left behind.
GLuint LoadProgramBinary(GLApi& api, const core::string& path, const char* vertexText, int32_t& channelMask);
// Writes the linked program's binary to its file; a program without binary
// writes nothing and a failed write is ignored.
void SaveProgramBinary(GLApi& api, GLuint program, const core::string& path);
