/*
 * Tests the sheet that holds a material's saved properties and the maps inside it. The first two
 * tests work on whole sheets: how gaps are filled from a shader's defaults or from another saved
 * sheet, and in which order the entries are listed. The last one works on a bare float map and
 * runs a table of changes over it, with a newly stamped map for each row, then checks copies and
 * moves by hand.
 */
#include <functional>
#include <utility>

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
    // The result tells whether anything was added: true here, as three of the four names are
    // absent, and false for the same call further down, when all four are present.
    EXPECT_TRUE(saved.AddMissingFromSheet(defaults));
    EXPECT_EQ(0.5f, saved.m_Floats.at(FastPropertyName("_Glossiness")));
    EXPECT_EQ(9.0f, saved.m_Floats.at(FastPropertyName("_Saved")));
    EXPECT_EQ(1.0f, saved.m_Colors.at(FastPropertyName("_Color")).r);
    // The default's texture id 4 is not carried over: the new entry refers to no texture (instance
    // ID 0). Without a scale-offset vector in the defaults it gets scale 1, 1 and offset 0, 0.
    const VeltoTexEnv& env = saved.m_TexEnvs.at(FastPropertyName("_MainTex"));
    EXPECT_EQ(Vector2f(1, 1), env.m_Scale);
    EXPECT_EQ(Vector2f(0, 0), env.m_Offset);
    EXPECT_EQ(0, env.m_Texture.GetInstanceID());
    EXPECT_FALSE(saved.AddMissingFromSheet(defaults)); // nothing new the second time

    // Merging another saved sheet keeps the same rule: the present 9 wins over the offered 1, and
    // only the absent name comes in.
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
    // Guards the premise of the test: if the ids ran in the same order as the names, sorting by id
    // would pass as well.
    ASSERT_LT(FastPropertyName("_MainTex").index, FastPropertyName("_Color").index);
    const auto floats = saved.GetSortedFloats();
    ASSERT_EQ(2u, floats.size());
    EXPECT_STREQ("_Color", floats[0].first.GetName());
    EXPECT_STREQ("_MainTex", floats[1].first.GetName());
}
// A writer keeps a pointer to a saved value while the map's places stamp
// stands: every addition or removal of an entry drops it (and a map whose
// entries were copied or given away has none), value writes keep it.
TEST_F(SavedPropertiesTest, ThePlacesStampStandsThroughValueWritesAndDropsWhenEntriesAreAddedOrRemoved)
{
    using FloatMap = VeltoPropertySheet::FloatMap;
    const FastPropertyName first("_First");
    const FastPropertyName second("_Second");
    // Absent from every subject map at the start, so erasing it changes nothing and writing to it
    // is a real addition.
    const FastPropertyName added("_Added");
    FloatMap other{{first, 5.0f}};
    struct Case
    {
        const char* change;
        std::function<void(FloatMap&)> apply;
        bool stands;
    };
    const Case cases[] = {
        {"a value written through its key", [&](FloatMap& m) { m[first] = 3.0f; }, true},
        {"a value written in place", [&](FloatMap& m) { *m.FindAt(m.IndexOf(second), second) = 3.0f; }, true},
        {"an entry of a present key offered", [&](FloatMap& m) { m.emplace(first, 9.0f); }, true},
        {"an absent key erased", [&](FloatMap& m) { m.erase(added); }, true},
        {"an entry added through its key", [&](FloatMap& m) { m[added] = 1.0f; }, false},
        {"an entry inserted", [&](FloatMap& m) { m.insert({added, 1.0f}); }, false},
        {"an entry erased by its key", [&](FloatMap& m) { m.erase(first); }, false},
        {"an entry erased at its place", [&](FloatMap& m) { m.erase(m.find(first)); }, false},
        {"cleared", [&](FloatMap& m) { m.clear(); }, false},
        {"entries assigned unsorted", [&](FloatMap& m) { m.assign_unsorted({{second, 1.0f}, {first, 2.0f}}); }, false},
        {"entries assigned from a list", [&](FloatMap& m) { m = {{first, 1.0f}}; }, false},
        {"another map copied in", [&](FloatMap& m) { m = other; }, false},
        {"another map moved in", [&](FloatMap& m) { m = FloatMap(other); }, false},
    };
    for (const Case& c : cases)
    {
        FloatMap subject{{first, 1.0f}, {second, 2.0f}};
        // Any stamp but 0 would do, since 0 is what a map without a stamp reports.
        subject.SetPlacesStamp(41);
        c.apply(subject);
        EXPECT_EQ(subject.GetPlacesStamp(), c.stands ? 41u : 0u) << c.change;
    }

    FloatMap stamped{{first, 1.0f}};
    stamped.SetPlacesStamp(41);
    FloatMap copy(stamped);
    EXPECT_EQ(copy.GetPlacesStamp(), 0u) << "a copy";
    FloatMap assigned;
    assigned = stamped;
    EXPECT_EQ(assigned.GetPlacesStamp(), 0u) << "an assigned copy";
    EXPECT_EQ(stamped.GetPlacesStamp(), 41u) << "the map copied from";
    // Moving drops the stamp on both sides, which is why the source is read again after the move.
    FloatMap taken(std::move(stamped));
    EXPECT_EQ(taken.GetPlacesStamp(), 0u) << "a map that took the entries";
    EXPECT_EQ(stamped.GetPlacesStamp(), 0u) << "the map that gave them";
    // The move left this map at 0, so it needs a new stamp; otherwise the last check would hold
    // even if move assignment dropped nothing.
    taken.SetPlacesStamp(42);
    FloatMap takenByAssignment;
    takenByAssignment = std::move(taken);
    EXPECT_EQ(taken.GetPlacesStamp(), 0u) << "the map that gave its entries by assignment";
}

} // namespace
