#pragma once

#include <string>
#include <vector>

#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/GUIStyle.h"
#include "Modules/TextRendering/CachedTextMeshGenerator.h"
#include "Modules/TextRendering/TextRenderingModule.h"
#include "Modules/TextRendering/Tests/TextLayoutTestSupport.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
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

    // The text stays alive with the test; the content points at it.
    GUIContent Content(const char* text, Texture2D* image = nullptr)
    {
        GUIContent content;
        m_Texts.push_back(U16(text));
        content.m_Text.AssignExternal(Units(m_Texts.back()), static_cast<int32_t>(m_Texts.back().size()));
        content.m_Image = image != nullptr ? image->GetInstanceID() : kInstanceIDNone;
        return content;
    }
    Texture2D& Image(int width, int height, const char* name = "Image")
    {
        Texture2D& texture = Make<Texture2D>(name);
        EXPECT_TRUE(texture.InitTexture(width, height, kTexFormatAlpha8, 0, 1, -1, nullptr, 2));
        return texture;
    }

    std::vector<std::u16string> m_Texts;
};
