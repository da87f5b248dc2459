/*
 * Checks where a canvas is listed and how canvases, renderers and groups are stored. An enabled
 * canvas sits either in the manager's root list or in its parent's nested list, and the first
 * tests move it between the two by disabling, reparenting or overriding the sorting. Two more
 * tests damage those lists on purpose and let CheckConsistency mend them. The rest write objects
 * out and read them back, compare type trees field by field, and feed in version 2 and big-endian
 * data. For the stored forms, field order, names, sizes and alignment all matter.
 */
#include <algorithm>

#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/UI/Tests/CanvasTestSupport.h"

namespace
{
using CanvasHierarchyTest = CanvasTest;

// Looks for the canvas by address in the manager's root list. GetParentCanvas can't answer this,
// as an overriding canvas is a root and still has a parent.
bool CanvasIsRoot(Canvas& canvas)
{
    const std::vector<Canvas*>& roots = GetCanvasManager()->GetRootCanvases();
    return std::find(roots.begin(), roots.end(), &canvas) != roots.end();
}

// Looks at the parent's own list without descending, so a canvas two levels down counts as nested
// in the middle one and not in the top one.
bool CanvasIsNestedIn(Canvas& canvas, Canvas& parent)
{
    const std::vector<Canvas*>& nested = parent.GetNestedCanvases();
    return std::find(nested.begin(), nested.end(), &canvas) != nested.end();
}

TEST_F(CanvasHierarchyTest, DisablingACanvasMakesItsChildrenFindNewParents)
{
    Canvas& top = MakeCanvas("Top");
    Canvas& middle = MakeCanvas("Middle", &top.GetGameObject());
    Canvas& lower = MakeCanvas("Lower", &middle.GetGameObject());
    GameObject& loose = MakeUIObject("Loose");
    Canvas& orphan = MakeCanvas("Orphan", &loose);
    Canvas& orphanParent = MakeCanvas("OrphanParent");
    // Orphan starts with no canvas above it and gains a parent purely by being moved, which sets
    // up the second case below.
    orphan.GetGameObject().GetTransform().SetParent(&orphanParent.GetGameObject().GetTransform(), kLocalPositionStays);
    ASSERT_EQ(lower.GetParentCanvas(), &middle);
    ASSERT_EQ(orphan.GetParentCanvas(), &orphanParent);

    // Lower skips the disabled canvas and links to the next enabled one above. Middle itself
    // leaves both lists.
    middle.SetEnabled(false);
    EXPECT_EQ(lower.GetParentCanvas(), &top);
    EXPECT_TRUE(CanvasIsNestedIn(lower, top));
    EXPECT_FALSE(CanvasIsNestedIn(middle, top));
    EXPECT_FALSE(CanvasIsRoot(middle));

    // No enabled canvas is left above Orphan, so it becomes a root instead of keeping a link to a
    // disabled parent.
    orphanParent.SetEnabled(false);
    EXPECT_EQ(orphan.GetParentCanvas(), nullptr);
    EXPECT_TRUE(CanvasIsRoot(orphan));

    // Enabling puts Middle back between the two. Lower must leave Top's list at the same time, or
    // it would be listed under two parents.
    middle.SetEnabled(true);
    EXPECT_EQ(lower.GetParentCanvas(), &middle);
    EXPECT_TRUE(CanvasIsNestedIn(middle, top));
    EXPECT_TRUE(CanvasIsNestedIn(lower, middle));
    EXPECT_FALSE(CanvasIsNestedIn(lower, top));
}

TEST_F(CanvasHierarchyTest, OverrideSortingMovesACanvasBetweenItsParentAndTheRootList)
{
    Canvas& top = MakeCanvas("Top");
    Canvas& nested = MakeCanvas("Nested", &top.GetGameObject());
    ASSERT_TRUE(CanvasIsNestedIn(nested, top));
    ASSERT_FALSE(CanvasIsRoot(nested));

    nested.SetOverrideSorting(true);
    EXPECT_TRUE(CanvasIsRoot(nested));
    EXPECT_FALSE(CanvasIsNestedIn(nested, top));
    // Only the list membership changes: the canvas still knows Top as its parent, which lets it
    // return there when the override is switched off.
    EXPECT_EQ(nested.GetParentCanvas(), &top);

    nested.SetOverrideSorting(false);
    EXPECT_FALSE(CanvasIsRoot(nested));
    EXPECT_TRUE(CanvasIsNestedIn(nested, top));
}

TEST_F(CanvasHierarchyTest, TheConsistencyCheckMendsTheListsAndAddsARectTransform)
{
    Canvas& top = MakeCanvas("Top");
    Canvas& nested = MakeCanvas("Nested", &top.GetGameObject());
    // Stored data flipped the flag without the re-link.
    GetCanvasManager()->RemoveCanvas(nested);
    // Starts the canvas with no flags set, so nothing pending from its creation takes part in the
    // repair.
    nested.GetInstructions().flags = 0;
    // The accessor hands out a const list, so the cast is needed to break it. After this the
    // canvas is in neither list, though its parent link still names Top.
    const_cast<std::vector<Canvas*>&>(top.GetNestedCanvases()).clear();
    nested.CheckConsistency();
    EXPECT_TRUE(CanvasIsNestedIn(nested, top));

    GameObject& plain = MakeTestGameObject("Plain");
    m_CanvasObjects.push_back(&plain);
    Canvas& canvas = AddTestComponent<Canvas>(plain);
    // Confirms that adding the component this way brings no RectTransform along, so the one found
    // later must come from CheckConsistency.
    EXPECT_EQ(plain.QueryComponent<RectTransform>(), nullptr);
    canvas.CheckConsistency();
    EXPECT_NE(plain.QueryComponent<RectTransform>(), nullptr);
}

// Serialized forms.

template <class T> void ExpectRoundTrip(T& source, T& target)
{
    // Writes the source to memory, then reads those bytes into the target, using each object's own
    // transfer functions. The caller compares the fields afterwards.
    const std::vector<uint8_t> bytes = WriteBinaryWith([&](StreamBinaryWriter& writer) { source.DispatchTransferWrite(writer); });
    BytesCache cache(bytes);
    StreamBinaryReader reader(kNoTransferFlags);
    reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
    target.DispatchTransferRead(reader);
    // The reader must end exactly on the last byte. A field that is written but not read, or the
    // other way round, shows up here even if the values happen to match.
    EXPECT_EQ(reader.GetCachedReader().End(), bytes.size());
}

TEST_F(CanvasHierarchyTest, SerializedFormsRoundTrip)
{
    Camera& camera = MakeCamera("Eye");
    // These objects are made without a GameObject, so the round trip covers their own fields and
    // stores an empty owner reference.
    Canvas* canvas = CreateObjectFromCode<Canvas>();
    canvas->SetRenderMode(Canvas::kScreenSpaceCamera);
    canvas->SetCamera(&camera);
    canvas->SetPlaneDistance(7.5f);
    canvas->SetPixelPerfect(true);
    canvas->SetReceivesEvents(false);
    canvas->SetOverridePixelPerfect(true);
    canvas->SetSortingBucketNormalizedSize(0.25f);
    canvas->SetAdditionalShaderChannels(6);
    // The order is stored in 16 signed bits and the display in 8, so the values must fit; the
    // minus sign also shows that the sign survives.
    canvas->SetSortingOrder(-12);
    canvas->SetTargetDisplay(3);
    Canvas* copy = CreateObjectFromCode<Canvas>();
    ExpectRoundTrip(*canvas, *copy);
    EXPECT_EQ(copy->GetOwnRenderMode(), Canvas::kScreenSpaceCamera);
    // The camera is stored as a reference, so reading it back must find the same live object and
    // not a copy.
    EXPECT_EQ(copy->GetCamera(), &camera);
    EXPECT_EQ(copy->GetPlaneDistance(), 7.5f);
    EXPECT_TRUE(copy->GetPixelPerfect());
    EXPECT_FALSE(copy->GetReceivesEvents());
    EXPECT_TRUE(copy->GetOverridePixelPerfect());
    EXPECT_EQ(copy->GetSortingBucketNormalizedSize(), 0.25f);
    EXPECT_EQ(copy->GetAdditionalShaderChannels(), 6);
    EXPECT_EQ(copy->GetOwnSortingOrder(), -12);
    EXPECT_EQ(copy->GetOwnTargetDisplay(), 3);

    CanvasRenderer* renderer = CreateObjectFromCode<CanvasRenderer>();
    renderer->SetCullTransparentMesh(true);
    CanvasRenderer* rendererCopy = CreateObjectFromCode<CanvasRenderer>();
    ExpectRoundTrip(*renderer, *rendererCopy);
    EXPECT_TRUE(rendererCopy->GetCullTransparentMesh());

    CanvasGroup* group = CreateObjectFromCode<CanvasGroup>();
    group->SetAlpha(0.25f);
    group->SetInteractable(false);
    group->SetIgnoreParentGroups(true);
    CanvasGroup* groupCopy = CreateObjectFromCode<CanvasGroup>();
    ExpectRoundTrip(*group, *groupCopy);
    EXPECT_EQ(groupCopy->GetAlpha(), 0.25f);
    EXPECT_FALSE(groupCopy->GetInteractable());
    // This value was never set on the source, so the check covers the default of true next to the
    // three changed fields.
    EXPECT_TRUE(groupCopy->GetBlocksRaycasts());
    EXPECT_TRUE(groupCopy->GetIgnoreParentGroups());

    // No GameObject holds these objects, so they go into the fixture's asset list. The element
    // type is spelled out because pointers to different classes can't be deduced to one type.
    for (Object* object : std::initializer_list<Object*>{canvas, copy, renderer, rendererCopy, group, groupCopy})
        m_Assets.push_back(object);
}

// "name type size meta" of each field below the root, in order.
std::vector<std::string> CanvasTreeFields(Object& object)
{
    TypeTree tree;
    GenerateTypeTree(object, tree, kNoTransferFlags);
    std::vector<std::string> fields;
    const TypeTreeIterator root = tree.Root();
    // Next steps along siblings and never goes down, so a reference appears as a single 12-byte
    // row without its inner members.
    for (TypeTreeIterator child = root.FirstChild(); !child.IsNull(); child = child.Next())
        fields.push_back(std::string(child.Name()) + " " + child.Type() + " " + std::to_string(child.ByteSize()) + " " +
                         std::to_string(child.MetaFlags()));
    return fields;
}

TEST_F(CanvasHierarchyTest, TypeTreesNameTheStoredFields)
{
    Canvas* canvas = CreateObjectFromCode<Canvas>();
    CanvasRenderer* renderer = CreateObjectFromCode<CanvasRenderer>();
    CanvasGroup* group = CreateObjectFromCode<CanvasGroup>();
    m_Assets.insert(m_Assets.end(), {canvas, renderer, group});
    const std::vector<std::string> canvasFields = CanvasTreeFields(*canvas);
    // The order here is the order in the stream, so moving or renaming a row changes the stored
    // format. A reference takes 12 bytes, a 4-byte and an 8-byte number. The value 16384 stands on
    // the fields after which the big-endian tests below align the stream. Flags add up: 8388609 is
    // 8388608 + 1.
    const std::vector<std::string> expectedCanvas = {
        "m_GameObject PPtr<GameObject> 12 0",
        "m_Enabled UInt8 1 16384",
        "m_RenderMode int 4 0",
        "m_Camera PPtr<Camera> 12 0",
        "m_PlaneDistance float 4 0",
        "m_PixelPerfect bool 1 0",
        "m_ReceivesEvents bool 1 0",
        "m_OverrideSorting bool 1 0",
        "m_OverridePixelPerfect bool 1 0",
        "m_SortingBucketNormalizedSize float 4 0",
        "m_AdditionalShaderChannelsFlag int 4 16384",
        "m_SortingLayerID int 4 8388609",
        "m_SortingOrder SInt16 2 1",
        "m_TargetDisplay SInt8 1 1",
    };
    EXPECT_EQ(canvasFields, expectedCanvas);
    // A renderer stores no m_Enabled, unlike the canvas and the group.
    EXPECT_EQ(CanvasTreeFields(*renderer),
              (std::vector<std::string>{"m_GameObject PPtr<GameObject> 12 0", "m_CullTransparentMesh bool 1 8388608"}));
    EXPECT_EQ(CanvasTreeFields(*group),
              (std::vector<std::string>{"m_GameObject PPtr<GameObject> 12 0", "m_Enabled UInt8 1 16384", "m_Alpha float 4 0",
                                        "m_Interactable bool 1 0", "m_BlocksRaycasts bool 1 0", "m_IgnoreParentGroups bool 1 16384"}));
}

// A canvas as version 2 stored it.
struct OldCanvasForm
{
    // The old form gives itself the type name Canvas, so its data is taken for a stored canvas.
    static const char* GetTypeString() { return "Canvas"; }
    int32_t renderMode = 1;
    float planeDistance = 3;
    int32_t channels = 2;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The version goes in ahead of the fields. It tells the reader that the channel value
        // comes from an old form and needs converting.
        transfer.SetVersion(2);
        transfer.Transfer(renderMode, "m_RenderMode");
        transfer.Transfer(planeDistance, "m_PlaneDistance");
        transfer.Transfer(channels, "m_AdditionalShaderChannelsFlag");
    }
};

