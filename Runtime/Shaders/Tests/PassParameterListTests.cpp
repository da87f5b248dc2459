/*
 * Checks how a serialized subprogram files dotted parameter names under the structs of its last
 * constant buffer, and how a pass's light mode index is found from its tags.
 */
#include <map>
#include <string_view>

#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/SerializedShaderProgram.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

namespace
{
using PassParameterListTest = ShaderRegistriesTest;

TEST_F(PassParameterListTest, DottedNamesJoinTheLastBuffersStructOrStayWhole)
{
    SerializedSubProgram sub;
    sub.AddStructParam("Early", 0, 4, 16); // before any constant buffer: dropped
    sub.AddConstantBuffer("CB", 64);
    EXPECT_TRUE(sub.m_ConstantBuffers[0].m_StructParams.empty());
    sub.AddStructParam("S", 0, 2, 32);
    // The part before the dot picks the struct and only the rest is stored, so "S.color" becomes
    // member "color" of S.
    sub.AddVectorParam("S.color", 16, 0, 0, 4);
    sub.AddMatrixParam("S.world", 0, 0, 0, 4);
    sub.AddVectorParam("T.other", 48, 0, 0, 4); // no struct T in the buffer
    const ConstantBuffer& buffer = sub.m_ConstantBuffers[0];
    ASSERT_EQ(1u, buffer.m_StructParams[0].m_VectorMembers.size());
    EXPECT_EQ(std::string_view("color"), std::string_view(buffer.m_StructParams[0].m_VectorMembers[0].m_Name));
    ASSERT_EQ(1u, buffer.m_StructParams[0].m_MatrixMembers.size());
    EXPECT_EQ(std::string_view("world"), std::string_view(buffer.m_StructParams[0].m_MatrixMembers[0].m_Name));
    ASSERT_EQ(1u, buffer.m_VectorParams.size());
    EXPECT_EQ(std::string_view("T.other"), std::string_view(buffer.m_VectorParams[0].m_Name));
    // With a constant buffer present, even the unmatched name goes to the buffer and not to the
    // subprogram's own list.
    EXPECT_TRUE(sub.m_VectorParams.empty());
}

TEST_F(PassParameterListTest, LightModeComesFromTheTagOrTheDefault)
{
    std::map<ShaderTagID, ShaderTagID> tags;
    // Without the tag the index passed in comes back unchanged.
    EXPECT_EQ(kPassTypeVertex, Prismal::GetLightModeIndex(kPassTypeVertex, tags));
    tags[GetShaderTagID("LIGHTMODE")] = GetShaderTagID("FORWARDADD");
    EXPECT_EQ(5, Prismal::GetLightModeIndex(kPassTypeVertex, tags));
    tags[GetShaderTagID("LIGHTMODE")] = GetShaderTagID("SOMETHINGELSE");
    // An unknown tag value gives 13 and not the passed default, which applies only when the tag is
    // absent.
    EXPECT_EQ(13, Prismal::GetLightModeIndex(kPassTypeVertex, tags));
}
} // namespace
