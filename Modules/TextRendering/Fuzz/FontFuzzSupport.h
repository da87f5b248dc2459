/*
 * Shared setup for the text fuzz targets: it brings up the class registry and the font classes,
 * and loads the bytes of a real font. The setup must run before a target creates its first object.
 */
#pragma once

#include <fstream>
#include <iterator>
#include <vector>

#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/GUIText.h"
#include "Modules/TextRendering/Public/TextMesh.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Serialize/SafeReader.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"

// The classes a font and the text components reach, and FreeType, for the
// text fuzz targets.
inline void InitializeFontClassesForFuzzing()
{
    RegisterObjectModelClasses();
    RegisterClass_Shader("Core");
    RegisterClass_ScriptMapper("Core");
    RegisterClass_Texture("Core");
    RegisterClass_Texture2D("Core");
    RegisterClass_Material("Core");
    TextRendering::RegisterClass_Font("TextRendering");
    RegisterClass_Mesh("Core");
    RegisterClass_Renderer("Core");
    RegisterClass_MeshRenderer("Core");
    RegisterClass_TextMesh("TextRendering");
    RegisterClass_GUIElement("Core");
    RegisterClass_GUIText("TextRendering");
    // Follows the registrations above, so that the registry is initialised with all of them
    // present; the per-class initialisers come after it.
    InitializeTypeRegistry();
    RegisterDefaultSafeReadConverters();
    Texture::InitializeClass();
    Texture2D::InitializeClass();
    TextRendering::Font::InitializeClass();
}

inline std::vector<char> ReadDejaVuSans()
{
    // A missing or unreadable file raises no error: the iterators meet the end at once and the
    // result is an empty vector.
    std::ifstream file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
