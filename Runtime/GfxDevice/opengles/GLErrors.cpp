/*
 * Takes queued GL errors and turns each code into an assert-mode log record with the caller's file
 * and line. CheckGLErrors fetches codes until GL reports none or the cap is passed, looks up the
 * text and hands it to ReportGLError.
 */
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/Logging/LogHooks.h"

namespace
{
// Reports in one check beyond this many stop; the rest stays queued.
constexpr int kMaxReportedGLErrors = 10;
} // namespace

const char* GetGLErrorText(GLenum code)
{
    switch (code)
    {
    case 0x0500: return "GL_INVALID_ENUM: enum argument out of range";
    case 0x0501: return "GL_INVALID_VALUE: Numeric argument out of range";
    case 0x0502: return "GL_INVALID_OPERATION: Operation illegal in current state";
    case 0x0503: return "GL_STACK_OVERFLOW_KHR: OpenGL stack overflow";
    case 0x0504: return "GL_STACK_UNDERFLOW_KHR: OpenGL stack underflow";
    case 0x0505: return "GL_OUT_OF_MEMORY: Not enough memory left to execute command";
    case 0x0506: return "GL_INVALID_FRAMEBUFFER_OPERATION: Framebuffer is not complete or incompatible with command";
    default: return "Unknown error";
    }
}

void ReportGLError(const char* context, const char* errorText, const char* file, int line)
{
    // The record only points into this local string, so the string has to outlive the
    // EmitLogRecord call. A null context drops the prefix.
    core::string message = context != nullptr ? core::string(context) + ": " + errorText : core::string(errorText);
    LogRecord record;
    record.message = message.c_str();
    record.file = file != nullptr ? file : "";
    record.line = line;
    record.mode = kLogModeAssert;
    record.forwardToListeners = true;
    EmitLogRecord(record);
}

bool CheckGLErrors(GLApi& api, const char* context, const char* file, int line)
{
    // Without glGetError nothing can be checked, and the answer is the same true as for no error.
    if (api.glGetError == nullptr)
        return true;
    GLenum code = api.glGetError();
    if (code == GL_NO_ERROR)
        return true;
    for (int reported = 1;; ++reported)
    {
        ReportGLError(context, GetGLErrorText(code), file, line);
        if (reported > kMaxReportedGLErrors)
        {
            PrintConsole("GLES: error count exceeds %i, stop reporting errors\n", kMaxReportedGLErrors);
            return false;
        }
        // glGetError clears the code it returns, so each call moves on to another pending one.
        code = api.glGetError();
        if (code == GL_NO_ERROR)
            return false;
    }
}
