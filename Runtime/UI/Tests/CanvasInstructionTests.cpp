/*
 * Checks how a canvas turns the renderers below it into a flat list of instruction records and
 * keeps that list current. A change to the hierarchy makes the canvas gather its records again,
 * while a colour, mesh or alpha change goes through a renderer's dirty flags into the record it
 * already has. UpdateCanvases then hands the records to the batch build, and the journal notes how
 * many. Tests that look at flags in between call the single steps themselves, because the full
 * update uses the flags up. Nested canvases keep lists of their own, with a placeholder in the
 * parent's list and depths that run on through both.
 */
#include <algorithm>
#include <functional>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/UI/Tests/CanvasTestSupport.h"

namespace
{
using CanvasInstructionTest = CanvasTest;

// Joins the absolute depths into one string, with a space after each, so a test can compare a
// whole order at once. A renderer in no list shows as -1.
std::string Depths(std::initializer_list<CanvasRenderer*> renderers)
{
    std::string out;
    for (CanvasRenderer* renderer : renderers)
        out += std::to_string(renderer->GetAbsoluteDepth()) + " ";
    return out;
}

TEST_F(CanvasInstructionTest, RecordsFollowTheHierarchyWithPopsAfterChildren)
{
    Canvas& canvas = MakeCanvas("Canvas");
    CanvasRenderer& panel = MakeRenderer("Panel", canvas.GetGameObject());
    // This gives the panel a second record that comes after its children, so whatever the first
    // record starts can end once Label is drawn.
    panel.SetHasPopInstruction(true);
    CanvasRenderer& label = MakeRenderer("Label", panel.GetGameObject());
    CanvasRenderer& icon = MakeRenderer("Icon", canvas.GetGameObject());
    UpdateCanvases();

    CanvasInstructionList& list = canvas.GetInstructions();
    // Four records come from three renderers: panel, label, the panel's pop, icon.
    ASSERT_EQ(list.instructions.size(), 4u);
    EXPECT_EQ(panel.GetInstructionHandle().instruction, 0);
    EXPECT_EQ(label.GetInstructionHandle().instruction, 1);
    EXPECT_EQ(panel.GetPopInstructionHandle().instruction, 2);
    EXPECT_EQ(icon.GetInstructionHandle().instruction, 3);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(list.instructions[static_cast<size_t>(i)].index, i);
    // The pop takes depth 2, so Icon follows Label with a gap.
    EXPECT_EQ(Depths({&panel, &label, &icon}), "0 1 3 ");
    EXPECT_EQ(panel.GetPopInstructionHandle().absoluteDepth, 2);
    EXPECT_EQ(CanvasSeamJournal::With("build"), (std::vector<std::string>{"build Canvas 4"}));
}

TEST_F(CanvasInstructionTest, NestedCanvasesGetOnePlaceholderAndContinueTheDepths)
{
    Canvas& canvas = MakeCanvas("Canvas");
    CanvasRenderer& first = MakeRenderer("First", canvas.GetGameObject());
    Canvas& nested = MakeCanvas("Nested", &canvas.GetGameObject());
    // A plain object between canvas and renderers takes no record and no depth.
    GameObject& holder = MakeUIObject("Holder", &nested.GetGameObject());
    CanvasRenderer& inner = MakeRenderer("Inner", holder);
    CanvasRenderer& inner2 = MakeRenderer("Inner2", holder);
    CanvasRenderer& last = MakeRenderer("Last", canvas.GetGameObject());
    Canvas& overriding = MakeCanvas("Overriding", &canvas.GetGameObject());
    // Overriding takes this canvas out of the parent's order, so the parent's list holds nothing
    // for it and its own depths start again at 0.
    overriding.SetOverrideSorting(true);
    CanvasRenderer& apart = MakeRenderer("Apart", overriding.GetGameObject());
    GameObject& offHolder = MakeUIObject("OffHolder", &canvas.GetGameObject());
    Canvas& disabled = AddTestComponent<Canvas>(offHolder);
    // A renderer below a disabled canvas isn't passed on to the enabled canvas above; it ends up
    // in no list.
    disabled.SetEnabled(false);
    CanvasRenderer& hidden = MakeRenderer("Hidden", offHolder);
    UpdateCanvases();

    CanvasInstructionList& list = canvas.GetInstructions();
    // First, one placeholder for Nested, Last. The placeholder stands for both inner renderers,
    // whose records are in Nested's own list.
    ASSERT_EQ(list.instructions.size(), 3u);
    EXPECT_EQ(list.instructions[1].nestedPlaceholder, 1);
    EXPECT_EQ(std::count_if(list.instructions.begin(), list.instructions.end(),
                            [](const CanvasInstruction& r) { return r.nestedPlaceholder != 0; }),
              1);
    EXPECT_EQ(nested.GetInstructions().instructions.size(), 2u);
    // The placeholder itself uses no depth: the inner renderers take 1 and 2, and Last continues
    // with 3.
    EXPECT_EQ(Depths({&first, &inner, &inner2, &last}), "0 1 2 3 ");
    EXPECT_EQ(apart.GetAbsoluteDepth(), 0);
    EXPECT_EQ(hidden.GetAbsoluteDepth(), -1);
    EXPECT_EQ(hidden.GetInstructionHandle().list, nullptr);
}

TEST_F(CanvasInstructionTest, ARendererDroppedByARegatherAnswersNoDepth)
{
    Canvas& canvas = MakeCanvas("Canvas");
    CanvasRenderer& kept = MakeRenderer("Kept", canvas.GetGameObject());
    CanvasRenderer& moved = MakeRenderer("Moved", canvas.GetGameObject());
    UpdateCanvases();
    ASSERT_EQ(moved.GetAbsoluteDepth(), 1);

    GameObject& offHolder = MakeUIObject("Off");
    Canvas& disabled = AddTestComponent<Canvas>(offHolder);
    disabled.SetEnabled(false);
    // The move takes the renderer from an enabled canvas to a disabled one, so the next gather
    // drops it and puts it nowhere else.
    moved.GetGameObject().GetTransform().SetParent(&offHolder.GetTransform(), kLocalPositionStays);
    UpdateCanvases();
    EXPECT_EQ(kept.GetAbsoluteDepth(), 0);
    EXPECT_EQ(moved.GetAbsoluteDepth(), -1);
    // The handle is reset too, so a depth kept from the old list can't be read through it.
    EXPECT_EQ(moved.GetInstructionHandle().absoluteDepth, -1);

    // A disabled canvas drops all of its renderers.
    canvas.SetEnabled(false);
    // Disabling works at once; no update runs between the call and this check.
    EXPECT_EQ(kept.GetAbsoluteDepth(), -1);
}

TEST_F(CanvasInstructionTest, AColourChangeOnlyDirtiesTheBatches)
{
    Canvas& canvas = MakeCanvas("Canvas");
    CanvasRenderer& image = MakeRenderer("Image", canvas.GetGameObject());
    UpdateCanvases();
    CanvasSeamJournal::Entries().clear();

    image.SetColor(ColorRGBAf(0, 1, 0, 0.5f));
    // Called directly so that the canvas flags can be read before UpdateCanvases uses them up.
    GetCanvasManager()->ApplyDirtyRenderers(canvas, canvas.GetBatchJobFence());
    // An exact comparison: a regather flag next to this one would mean that a mere colour change
    // rebuilt the whole list.
    EXPECT_EQ(canvas.GetInstructions().flags, kCanvasBatchesDirty);
    EXPECT_EQ(canvas.GetInstructions().instructions[0].color.a, 0.5f);
    UpdateCanvases();
    EXPECT_EQ(CanvasSeamJournal::With("build"), (std::vector<std::string>{"build Canvas 1"}));

    // Nothing changed: no batch build.
    CanvasSeamJournal::Entries().clear();
    UpdateCanvases();
    EXPECT_TRUE(CanvasSeamJournal::With("build").empty());
}

TEST_F(CanvasInstructionTest, SubMeshesAreCappedByMaterialsAndTotalsFollowEveryRenderer)
{
    Canvas& canvas = MakeCanvas("Canvas");
    CanvasRenderer& many = MakeRenderer("Many", canvas.GetGameObject());
    CanvasRenderer& popper = MakeRenderer("Popper", canvas.GetGameObject());
    Mesh& ten = MakeMesh("Ten", 10);
    Mesh& two = MakeMesh("Two", 2);
    // Fewer materials than sub-meshes, so the record is capped at min(10, 3) = 3. The totals below
    // don't follow this cap.
    many.SetMaterialCount(3);
    many.SetMesh(&ten);
    popper.SetMaterialCount(2);
    popper.SetHasPopInstruction(true);
    popper.SetMesh(&two);
    UpdateCanvases();

    CanvasInstructionList& list = canvas.GetInstructions();
    EXPECT_EQ(list.instructions[static_cast<size_t>(many.GetInstructionHandle().instruction)].subMeshCount, 3);
    // Eight sub-meshes of the ten count; the popper counts twice.
    EXPECT_EQ(list.totalVertices, 8u * 4 + 2u * 2 * 4);
    // Each sub-mesh is a quad with 4 vertices and 6 indices: 8 * 6 + 2 * 2 * 6 = 72 indices, and
    // likewise 32 + 16 = 48 vertices.
    EXPECT_EQ(list.totalIndices, 8u * 6 + 2u * 2 * 6);

    // One change and the vertex total expected after it. The changes add up, so each row builds on
    // the rows before it.
    struct Step
    {
        const char* name;
        std::function<void()> change;
        uint32_t vertices;
    };
    // From 48 the total goes to 16 when Many's 32 are culled, to 8 when the second count for the
    // pop goes, to 0 without the mesh, and back to 32. Changing the order of the rows would change
    // the numbers.
    const Step steps[] = {
        {"cull the many", [&] { many.SetCull(true); }, 16},
        {"no pop", [&] { popper.SetHasPopInstruction(false); }, 8},
        {"no mesh", [&] { popper.SetMesh(nullptr); }, 0},
        {"uncull", [&] { many.SetCull(false); }, 32},
    };
    for (const Step& step : steps)
    {
        step.change();
        UpdateCanvases();
        EXPECT_EQ(list.totalVertices, step.vertices) << step.name;
    }
    // The total handed to the last batch build must agree with the one kept in the list.
    EXPECT_EQ(CanvasSeamJournal::lastVertices, 32u);
}

TEST_F(CanvasInstructionTest, AHiddenCanvasHandsNoRecordsButKeepsThemCurrent)
{
    GameObject& fader = MakeUIObject("Fader");
    CanvasGroup& group = AddGroup(fader, 0);
    Canvas& canvas = MakeCanvas("Canvas", &fader);
    // Overriding the sorting doesn't shield a canvas from groups above it; the alpha of 0 still
    // hides it.
    canvas.SetOverrideSorting(true);
    CanvasRenderer& image = MakeRenderer("Image", canvas.GetGameObject());
    image.SetColor(ColorRGBAf(0, 0, 1, 1));
    UpdateCanvases();
    EXPECT_EQ(CanvasSeamJournal::With("build"), (std::vector<std::string>{"build Canvas 0"}));
    // The record stays in the list and already has the new colour, so showing the canvas again
    // doesn't start from old data.
    EXPECT_EQ(canvas.GetInstructions().instructions.size(), 1u);
    EXPECT_EQ(canvas.GetInstructions().instructions[0].color.b, 1.0f);

    CanvasSeamJournal::Entries().clear();
    // Raising the alpha above 0 is enough for the build to receive the record again.
    group.SetAlpha(1);
    image.SetColor(ColorRGBAf(1, 1, 1, 1));
    UpdateCanvases();
    EXPECT_EQ(CanvasSeamJournal::With("build"), (std::vector<std::string>{"build Canvas 1"}));
}

// A batch job may still be reading the list, so the canvas has to wait for its fence before it
// changes any record. The journal shows this wait as "sync".
TEST_F(CanvasInstructionTest, EveryChangeToAListFirstWaitsForTheBatchFence)
{
    Canvas& canvas = MakeCanvas("Canvas");
    CanvasRenderer& image = MakeRenderer("Image", canvas.GetGameObject());
    UpdateCanvases();
    const std::vector<std::string>& entries = CanvasSeamJournal::Entries();
    auto sync = std::find(entries.begin(), entries.end(), "sync Canvas");
    auto build = std::find(entries.begin(), entries.end(), "build Canvas 1");
    ASSERT_NE(sync, entries.end());
    // Both iterators point into the journal, so they are compared before it is cleared below.
    EXPECT_LT(sync, build);

    CanvasSeamJournal::Entries().clear();
    // Destroying a renderer takes its record out of the list outside the normal update, so this
    // path needs the wait as well.
    DestroyObjectChecked(&image);
    EXPECT_FALSE(CanvasSeamJournal::With("sync").empty());
    CanvasSeamJournal::Entries().clear();
    canvas.SetEnabled(false);
    // Disabling waits exactly once, even though it drops every record.
    EXPECT_EQ(CanvasSeamJournal::With("sync"), (std::vector<std::string>{"sync Canvas"}));
}

TEST_F(CanvasInstructionTest, PixelPerfectMovesAreToldTheNewDimensions)
{
    Canvas& canvas = MakeCanvas("Canvas");
    canvas.SetPixelPerfect(true);
    CanvasRenderer& image = MakeRenderer("Image", canvas.GetGameObject());
    UpdateCanvases();
    image.GetGameObject().GetTransform().SetLocalPosition(Vector3f(3, 4, 0));
    // Runs just the transform step, so the moved flag can be seen before the update clears it.
    ProcessCanvasRendererTransformChanges();
    EXPECT_EQ(image.GetDirtyFlags() & kRendererDirtyMoved, kRendererDirtyMoved);
    UpdateCanvases();
    const CanvasInstruction& record = canvas.GetInstructions().instructions[0];
    EXPECT_EQ(record.matrix.GetPosition().x, 3.0f);
}

// Walks up from a transform, multiplying the alpha of enabled groups. The walk ends at a group
// that ignores its parents, at the given last transform, or at the top.
TEST_F(CanvasInstructionTest, GroupsMultiplyUpToTheFirstThatIgnoresItsParents)
{
    GameObject& outer = MakeUIObject("Outer");
    AddGroup(outer, 0);
    Canvas& canvas = MakeCanvas("Canvas", &outer);
    canvas.SetOverrideSorting(true);
    GameObject& half = MakeUIObject("Half", &canvas.GetGameObject());
    AddGroup(half, 0.5f);
    GameObject& zero = MakeUIObject("Zero", &half);
    AddGroup(zero, 0);
    GameObject& own = MakeUIObject("Own", &zero);
    AddGroup(own, 0.25f, true);
    CanvasRenderer& shown = MakeRenderer("Shown", own);
    GameObject& off = MakeUIObject("Off", &half);
    CanvasGroup& disabled = AddGroup(off, 0.1f);
    disabled.SetEnabled(false);
    CanvasRenderer& halfShown = MakeRenderer("HalfShown", off);

    // Own ignores its parents, so neither Zero nor Outer can pull the 0.25 down.
    EXPECT_EQ(GetInheritedAlpha(shown.GetGameObject().GetTransform(), nullptr), 0.25f);
    // With no last transform the walk reaches Outer: 0.5 * 0 = 0. The disabled group on Off adds
    // no factor.
    EXPECT_EQ(GetInheritedAlpha(halfShown.GetGameObject().GetTransform(), nullptr), 0.0f);
    EXPECT_EQ(GetCanvasAlpha(canvas), 0.0f);
    // The last transform is itself included, so Half's 0.5 counts, and Outer's 0 beyond it
    // doesn't.
    EXPECT_EQ(GetInheritedAlpha(halfShown.GetGameObject().GetTransform(), &half.GetTransform()), 0.5f);
}
} // namespace

