#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

// Text edits applied to GLSL vertex and fragment stages before the driver
// sees them: driver workarounds and switches for code the shader text keeps
// behind macros, chosen by the caps filled when the device starts.

extern const char kGlslAdrenoES3Define[];     // "#define VELTO_ADRENO_ES3 1\n"
extern const char kGlslStripTransposeDefine[]; // "#define VELTO_GLSL_STRIP_TRANSPOSE\n"

// The length of the text's preamble: the leading white space, "#" and "//"
// lines (a "/*" comment inside a "#" line is skipped whole) and "/*" comments
// up to the first other character.
size_t GlslPreambleLength(std::string_view text);
void SplitGlslPreamble(const core::string& text, core::string& preamble, core::string& rest);
// preamble + define line + rest.
core::string InsertGlslDefine(const core::string& text, const char* defineLine);

// The vertex stage's edits, in order: the Adreno define, the strip-transpose
// define, and (without vertex texture fetch on NVIDIA) the "#extension" line
// that names GL_OES_EGL_image_external erased up to its line break.
core::string PatchVertexSource(const core::string& text, const GLCapsSection& gl);
// The fragment stage's edits, in order: the Adreno define; on a second attempt
// "#ifdef GL_FRAGMENT_PRECISION_HIGH" overwritten by "#if 1" and blanks; with
// the cube-LOD workaround "textureCubeLodEXT" -> "textureCubeLod   " and
// "textureCubeGradEXT" -> "textureCubeGradARB" (with three console lines); the
// first VELTO_DYNAMIC_INDEX_ES2 define switched to 1; the strip-transpose
// define. Only the two inserts change the length.
core::string PatchFragmentSourceText(const core::string& text, const GLCapsSection& gl, bool cubeLodWorkaround, bool secondAttempt);
// Patches the text as above and compiles it as a fragment shader (the shader
// object, to be checked with GLApi::CheckShader).
GLuint PatchFragmentSource(GLApi& api, const core::string& text, bool cubeLodWorkaround, bool secondAttempt);

// The token a stage puts where the run-time instancing array size goes.
extern const char kInstancingArraySizePlaceholder[]; // "VELTO_RUNTIME_INSTANCING_ARRAY_SIZE"
constexpr size_t kInstancingArraySizePlaceholderLength = 35;
// The offsets of the placeholder's occurrences after the first two (those two
// are the stage's own declarations and stay), searched from the start and
// resuming after each one. Answers whether the token occurs at all.
bool FindInstancingPlaceholders(const core::string& text, dynamic_array<uint64_t>& offsets);
// The size printed with "%d" and padded with blanks to the token's length (a
// longer number is cut to it).
core::string FormatInstancingArraySize(int32_t size);
// Copies the padded size over each recorded occurrence; the length stays.
void ApplyInstancingArraySize(core::string& text, const dynamic_array<uint64_t>& offsets, const core::string& paddedSize);