TEST_F(CanvasHierarchyTest, VersionTwoDataReadsTheFixedChannelSet)
{
    OldCanvasForm stored;
    Canvas* canvas = CreateObjectFromCode<Canvas>();
    m_Assets.push_back(canvas);
    // The old form has just three fields, so they are matched by name and not by position.
    SafeReadInto(stored, *canvas);
    EXPECT_EQ(canvas->GetOwnRenderMode(), 1);
    EXPECT_EQ(canvas->GetPlaneDistance(), 3.0f);
    // The stored 2 is dropped and not merged: 25 is 16 + 8 + 1 and doesn't contain the bit 2.
    EXPECT_EQ(canvas->GetAdditionalShaderChannels(), 25);
}
} // namespace

namespace
{
TEST_F(CanvasHierarchyTest, BigEndianDataIsSwapped)
{
    Canvas* canvas = CreateObjectFromCode<Canvas>();
    m_Assets.push_back(canvas);
    TypeTree tree;
    // The tree is that of the current canvas, so the layout matches exactly and byte order is all
    // the reader has to convert.
    GenerateTypeTree(*canvas, tree, kNoTransferFlags);
    ByteWriter big(true);
    big.Put<int32_t>(0).Put<int64_t>(0); // m_GameObject
    // The flag ends at byte 13, and aligning moves on to 16, where the render mode starts. Without
    // the padding every later field would be read from the wrong place.
    big.Put<uint8_t>(1).Align();         // m_Enabled
    big.Put<int32_t>(1);                 // m_RenderMode
    big.Put<int32_t>(0).Put<int64_t>(0); // m_Camera
    big.Put<float>(7.5f);                // m_PlaneDistance
    // In order: pixel perfect, receives events, override sorting, override pixel perfect. Four
    // single bytes fill bytes 36 to 39, so the next float needs no padding. The one 0 among them
    // would reveal a shifted read.
    big.Put<uint8_t>(1).Put<uint8_t>(0).Put<uint8_t>(1).Put<uint8_t>(1);
    big.Put<float>(0.25f);       // m_SortingBucketNormalizedSize
    big.Put<int32_t>(6).Align(); // m_AdditionalShaderChannelsFlag
    big.Put<int32_t>(0);         // m_SortingLayerID
    // The value needs both bytes: -300 is FE D4, and read without swapping it would come out as
    // -11010.
    big.Put<int16_t>(-300);      // m_SortingOrder
    big.Put<int8_t>(2);          // m_TargetDisplay
    const std::vector<uint8_t>& bytes = big.Bytes();
    BytesCache cache(bytes);
    // The swap flag is what makes the reader turn each number round; the single-byte fields are
    // the same either way.
    SafeReader reader(kSwapEndianess, kMemDefault, tree.Root(), 0, bytes.size());
    reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
    canvas->DispatchTransferSafeRead(reader);
    EXPECT_EQ(canvas->GetOwnRenderMode(), 1);
    EXPECT_EQ(canvas->GetPlaneDistance(), 7.5f);
    EXPECT_TRUE(canvas->GetPixelPerfect());
    EXPECT_FALSE(canvas->GetReceivesEvents());
    EXPECT_TRUE(canvas->GetOverrideSorting());
    EXPECT_TRUE(canvas->GetOverridePixelPerfect());
    EXPECT_EQ(canvas->GetSortingBucketNormalizedSize(), 0.25f);
    EXPECT_EQ(canvas->GetAdditionalShaderChannels(), 6);
    EXPECT_EQ(canvas->GetOwnSortingOrder(), -300);
    EXPECT_EQ(canvas->GetOwnTargetDisplay(), 2);
}
} // namespace

