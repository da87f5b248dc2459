/*
 * Registers the kit's three exception classes with the managed type system and raises errors from
 * printf patterns. Callers pass a pattern, usually one of the Messages constants, with its
 * arguments. The shared macro formats them into a stack buffer and hands the text to
 * managed::Raise, so control doesn't return to the caller.
 */
#include "App/Media/Movies/MovieErrors.h"

#include <cstdarg>
#include <cstdio>

#include "Host/ManagedRuntime/Describe.h"

namespace MovieKit
{
void MovieFormatError::Describe(managed::ClassBuilder<MovieFormatError>& d)
{
    d.Name(kNamespace, "MovieFormatError", kAppAssemblyFileName).Serializable();
}
MANAGED_CLASS_DEFINE(MovieFormatError)

void RiffFormatError::Describe(managed::ClassBuilder<RiffFormatError>& d)
{
    d.Name(kNamespace, "RiffFormatError", kAppAssemblyFileName).Serializable();
}
MANAGED_CLASS_DEFINE(RiffFormatError)

void RiffSizeError::Describe(managed::ClassBuilder<RiffSizeError>& d)
{
    d.Name(kNamespace, "RiffSizeError", kAppAssemblyFileName).Serializable();
}
MANAGED_CLASS_DEFINE(RiffSizeError)

#define MOVIEKIT_RAISE_FORMATTED(ErrorType)                                                                                                \
    char text[512];                                                                                                                        \
    va_list args;                                                                                                                          \
    va_start(args, format);                                                                                                                \
    std::vsnprintf(text, sizeof(text), format, args);                                                                                      \
    va_end(args);                                                                                                                          \
    managed::Raise<ErrorType>(text)

void RaiseMovieFormatError(const char* format, ...)
{
    // The buffer holds 511 characters and a terminator, so vsnprintf cuts a longer message short
    // instead of overrunning it. va_end has to come before Raise, because nothing after the raise
    // runs.
    MOVIEKIT_RAISE_FORMATTED(MovieFormatError);
}

void RaiseRiffFormatError(const char* format, ...)
{
    MOVIEKIT_RAISE_FORMATTED(RiffFormatError);
}

void RaiseRiffSizeError(const char* format, ...)
{
    MOVIEKIT_RAISE_FORMATTED(RiffSizeError);
}

void RaiseKitArgumentError(const char* format, ...)
{
    MOVIEKIT_RAISE_FORMATTED(managed::ArgumentException);
}

void RaiseKitNotSupported(const char* message)
{
    // The message is passed on unformatted, so a percent sign in it is shown as it stands.
    managed::Raise<managed::NotSupportedException>(message);
}
} // namespace MovieKit