namespace
{
TEST_F(CanvasInstructionTest, TheBatchSettingsCarryTheCellSizeBucketAndChannels)
{
    Canvas& canvas = MakeCanvas("Canvas", nullptr, Canvas::kWorldSpace);
    RectTransform& rect = *canvas.GetGameObject().QueryComponent<RectTransform>();
    canvas.SetAdditionalShaderChannels(Canvas::kChannelNormal);
    MakeRenderer("Image", canvas.GetGameObject());

    struct Row
    {
        float width, height, bucket;
        int32_t cell;
    };
    // The cell is the larger side, taken without its sign, times the bucket: 500 * 0.1 = 50, and
    // 300 * 0.5 = 150 for the width of -300. In the last row 3e12 doesn't fit an int, so the
    // result stops at 2147483520, the largest float below 2^31.
    const Row rows[] = {
        {500, 200, 0, 50}, // 0 means 0.1
        {-300, 200, 0.5f, 150},
        {10, 5, 0.1f, 1}, // below 2
        {3e12f, 1, 1, 2147483520},
    };
    for (const Row& row : rows)
    {
        rect.SetSizeDelta(Vector2f(row.width, row.height));
        canvas.SetSortingBucketNormalizedSize(row.bucket);
        EXPECT_EQ(GetSortingCellSize(canvas), row.cell) << row.width << " " << row.bucket;
    }
    canvas.SetSortingBucketNormalizedSize(0);
    UpdateCanvases();
    EXPECT_FALSE(CanvasSeamJournal::lastSettings.screenSpace);
    // The default for a bucket of 0 reaches the batch settings as well, so the build never sees
    // the 0.
    EXPECT_FLOAT_EQ(CanvasSeamJournal::lastSettings.bucketSize, 0.1f);
    EXPECT_EQ(CanvasSeamJournal::lastSettings.extraChannels, Canvas::kChannelNormal);

    GameObject& plain = MakeTestGameObject("Plain");
    m_CanvasObjects.push_back(&plain);
    Canvas& bare = AddTestComponent<Canvas>(plain);
    // With no RectTransform there is no size to work from, and the cell size falls back to 120.
    EXPECT_EQ(GetSortingCellSize(bare), 120);
}
} // namespace

