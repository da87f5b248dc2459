#include "Runtime/Shaders/Material/SavedProperties.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

namespace
{
using SavedPropertiesTest = FreshPropertyNamesTest;

TEST_F(SavedPropertiesTest, DefaultsFillOnlyWhatIsNotSaved)
{
    ShaderPropertySheet defaults(kMemShader);
    defaults.SetFloat(FastPropertyName("_Glossiness"), 0, 0.5f);
    defaults.SetFloat(FastPropertyName("_Saved"), 0, 0.25f);
    defaults.SetVector(FastPropertyName("_Color"), Vector4f(1, 0, 0, 1), 0);
    defaults.SetTextureID(FastPropertyName("_MainTex"), 4, kTexDim2D, 0); // no scale-offset vector

    VeltoPropertySheet saved;
    saved.m_Floats[FastPropertyName("_Saved")] = 9.0f;
    EXPECT_TRUE(saved.AddMissingFromSheet(defaults));
    EXPECT_EQ(0.5f, saved.m_Floats.at(FastPropertyName("_Glossiness")));
    EXPECT_EQ(9.0f, saved.m_Floats.at(FastPropertyName("_Saved")));
    EXPECT_EQ(1.0f, saved.m_Colors.at(FastPropertyName("_Color")).r);
    const VeltoTexEnv& env = saved.m_TexEnvs.at(FastPropertyName("_MainTex"));
    EXPECT_EQ(Vector2f(1, 1), env.m_Scale);
    EXPECT_EQ(Vector2f(0, 0), env.m_Offset);
    EXPECT_EQ(0, env.m_Texture.GetInstanceID());
    EXPECT_FALSE(saved.AddMissingFromSheet(defaults)); // nothing new the second time

    VeltoPropertySheet other;
    other.m_Floats[FastPropertyName("_Saved")] = 1.0f;
    other.m_Floats[FastPropertyName("_Extra")] = 2.0f;
    saved.AddMissingFrom(other);
    EXPECT_EQ(9.0f, saved.m_Floats.at(FastPropertyName("_Saved")));
    EXPECT_EQ(2.0f, saved.m_Floats.at(FastPropertyName("_Extra")));
}

TEST_F(SavedPropertiesTest, EntriesAreWrittenInTheOrderOfTheirNames)
{
    VeltoPropertySheet saved;
    // "_MainTex" interned first: the smaller id, yet written second.
    saved.m_Floats[FastPropertyName("_MainTex")] = 1.0f;
    saved.m_Floats[FastPropertyName("_Color")] = 2.0f;
    ASSERT_LT(FastPropertyName("_MainTex").index, FastPropertyName("_Color").index);
    const auto floats = saved.GetSortedFloats();
    ASSERT_EQ(2u, floats.size());
    EXPECT_STREQ("_Color", floats[0].first.GetName());
    EXPECT_STREQ("_MainTex", floats[1].first.GetName());
}
} // namespace
