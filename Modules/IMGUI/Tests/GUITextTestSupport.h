#pragma once

#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/GUIStyle.h"
#include "Modules/TextRendering/CachedTextMeshGenerator.h"
#include "Modules/TextRendering/TextRenderingModule.h"
#include "Modules/TextRendering/Tests/TextLayoutTestSupport.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

// Fonts, textures and materials on the text tests' recording device, the
// shader names reset, and the GUI's font and skin caches forgotten after
// each test.
class GUITextTest : public TextLayoutTest
{
protected:
    void SetUp() override
    {
        TextLayoutTest::SetUp();
        ShaderRegistriesTest::ResetShaderRegistries();
        ResetGUIStyleCaches();
    }
    void TearDown() override
    {
        TextRendering::ClearCachedTextGenerators();
        ResetGUIStyleCaches();
        TextLayoutTest::TearDown();
    }
};
