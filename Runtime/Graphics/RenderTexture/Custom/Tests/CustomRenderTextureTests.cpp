/*
 * Tests single custom render textures and the sorting of lists of them, without running the
 * manager's update: which textures read which, how update zones turn into draw commands, how the
 * second buffer is made and dropped, and when requests reach the manager's queues. The tests set
 * properties first and then call the step that derives something from them, such as
 * RefreshDependencies, BuildUpdateZones or EnsureDoubleBuffer, because the results are read from
 * what that step built. Since no update drains the queues, their sizes count the entries made so
 * far.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Graphics/RenderTexture/Custom/Tests/CustomRenderTextureTestSupport.h"

namespace
{
using CustomRenderTextureOrderTest = CustomRenderTextureTest;

// B reads A: A is B's initialisation texture.
void Reads(CustomRenderTexture& reader, CustomRenderTexture& read)
{
    reader.SetInitializationTexture(&read);
    reader.RefreshDependencies();
}

std::vector<std::string> Names(const dynamic_array<CustomRenderTexture*>& textures)
{
    std::vector<std::string> names;
    for (const CustomRenderTexture* texture : textures)
        names.emplace_back(texture->GetName());
    return names;
}

TEST_F(CustomRenderTextureOrderTest, TexturesComeAfterTheTexturesTheyRead)
{
    CustomRenderTexture& a = NewCustom("A");
    CustomRenderTexture& b = NewCustom("B");
    CustomRenderTexture& c = NewCustom("C");
    // C is linked to B before B is linked to A, yet the closure of C has to hold A as well, so it
    // is walked through the links as they stand when asked.
    Reads(c, b);
    Reads(b, a);
    EXPECT_EQ(CollectDependencyClosure(c), (std::set<InstanceID>{a.GetInstanceID(), b.GetInstanceID()}));

    dynamic_array<CustomRenderTexture*> list;
    list.push_back(&c);
    list.push_back(&b);
    list.push_back(&a);
    SortByDependencies(list);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"A", "B", "C"}));

    // Independent textures keep their order.
    CustomRenderTexture& x = NewCustom("X");
    CustomRenderTexture& y = NewCustom("Y");
    dynamic_array<CustomRenderTexture*> independent;
    independent.push_back(&x);
    independent.push_back(&y);
    SortByDependencies(independent);
    EXPECT_EQ(Names(independent), (std::vector<std::string>{"X", "Y"}));
}

TEST_F(CustomRenderTextureOrderTest, CyclesEndAndKeepTheirOrder)
{
    CustomRenderTexture& self = NewCustom("S");
    Reads(self, self);
    EXPECT_TRUE(self.GetDependencies().empty());
    EXPECT_TRUE(CollectDependencyClosure(self).empty());

    CustomRenderTexture& p = NewCustom("P");
    CustomRenderTexture& q = NewCustom("Q");
    Material& material = NewMaterial();
    material.SetTexture(FastPropertyName("_Input"), &q);
    p.SetMaterial(&material);
    p.RefreshDependencies();
    Reads(q, p);
    // The walk from P reaches Q and comes back to P, where it ends; the start is left out, so each
    // closure holds only the other texture.
    EXPECT_EQ(CollectDependencyClosure(p), (std::set<InstanceID>{q.GetInstanceID()}));
    EXPECT_EQ(CollectDependencyClosure(q), (std::set<InstanceID>{p.GetInstanceID()}));

    dynamic_array<CustomRenderTexture*> list;
    list.push_back(&p);
    list.push_back(&q);
    SortByDependencies(list);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"P", "Q"}));
    // The same two in the opposite order: with neither able to come first, the sort has to keep
    // the order it is given, not one drawn from names or IDs.
    list[0] = &q;
    list[1] = &p;
    SortByDependencies(list);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Q", "P"}));
}

TEST_F(CustomRenderTextureOrderTest, ATextureWithDependenciesNeverComesBeforeOneWithout)
{
    // R reads a texture outside the list; F reads nothing.
    CustomRenderTexture& outside = NewCustom("O");
    CustomRenderTexture& r = NewCustom("R");
    CustomRenderTexture& f = NewCustom("F");
    // O is not in the list, so no link joins R and F; R still goes behind F because it has a
    // dependency at all. Without that rule the given order R, F would stay.
    Reads(r, outside);
    dynamic_array<CustomRenderTexture*> list;
    list.push_back(&r);
    list.push_back(&f);
    SortByDependencies(list);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"F", "R"}));
}

using CustomRenderTextureZonesTest = CustomRenderTextureTest;

CustomRenderTextureUpdateZone Zone(float x, float y, float sx, float sy, int pass = -1, bool copyBackFirst = false)
{
    CustomRenderTextureUpdateZone zone;
    // Centre 0.5 and size 1 in z span the whole depth when zones are given as fractions of the
    // texture. A pass of -1 means the texture's own shader pass.
    zone.center = Vector3f(x, y, 0.5f);
    zone.size = Vector3f(sx, sy, 1.0f);
    zone.pass = pass;
    zone.copyBackFirst = copyBackFirst;
    return zone;
}

struct CommandShape
{
    int pass;
    int count;
    bool copyBackFirst;
    bool operator==(const CommandShape&) const = default;
};

std::vector<CommandShape> Commands(const CustomRenderTexture& texture)
{
    std::vector<CommandShape> shapes;
    for (const CustomRenderTextureUpdateCommand& command : texture.GetUpdateCommands())
        shapes.push_back({command.pass, command.count, command.copyBackFirst});
    return shapes;
}

TEST_F(CustomRenderTextureZonesTest, ZonesGroupIntoCommandsOfAtMostSixteen)
{
    CustomRenderTexture& texture = NewCustom();
    texture.SetShaderPass(2);
    struct Case
    {
        const char* name;
        std::vector<CustomRenderTextureUpdateZone> zones;
        std::vector<CommandShape> commands;
    };
    std::vector<CustomRenderTextureUpdateZone> twenty(20, Zone(0.5f, 0.5f, 0.1f, 0.1f, 1));
    // The second zone asks for a copy back and so opens a new command; the third does not ask and
    // joins it, which gives counts 1 and 2.
    std::vector<CustomRenderTextureUpdateZone> copyBack = {Zone(0.5f, 0.5f, 0.1f, 0.1f), Zone(0.5f, 0.5f, 0.1f, 0.1f, -1, true),
                                                           Zone(0.5f, 0.5f, 0.1f, 0.1f)};
    // With 2 as the own pass, -1 and 2 mean the same one. The command keeps the number of its
    // first zone, so it stays -1 with two zones; pass 1 then needs a command of its own.
    std::vector<CustomRenderTextureUpdateZone> ownPass = {Zone(0.5f, 0.5f, 0.1f, 0.1f, -1), Zone(0.5f, 0.5f, 0.1f, 0.1f, 2),
                                                          Zone(0.5f, 0.5f, 0.1f, 0.1f, 1)};
    const Case cases[] = {
        {"twenty zones of one pass", twenty, {{1, 16, false}, {1, 4, false}}},
        {"copy back first starts a command", copyBack, {{-1, 1, false}, {-1, 2, true}}},
        {"-1 and the own pass share", ownPass, {{-1, 2, false}, {1, 1, false}}},
    };
    for (const Case& c : cases)
    {
        texture.SetUpdateZones(c.zones.data(), c.zones.size());
        texture.BuildUpdateZones();
        EXPECT_EQ(Commands(texture), c.commands) << c.name;
        EXPECT_EQ(texture.GetZoneCenters().size(), c.zones.size()) << c.name;
        // Zones are numbered from 0 and nothing wraps here, so the last of twenty has ID 19.
        EXPECT_EQ(texture.GetZonePrimitiveIDs().back(), static_cast<float>(c.zones.size() - 1)) << c.name;
    }
}

TEST_F(CustomRenderTextureZonesTest, WrappedZonesGetCopiesShiftedByOneTexture)
{
    CustomRenderTexture& texture = NewCustom("W", 200, 100);
    texture.SetWrapUpdateZones(true);
    // Reaches past the right edge, since 0.95 plus half the width is 1.05, but stays inside
    // vertically, so there is one copy, at 0.95 - 1 = -0.05.
    const CustomRenderTextureUpdateZone right = Zone(0.95f, 0.5f, 0.2f, 0.2f);
    texture.SetUpdateZones(&right, 1);
    texture.BuildUpdateZones();
    ASSERT_EQ(texture.GetZoneCenters().size(), 2u);
    EXPECT_NEAR(texture.GetZoneCenters()[1].x, -0.05f, 1e-6f);
    EXPECT_FLOAT_EQ(texture.GetZoneCenters()[1].y, 0.5f);
    EXPECT_EQ(texture.GetZonePrimitiveIDs()[1], 0.0f);
    EXPECT_EQ(Commands(texture), (std::vector<CommandShape>{{-1, 2, false}}));

    // A corner zone: one copy per side and the diagonal one.
    const CustomRenderTextureUpdateZone corner = Zone(0.02f, 0.98f, 0.1f, 0.1f);
    // Centre 0.02 reaches below 0 in x and 0.98 above 1 in y, so x gets a copy at 1.02, y one at
    // -0.02, and the last copy has both shifts; leaving that one out would miss the opposite
    // corner.
    texture.SetUpdateZones(&corner, 1);
    texture.BuildUpdateZones();
    ASSERT_EQ(texture.GetZoneCenters().size(), 4u);
    EXPECT_NEAR(texture.GetZoneCenters()[1].x, 1.02f, 1e-6f);
    EXPECT_NEAR(texture.GetZoneCenters()[2].y, -0.02f, 1e-6f);
    EXPECT_NEAR(texture.GetZoneCenters()[3].x, 1.02f, 1e-6f);
    EXPECT_NEAR(texture.GetZoneCenters()[3].y, -0.02f, 1e-6f);

    // In pixels the radius is measured against the size like the centre: a
    // 40 x 40 zone at 190 of 200 reaches over the right edge (0.95 + 0.14),
    // and at 50 of 100 stays inside vertically (0.5 +- 0.28).
    texture.SetUpdateZoneSpace(kCustomRenderTextureZoneSpacePixel);
    const CustomRenderTextureUpdateZone pixels = Zone(190.0f, 50.0f, 40.0f, 40.0f);
    texture.SetUpdateZones(&pixels, 1);
    texture.BuildUpdateZones();
    ASSERT_EQ(texture.GetZoneCenters().size(), 2u);
    EXPECT_FLOAT_EQ(texture.GetZoneCenters()[1].x, -10.0f);
    EXPECT_FLOAT_EQ(texture.GetZoneCenters()[1].y, 50.0f);
}

TEST_F(CustomRenderTextureZonesTest, WithoutZonesOneZoneCoversTheTexture)
{
    CustomRenderTexture& texture = NewCustom("Z", 64, 32);
    texture.SetVolumeDepth(4);
    texture.BuildUpdateZones();
    ASSERT_EQ(texture.GetZoneCenters().size(), 1u);
    EXPECT_EQ(texture.GetZoneCenters()[0], Vector4f(0.5f, 0.5f, 0.5f, 0.0f));
    EXPECT_EQ(texture.GetZoneSizesAndRotations()[0], Vector4f(1.0f, 1.0f, 1.0f, 0.0f));
    EXPECT_EQ(Commands(texture), (std::vector<CommandShape>{{-1, 1, false}}));

    // The same zone in pixels of 64 x 32 x 4: the centre is half of each size and the zone's size
    // the full extent. The zones are built again, as the space is applied while building.
    texture.SetUpdateZoneSpace(kCustomRenderTextureZoneSpacePixel);
    texture.BuildUpdateZones();
    EXPECT_EQ(texture.GetZoneCenters()[0], Vector4f(32.0f, 16.0f, 2.0f, 0.0f));
    EXPECT_EQ(texture.GetZoneSizesAndRotations()[0], Vector4f(64.0f, 32.0f, 4.0f, 0.0f));
}

using CustomRenderTextureBufferTest = CustomRenderTextureTest;

TEST_F(CustomRenderTextureBufferTest, TheSecondBufferFollowsTheTexture)
{
    CustomRenderTexture& texture = NewCustom("Water");
    texture.SetDoubleBuffered(true);
    texture.EnsureDoubleBuffer();
    RenderTexture* buffer = texture.GetSecondBuffer();
    ASSERT_NE(buffer, nullptr);
    EXPECT_STREQ(buffer->GetName(), "Water_2");
    EXPECT_EQ(buffer->GetHideFlags(), 61u);
    EXPECT_EQ(buffer->GetDataWidth(), 64);
    EXPECT_TRUE(buffer->IsCreated());
    EXPECT_EQ(texture.GetTarget(), buffer);
    texture.EnsureDoubleBuffer();
    EXPECT_EQ(texture.GetSecondBuffer(), buffer);

    // A new colour format: the old buffer goes, a new one comes.
    const InstanceID oldID = buffer->GetInstanceID();
    // The ID was taken first because the old buffer is deleted by the next call and its pointer
    // then dangles; looked up by ID, it is simply no longer loaded.
    texture.SetColorFormat(2);
    texture.EnsureDoubleBuffer();
    ASSERT_NE(texture.GetSecondBuffer(), nullptr);
    EXPECT_EQ(texture.GetSecondBuffer()->GetColorFormat(), texture.GetColorFormat());
    EXPECT_STREQ(texture.GetSecondBuffer()->GetName(), "Water_2");
    EXPECT_EQ(PPtr<RenderTexture>::FromInstanceID(oldID).GetIfLoaded(), nullptr);

    // Off: released and gone.
    const InstanceID secondID = texture.GetSecondBuffer()->GetInstanceID();
    texture.SetDoubleBuffered(false);
    texture.EnsureDoubleBuffer();
    EXPECT_EQ(texture.GetSecondBuffer(), nullptr);
    EXPECT_EQ(PPtr<RenderTexture>::FromInstanceID(secondID).GetIfLoaded(), nullptr);
    EXPECT_EQ(texture.GetTarget(), &texture);
}

TEST_F(CustomRenderTextureBufferTest, MaterialsLinkOtherCustomTexturesButNeverTheTextureItself)
{
    CustomRenderTexture& texture = NewCustom("T");
    CustomRenderTexture& other = NewCustom("O");
    Material& material = NewMaterial();
    material.SetTexture(FastPropertyName("_MainTex"), &texture);
    material.SetTexture(FastPropertyName("_Input"), &other);
    texture.SetMaterial(&material);
    texture.RefreshDependencies();
    EXPECT_EQ(texture.GetDependencies(), (std::set<InstanceID>{other.GetInstanceID()}));
    EXPECT_EQ(other.GetDependents(), (std::set<InstanceID>{texture.GetInstanceID()}));

    // Rebuilt from scratch: a dropped link leaves both sides.
    material.SetTexture(FastPropertyName("_Input"), nullptr);
    texture.RefreshDependencies();
    EXPECT_TRUE(texture.GetDependencies().empty());
    EXPECT_TRUE(other.GetDependents().empty());

    // A destroyed dependency leaves its readers' sets.
    material.SetTexture(FastPropertyName("_Input"), &other);
    texture.RefreshDependencies();
    // No refresh follows, so it is the destruction that has to take the ID out of the reader's
    // set.
    Destroy(other);
    EXPECT_TRUE(texture.GetDependencies().empty());
}

TEST_F(CustomRenderTextureBufferTest, TheFirstFrameWithAMaterialQueuesOneUpdate)
{
    CustomRenderTexture& texture = NewCustom("T");
    Material& material = NewMaterial();
    texture.SetMaterial(&material);
    texture.UpdateFrame(0.25f);
    EXPECT_FLOAT_EQ(texture.GetAccumulatedTime(), 0.25f);
    EXPECT_TRUE(texture.IsCreated());
    ASSERT_EQ(Manager().GetUpdateQueue().size(), 1u);
    EXPECT_EQ(Manager().GetUpdateQueue()[0], &texture);
    // The material is as it was, so the queue stays at one entry; after the colour change below, a
    // frame of zero length adds the second.
    texture.UpdateFrame(0.25f);
    EXPECT_EQ(Manager().GetUpdateQueue().size(), 1u);
    // A changed property is a changed material.
    material.SetColor(FastPropertyName("_Color"), ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    texture.UpdateFrame(0.0f);
    EXPECT_EQ(Manager().GetUpdateQueue().size(), 2u);
}

TEST_F(CustomRenderTextureBufferTest, RequestsOnEveryFrameTexturesQueueNothing)
{
    CustomRenderTexture& texture = NewCustom("T");
    texture.SetUpdateMode(kCustomRenderTextureModeEveryFrame);
    texture.SetInitializationMode(kCustomRenderTextureModeEveryFrame);
    // The texture already stands in the lists for every-frame work, so a queued entry would only
    // repeat that work.
    texture.RequestUpdate(3);
    texture.RequestInitialize();
    EXPECT_TRUE(Manager().GetUpdateQueue().empty());
    EXPECT_TRUE(Manager().GetInitializationQueue().empty());
    EXPECT_EQ(Manager().GetStandingUpdates().size(), 1u);
    EXPECT_EQ(Manager().GetStandingInitializations().size(), 1u);

    CustomRenderTexture& onDemand = NewCustom("D");
    onDemand.RequestUpdate(2);
    onDemand.RequestInitialize();
    // Repeated requests differ: two updates asked for make two entries, while the second
    // initialisation finds the texture queued and adds none.
    onDemand.RequestInitialize();
    EXPECT_EQ(Manager().GetUpdateQueue().size(), 2u);
    EXPECT_EQ(Manager().GetInitializationQueue().size(), 1u);

    // Destroyed textures leave every list.
    Destroy(texture);
    // This one has two entries in the update queue, and both must go, or the manager would keep a
    // pointer to a deleted texture.
    Destroy(onDemand);
    EXPECT_TRUE(Manager().GetTextures().empty());
    EXPECT_TRUE(Manager().GetUpdateQueue().empty());
    EXPECT_TRUE(Manager().GetStandingUpdates().empty());
}
} // namespace