namespace
{
// The opposite damage to the earlier repair test: here the canvas is listed where it shouldn't be
// and is missing from the root list.
TEST_F(CanvasHierarchyTest, TheConsistencyCheckMovesAnOverridingCanvasOutOfTheNestedList)
{
    Canvas& top = MakeCanvas("Top");
    Canvas& nested = MakeCanvas("Nested", &top.GetGameObject());
    nested.SetOverrideSorting(true);
    ASSERT_TRUE(CanvasIsRoot(nested));
    // Stored data left the canvas in its parent's list as well.
    GetCanvasManager()->RemoveCanvas(nested);
    const_cast<std::vector<Canvas*>&>(top.GetNestedCanvases()).push_back(&nested);
    // With the parent's flags at 0, the regather flag found below can only have been raised by the
    // repair.
    top.GetInstructions().flags = 0;
    nested.CheckConsistency();
    EXPECT_FALSE(CanvasIsNestedIn(nested, top));
    EXPECT_TRUE(CanvasIsRoot(nested));
    // Losing a nested canvas changes which records the parent needs, so the parent must gather
    // again. Masking first lets other flags be set as well.
    EXPECT_EQ(top.GetInstructions().flags & kCanvasRegather, kCanvasRegather);
}

TEST_F(CanvasHierarchyTest, BigEndianGroupDataIsSwapped)
{
    CanvasGroup* group = CreateObjectFromCode<CanvasGroup>();
    m_Assets.push_back(group);
    TypeTree tree;
    GenerateTypeTree(*group, tree, kNoTransferFlags);
    ByteWriter big(true);
    big.Put<int32_t>(0).Put<int64_t>(0); // m_GameObject
    big.Put<uint8_t>(1).Align();         // m_Enabled
    big.Put<float>(0.375f);              // m_Alpha
    // Interactable, blocks raycasts, ignore parent groups. Three bytes from offset 20 end at 23,
    // and the final align pads the data to 24.
    big.Put<uint8_t>(0).Put<uint8_t>(1).Put<uint8_t>(1).Align();
    const std::vector<uint8_t>& bytes = big.Bytes();
    BytesCache cache(bytes);
    SafeReader reader(kSwapEndianess, kMemDefault, tree.Root(), 0, bytes.size());
    reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
    group->DispatchTransferSafeRead(reader);
    EXPECT_EQ(group->GetAlpha(), 0.375f);
    EXPECT_FALSE(group->GetInteractable());
    EXPECT_TRUE(group->GetBlocksRaycasts());
    EXPECT_TRUE(group->GetIgnoreParentGroups());
}
} // namespace
