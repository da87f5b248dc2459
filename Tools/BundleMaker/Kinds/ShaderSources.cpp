/*
 * Finds an embedded shader text by exact file name with a linear scan.
 */
#include "Tools/BundleMaker/Kinds/ShaderSources.h"

const ShaderSourceText* FindShaderSourceText(std::string_view fileName)
{
    for (const ShaderSourceText& source : GetShaderSourceTexts())
        if (fileName == source.fileName)
            return &source;
    return nullptr;
}