namespace
{
// The message callback is a lambda without captures, so it can't reach the test's local counter
// directly. The test points this at the counter before it registers the callback.
int* s_InstructionDimensionCalls = nullptr;

TEST_F(CanvasInstructionTest, AMovedRendererOfAPixelPerfectScreenCanvasHearsItsDimensions)
{
    int heard = 0;
    s_InstructionDimensionCalls = &heard;
    GetMessageHandler().RegisterMessageCallback(TypeOf<TestBehaviour>(), kOnRectTransformDimensionsChange,
                                                [](void*, Object&, int32_t, MessageData&) { ++*s_InstructionDimensionCalls; });
    // The canvas settings and how many dimension messages a single move should cause.
    struct Row
    {
        const char* name;
        int32_t mode;
        bool pixelPerfect;
        int heard;
    };
    // Both conditions are needed: each of the last two rows lacks one of them and expects no
    // message.
    const Row rows[] = {
        {"pixel-perfect overlay", Canvas::kScreenSpaceOverlay, true, 1},
        {"overlay", Canvas::kScreenSpaceOverlay, false, 0},
        {"pixel-perfect world", Canvas::kWorldSpace, true, 0},
    };
    for (const Row& row : rows)
    {
        Canvas& canvas = MakeCanvas(row.name, nullptr, row.mode);
        canvas.SetPixelPerfect(row.pixelPerfect);
        CanvasRenderer& image = MakeRenderer("Image", canvas.GetGameObject());
        AddTestComponent<TestBehaviour>(image.GetGameObject());
        UpdateCanvases();
        // Creating the objects and the first update may send messages of their own, so counting
        // starts just before the move.
        heard = 0;
        image.GetGameObject().GetTransform().SetLocalPosition(Vector3f(3, 4, 0));
        UpdateCanvases();
        EXPECT_EQ(heard, row.heard) << row.name;
        // The record follows the move in every row, whether or not a message was sent.
        EXPECT_EQ(canvas.GetInstructions().instructions[0].matrix.GetPosition().x, 3.0f) << row.name;
        // Takes this row's canvas out of use, so that later updates handle just the next row's
        // canvas.
        canvas.SetEnabled(false);
    }
    // The counter is a local variable and s_InstructionDimensionCalls still points at it.
    // Replacing the callback with an empty one keeps later messages from writing through that
    // pointer after the test has returned.
    GetMessageHandler().RegisterMessageCallback(TypeOf<TestBehaviour>(), kOnRectTransformDimensionsChange,
                                                [](void*, Object&, int32_t, MessageData&) {});
}

TEST_F(CanvasInstructionTest, TheTotalsNeverGoBelowZero)
{
    Canvas& canvas = MakeCanvas("Canvas");
    CanvasRenderer& image = MakeRenderer("Image", canvas.GetGameObject());
    image.SetMaterialCount(1);
    image.SetMesh(&MakeMesh("Quads", 3));
    UpdateCanvases();
    CanvasInstructionList& list = canvas.GetInstructions();
    // All three sub-meshes count, 3 * 4 = 12, although there is just one material.
    ASSERT_EQ(list.totalVertices, 12u);
    ASSERT_EQ(list.totalIndices, 18u);

    // Totals below the renderer's share (a list out of step) stop at 0
    // rather than wrapping.
    list.totalVertices = 5;
    list.totalIndices = 7;
    // Removing the mesh takes the renderer's 12 vertices and 18 indices off totals of 5 and 7. The
    // totals are unsigned, so a plain subtraction would turn 5 - 12 into a huge number.
    image.SetMesh(nullptr);
    UpdateCanvases();
    EXPECT_EQ(list.totalVertices, 0u);
    EXPECT_EQ(list.totalIndices, 0u);
    // The renderer remembers how much it has added to the totals. That share must return to 0, or
    // the next change would subtract it again.
    EXPECT_EQ(image.CountedVertices(), 0);

    // A new mesh counts up from 0 again, which shows that the earlier mismatch leaves nothing
    // behind.
    image.SetMesh(&MakeMesh("Quad", 1));
    UpdateCanvases();
    EXPECT_EQ(list.totalVertices, 4u);
    EXPECT_EQ(list.totalIndices, 6u);
}
} // namespace

