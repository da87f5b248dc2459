/*
 * Checks the built-in parameter tables in both directions, from name to index and from index to
 * name, along with array sizes and the uniform array name test. Cases are rows in local arrays,
 * and one dispatcher sends each row to the lookup of its table. The registry is process-wide
 * state: the fixture makes it before each of its tests and frees it afterwards, while the test of
 * the missing registry controls its lifetime itself.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"

namespace
{
enum ParamTable
{
    kParamPerDraw,
    kParamVector,
    kParamMatrix,
    kParamTexture
};

// Passes the index pointer through untouched, so a caller can also see whether a failed lookup
// wrote to it.
bool FindInParamTable(ParamTable table, const char* name, int32_t* index)
{
    switch (table)
    {
    case kParamPerDraw: return FindBuiltinPerDrawMatrix(name, index);
    case kParamVector: return FindBuiltinVector(name, index);
    case kParamMatrix: return FindBuiltinMatrix(name, index);
    case kParamTexture: return FindBuiltinTexture(name, index);
    }
    // Reached only for a value outside the enumerators; every listed table returns from the
    // switch.
    return false;
}

class BuiltinShaderParamNames : public testing::Test
{
protected:
    void SetUp() override { InitBuiltinShaderParamNames(); }
    void TearDown() override { CleanupBuiltinShaderParamNames(); }
};

TEST_F(BuiltinShaderParamNames, LookupsAcrossTheFourTables)
{
    const struct
    {
        ParamTable table;
        const char* name;
        int32_t index; // -1: not found
        int32_t arraySize; // vectors and matrices only, 0: not checked
    } cases[] = {
        {kParamPerDraw, "velto_ObjectToWorld", 0, 0},
        {kParamPerDraw, "_Object2World", 0, 0},
        {kParamPerDraw, "_World2Object", 1, 0},
        {kParamPerDraw, "velto_MatrixV", 2, 0},
        {kParamPerDraw, "velto_MatrixVP", 5, 0},
        {kParamPerDraw, "Velto_MatrixV", -1, 0},
        {kParamVector, "velto_LightPosition", 8, 8},
        {kParamVector, "velto_LightPosition3", 11, 1},
        {kParamVector, "glstate_light3_position", 11, 1},
        {kParamVector, "glstate_light2_spotDirection", 18, 1},
        {kParamVector, "glstate_light1_attenuation", 25, 1},
        {kParamVector, "velto_LightColor", 0, 8},
        {kParamVector, "velto_LightAtten", 24, 8},
        {kParamVector, "_ShadowOffsets", 48, 4},
        {kParamVector, "velto_ShadowSplitSpheres", 56, 4},
        {kParamVector, "velto_CameraWorldClipPlanes", 90, 6},
        {kParamVector, "velto_CameraWorldClipPlanes5", 95, 1},
        {kParamVector, "velto_SHAr", 68, 1},
        {kParamVector, "_Time", 75, 1},
        {kParamVector, "velto_HalfStereoSeparation", 120, 1},
        {kParamVector, "velto_LightPosition8", -1, 0},
        {kParamVector, "", -1, 0},
        {kParamMatrix, "glstate_matrix_projection", 0, 1},
        {kParamMatrix, "velto_MatrixV", 1, 1},
        {kParamMatrix, "velto_WorldToShadow", 6, 4},
        {kParamMatrix, "_World2Shadow", 6, 4},
        {kParamMatrix, "velto_World2Shadow3", 9, 1},
        {kParamMatrix, "_WorldToCamera", 4, 1},
        {kParamMatrix, "_LightMatrix0", 15, 1},
        {kParamMatrix, "_ProjectorClip", 13, 1},
        {kParamMatrix, "velto_MatrixPreviousMI", 20, 1},
        {kParamMatrix, "velto_ObjectToWorld", -1, 0},
        {kParamTexture, "white", 0, 0},
        {kParamTexture, "grey", 4, 0},
        {kParamTexture, "velto_ProbeVolumeSH", 24, 0},
        {kParamTexture, "White", -1, 0},
    };
    for (const auto& c : cases)
    {
        // -7 is neither an index nor the table's -1 marker, so a lookup that writes on a miss is
        // caught: "White" must answer false and leave -7 in place.
        int32_t index = -7;
        EXPECT_EQ(FindInParamTable(c.table, c.name, &index), c.index >= 0) << c.name;
        EXPECT_EQ(index, c.index >= 0 ? c.index : -7) << c.name;
        // Rows of the per-draw and texture tables must keep 0 here, because the choice below sends
        // everything that is not a vector to the matrix sizes.
        if (c.arraySize != 0)
        {
            EXPECT_EQ(c.table == kParamVector ? GetBuiltinVectorArraySize(c.index) : GetBuiltinMatrixArraySize(c.index), c.arraySize)
                << c.name;
        }
    }
    // A null index pointer is accepted when only the existence of a name matters.
    EXPECT_TRUE(FindBuiltinVector("_Time", nullptr));
}

TEST_F(BuiltinShaderParamNames, EveryIndexNameRoundTripsAndThePastEndIsNoninit)
{
    const struct
    {
        ParamTable table;
        int32_t count;
        const char* (*name)(int32_t);
    } tables[] = {{kParamPerDraw, kBuiltinPerDrawMatrixCount, &GetBuiltinPerDrawMatrixName},
                  {kParamVector, kBuiltinVectorCount, &GetBuiltinVectorName},
                  {kParamMatrix, kBuiltinMatrixCount, &GetBuiltinMatrixName},
                  {kParamTexture, kBuiltinTextureCount, &GetBuiltinTextureName}};
    for (const auto& t : tables)
    {
        for (int32_t i = 0; i < t.count; ++i)
        {
            // Reset in each round, so the result of the previous name cannot pass for this one.
            int32_t index = -1;
            EXPECT_TRUE(FindInParamTable(t.table, t.name(i), &index)) << t.name(i);
            EXPECT_EQ(index, i) << t.name(i);
        }
        // The count is the first index past the end and -1 lies just below the start, so both
        // bounds are tested.
        EXPECT_STREQ(t.name(t.count), "<noninit>");
        EXPECT_STREQ(t.name(-1), "<noninit>");
    }
    EXPECT_STREQ(GetBuiltinVectorName(120), "velto_HalfStereoSeparation");
    EXPECT_STREQ(GetBuiltinTextureName(3), "gray");
    EXPECT_EQ(GetBuiltinVectorArraySize(kBuiltinVectorCount), 0);
}

TEST(BuiltinShaderParamNamesWithoutRegistry, AnswerNotFoundAndNoninit)
{
    // Frees first, so the lookups below run without a registry whatever ran earlier in the
    // process.
    CleanupBuiltinShaderParamNames();
    int32_t index = 3;
    EXPECT_FALSE(FindBuiltinVector("_Time", &index));
    EXPECT_EQ(index, 3);
    EXPECT_STREQ(GetBuiltinVectorName(0), "<noninit>");
    EXPECT_EQ(GetBuiltinMatrixArraySize(6), 0);
    InitBuiltinShaderParamNames();
    InitBuiltinShaderParamNames(); // a second call keeps the registry
    EXPECT_TRUE(FindBuiltinVector("_Time", &index));
    // One clean-up undoes both calls above: initialisation is not counted, as the failing lookup
    // after it shows.
    CleanupBuiltinShaderParamNames();
    EXPECT_FALSE(FindBuiltinVector("_Time", nullptr));
}

// "a[0]" has four characters and counts as a suffix, while the three of "[0]" do not; that name is
// an array only through a size of 2. "a[1]" shows that the suffix must be exactly "[0]".
TEST(IsUniformArrayName, SuffixOfFourOrMoreCharactersOrAnArraySizeAboveOne)
{
    const struct
    {
        const char* name;
        int32_t arraySize;
        bool suffix;
        bool result;
    } cases[] = {{"a[0]", 1, true, true}, {"[0]", 1, false, false}, {"[0]", 2, false, true},
                 {"_Colors[0]", 1, true, true}, {"_Color", 2, false, true}, {"_Color", 1, false, false},
                 {"a[1]", 1, false, false}};
    for (const auto& c : cases)
    {
        // Starts as the opposite of the expected answer, so the function has to write the flag in
        // every case, also when it returns false.
        bool suffix = !c.suffix;
        EXPECT_EQ(IsUniformArrayName(c.name, std::strlen(c.name), c.arraySize, &suffix), c.result) << c.name;
        EXPECT_EQ(suffix, c.suffix) << c.name;
    }
}
} // namespace
