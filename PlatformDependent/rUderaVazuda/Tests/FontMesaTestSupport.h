#pragma once

#include "Modules/TextRendering/Tests/TextRenderingTestSupport.h"
#include "PlatformDependent/rUderaVazuda/Tests/TextureMesaTestSupport.h"

// The font and text mesh classes joined once to the object model, the
// textures and the shaders this program's other tests register, and the
// font class's hooks run. Every font fixture of this program calls it before
// it sets up, so the text tests' own set-up finds the classes registered.
inline void EnsureFontClassesForMesaTests()
{
    EnsureTextureClassesForMesaTests();
    RegisterFontClassesBesideTexturesForTests();
    TextRendering::Font::InitializeClass();
}
