#pragma once

#include <fstream>
#include <iterator>
#include <vector>

#include "Modules/TextRendering/Public/Font.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Serialize/SafeReader.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"

// The classes a font reaches, and FreeType, for the font fuzz targets.
inline void InitializeFontClassesForFuzzing()
{
    RegisterObjectModelClasses();
    RegisterClass_Shader("Core");
    RegisterClass_ScriptMapper("Core");
    RegisterClass_Texture("Core");
    RegisterClass_Texture2D("Core");
    RegisterClass_Material("Core");
    TextRendering::RegisterClass_Font("TextRendering");
    InitializeTypeRegistry();
    RegisterDefaultSafeReadConverters();
    Texture::InitializeClass();
    Texture2D::InitializeClass();
    TextRendering::Font::InitializeClass();
}

inline std::vector<char> ReadDejaVuSans()
{
    std::ifstream file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