namespace
{
TEST_F(CanvasInstructionTest, ACanvasThatLeftTheNestedListNeverGetsAPlaceholder)
{
    // One way for a canvas to leave its parent's nested list, applied after the parent has already
    // gathered once.
    struct Row
    {
        const char* name;
        std::function<void(Canvas&)> leave;
    };
    const Row rows[] = {
        {"override sorting", [](Canvas& nested) { nested.SetOverrideSorting(true); }},
        {"disabled", [](Canvas& nested) { nested.SetEnabled(false); }},
    };
    for (const Row& row : rows)
    {
        Canvas& canvas = MakeCanvas("Canvas");
        CanvasRenderer& first = MakeRenderer("First", canvas.GetGameObject());
        // Gathered while it has nothing to draw: its nested order stays unset.
        Canvas& empty = MakeCanvas("Empty", &canvas.GetGameObject());
        Canvas& other = MakeCanvas("Other", &canvas.GetGameObject());
        CanvasRenderer& inner = MakeRenderer("Inner", other.GetGameObject());
        UpdateCanvases();
        // First and the placeholder for Other. Empty has no renderer yet, so it gets no
        // placeholder.
        ASSERT_EQ(canvas.GetInstructions().instructions.size(), 2u) << row.name;

        row.leave(empty);
        // Now the canvas that left does have something to draw, which makes a wrongly added
        // placeholder show up in the counts below.
        MakeRenderer("Late", empty.GetGameObject());
        // Makes the parent gather again, so the lists are compared after a fresh pass.
        canvas.MarkDirty();
        UpdateCanvases();
        const CanvasInstructionList& list = canvas.GetInstructions();
        EXPECT_EQ(list.instructions.size(), 2u) << row.name;
        EXPECT_EQ(std::count_if(list.instructions.begin(), list.instructions.end(),
                                [](const CanvasInstruction& r) { return r.nestedPlaceholder != 0; }),
                  1)
            << row.name;
        // Inner still follows First directly, so the canvas that left takes no depth in the
        // parent's order either.
        EXPECT_EQ(Depths({&first, &inner}), "0 1 ") << row.name;
        // Both rows use the same names, so the old canvas is switched off before the next row
        // builds its own.
        canvas.SetEnabled(false);
    }
}
} // namespace
