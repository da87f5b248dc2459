#pragma once

#include <span>
#include <string_view>

// The GLSL texts of Tools/BundleMaker/Shaders, built into the tool (one per
// shader and platform, in the engine's one-text form: the shared part with
// the version line first, the stages in "#ifdef VERTEX" and "#ifdef
// FRAGMENT" blocks), in file-name order.
struct ShaderSourceText
{
    const char* fileName;
    std::string_view text;
};

std::span<const ShaderSourceText> GetShaderSourceTexts();
// The text of that file; null when the tool has no such file.
const ShaderSourceText* FindShaderSourceText(std::string_view fileName);
