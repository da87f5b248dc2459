/*
 * Checks how the horizontal, vertical and grid layout groups turn child sizes into totals and
 * positions, and when a group asks for a new layout. A typical test builds a group object with
 * children, sets options, runs one canvas update and then reads sizes and insets back from the
 * rect transforms. A few tests call a group's placement helpers or change hooks directly instead.
 * Tests of marking count the queued rebuild requests, so they first run the layout queued by
 * building the objects; otherwise the counts would include it.
 */
#include <string>
#include <vector>

#include "Host/ManagedRuntime/Describe.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "ScriptingApi/UI/LayoutGroups.h"
#include "ScriptingApi/UI/Tests/LayoutGroupTestSupport.h"

namespace
{
using managed::Ref;
using VeltoEngine::RectTransform;
using VeltoEngine::TextAnchor;
using VeltoEngine::Vector2;
using VeltoEngine::UI::GridLayoutGroup;
using VeltoEngine::UI::HorizontalLayoutGroup;
using VeltoEngine::UI::LayoutElement;
using VeltoEngine::UI::LayoutRebuilder;
using VeltoEngine::UI::VerticalLayoutGroup;
using Corner = GridLayoutGroup::GridCorner;
using GridAxis = GridLayoutGroup::GridAxis;
using Constraint = GridLayoutGroup::GridConstraint;
using uitest::LayoutGroupTest;

// On its first horizontal placement, sets the group's spacing: a change made
// inside the layout stage.
class SpacingChanger final : public VeltoEngine::UIEvents::UIBehaviour, public VeltoEngine::UI::ILayoutSelfController
{
    MANAGED_CLASS(SpacingChanger, VeltoEngine::UIEvents::UIBehaviour)

public:
    // Counts each horizontal placement but changes the spacing in the first alone. If each run
    // changed it, the count could still be checked, but the one change under test would no longer
    // be tied to one pass.
    void SetLayoutHorizontal() override
    {
        if (m_Runs++ == 0)
            m_Group->set_spacing(m_Spacing);
    }
    void SetLayoutVertical() override {}

    // Must be set before the first layout pass, because the first horizontal placement goes
    // through it without a check.
    Ref<HorizontalLayoutGroup> m_Group;
    float m_Spacing = 0.0f;
    // Goes up in later runs too, so after a pass it tells whether the layout was repeated within
    // that pass.
    int32_t m_Runs = 0;
};

void SpacingChanger::Describe(managed::ClassBuilder<SpacingChanger>& d)
{
    d.Name("VeltoEngine.UITests", "SpacingChanger", "VeltoEngine.UITests.dll").Implements<VeltoEngine::UI::ILayoutSelfController>();
    d.Field("m_Group", &SpacingChanger::m_Group, managed::kFieldPrivate);
    d.Field("m_Spacing", &SpacingChanger::m_Spacing, managed::kFieldPrivate);
    d.Field("m_Runs", &SpacingChanger::m_Runs, managed::kFieldPrivate);
}
MANAGED_CLASS_DEFINE(SpacingChanger)

TEST_F(LayoutGroupTest, AHorizontalGroupSharesItsWidthBetweenMinimumPreferredAndFlexible)
{
    // The three children are alike, so one expected width and the left edge of the first child fix
    // the whole row: child i starts at firstX + i * childWidth.
    struct Case
    {
        const char* name;
        float width;
        bool forceExpand;
        TextAnchor alignment;
        float childWidth;
        float firstX;
    };
    // Three children of minimum 50 and preferred 100 total 150 and 300. At width 400 the surplus
    // of 100 is split in three, giving 133.33 each. At 200 the row has 50 of the 150 between the
    // totals, so a child gets a third of its own range: 50 + 16.67. At 100 the children stay at 50
    // and run 50 past the edge. Without expansion the block stays 300 wide, and the remaining 100
    // goes before it by alignment: half when centred, all when right.
    const Case cases[] = {
        {"each at preferred", 300.0f, true, TextAnchor::UpperLeft, 100.0f, 0.0f},
        {"surplus to the flexible", 400.0f, true, TextAnchor::UpperLeft, 400.0f / 3.0f, 0.0f},
        {"between minimum and preferred", 200.0f, true, TextAnchor::UpperLeft, 50.0f + 50.0f / 3.0f, 0.0f},
        {"below the minimum overflows", 100.0f, true, TextAnchor::UpperLeft, 50.0f, 0.0f},
        {"nothing flexible keeps the block, aligned", 400.0f, false, TextAnchor::UpperCenter, 100.0f, 50.0f},
        {"nothing flexible, right", 400.0f, false, TextAnchor::LowerRight, 100.0f, 100.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& groupObject = MakeUIObject("Row");
        SetSize(groupObject, c.width, 80.0f);
        Ref<HorizontalLayoutGroup> group = AddComponent<HorizontalLayoutGroup>(groupObject);
        // This decides whether children that offer no flexible width still share a surplus. With
        // it off, the surplus is left outside the block, and only then does the alignment show
        // along the row.
        group->set_childForceExpandWidth(c.forceExpand);
        group->set_childAlignment(c.alignment);
        std::vector<GameObject*> children;
        for (int i = 0; i < 3; ++i)
            children.push_back(&MakeSizedChild(groupObject, 50.0f, 100.0f));
        Rebuild(groupObject);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_FLOAT_EQ(Size(*children[i], 0), c.childWidth) << i;
            // Neither spacing nor padding is set, so a child begins exactly where the one before
            // it ends.
            EXPECT_FLOAT_EQ(Inset(*children[i], 0), c.firstX + c.childWidth * static_cast<float>(i)) << i;
        }
    }
}

TEST_F(LayoutGroupTest, TotalsHoldOneSpacingFewerThanTheChildren)
{
    // The expected sums are written as padding + children + spacings. For three children in a row
    // the minimum is 12 + 3 * 50 + 2 * 10 = 182 and the preferred width 12 + 3 * 100 + 2 * 10 =
    // 332. With no children the total is the padding of 12, not 12 - 10 = 2: the spacing that
    // follows the last child is taken off only when there is one.
    struct Case
    {
        const char* name;
        bool vertical;
        int children;
        float min;
        float preferred;
        // The children set no flexible size, so these values come from the forced expansion, which
        // is on by default and counts every child as at least 1.
        float flexible;
    };
    // Padding 5, 7 (left, right) and 3, 4 (top, bottom); spacing 10.
    const Case cases[] = {
        {"horizontal, three", false, 3, 12.0f + 150.0f + 20.0f, 12.0f + 300.0f + 20.0f, 3.0f},
        {"horizontal, one", false, 1, 12.0f + 50.0f, 12.0f + 100.0f, 1.0f},
        {"horizontal, none", false, 0, 12.0f, 12.0f, 0.0f},
        {"vertical, three", true, 3, 7.0f + 60.0f + 20.0f, 7.0f + 120.0f + 20.0f, 3.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& groupObject = MakeUIObject("Line");
        // Held through the common base, so that one set of checks serves both directions.
        Ref<VeltoEngine::UI::HorizontalOrVerticalLayoutGroup> group;
        if (c.vertical)
            group = AddComponent<VerticalLayoutGroup>(groupObject);
        else
            group = AddComponent<HorizontalLayoutGroup>(groupObject);
        group->set_spacing(10.0f);
        SetPadding(group.Get(), 5, 7, 3, 4);
        for (int i = 0; i < c.children; ++i)
        {
            // Heights are given for the vertical case alone, as its totals are read along axis 1.
            // The widths of 50 and 100 then play no part in the checked numbers.
            if (c.vertical)
                MakeSizedChild(groupObject, 50.0f, 100.0f, 20.0f, 40.0f);
            else
                MakeSizedChild(groupObject, 50.0f, 100.0f);
        }
        Rebuild(groupObject);
        const int32_t axis = c.vertical ? 1 : 0;
        EXPECT_FLOAT_EQ(group->GetTotalMinSize(axis), c.min);
        EXPECT_FLOAT_EQ(group->GetTotalPreferredSize(axis), c.preferred);
        EXPECT_FLOAT_EQ(group->GetTotalFlexibleSize(axis), c.flexible);
        // The named properties must agree with the totals by axis: these properties are what a
        // parent group or a size query reads when this group is itself an element.
        EXPECT_FLOAT_EQ(c.vertical ? group->get_minHeight() : group->get_minWidth(), c.min);
        EXPECT_FLOAT_EQ(c.vertical ? group->get_preferredHeight() : group->get_preferredWidth(), c.preferred);
        // Priority 0 lies below the default of 1 of a layout element, so an element on the same
        // object can override what the group reports.
        EXPECT_EQ(group->get_layoutPriority(), 0);
    }
}

TEST_F(LayoutGroupTest, TheCrossAxisFitsEachChildInsideThePadding)
{
    // The last two fields are the child's resulting height and its distance from the group's top
    // edge, padding included.
    struct Case
    {
        const char* name;
        bool control;
        bool forceExpand;
        TextAnchor alignment;
        float height;
        float top;
    };
    // A group of height 80 with padding top 10 and bottom 10; a child of
    // min 20, preferred 40 (its own height 30 when not controlled).
    const Case cases[] = {
        {"controlled, expanded", true, true, TextAnchor::UpperLeft, 60.0f, 10.0f},
        {"controlled, preferred", true, false, TextAnchor::UpperLeft, 40.0f, 10.0f},
        {"controlled, preferred, middle", true, false, TextAnchor::MiddleLeft, 40.0f, 20.0f},
        {"controlled, expanded, middle", true, true, TextAnchor::MiddleLeft, 60.0f, 10.0f},
        {"own size, top", false, false, TextAnchor::UpperLeft, 30.0f, 10.0f},
        // The share of the alignment in the difference: (30 - 30) * 0.5
        // within a block of 30 centred in 60.
        {"own size, middle", false, false, TextAnchor::MiddleLeft, 30.0f, 25.0f},
        // Expanded, the block is the inner 60; the child of 30 sits at the
        // bottom of it.
        {"own size, expanded, lower", false, true, TextAnchor::LowerLeft, 30.0f, 40.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& groupObject = MakeUIObject("Row");
        SetSize(groupObject, 300.0f, 80.0f);
        Ref<HorizontalLayoutGroup> group = AddComponent<HorizontalLayoutGroup>(groupObject);
        // With control on, the group writes the child's height from its layout element; with
        // control off, the height already in the rect transform stays and only the position
        // changes.
        group->set_childControlHeight(c.control);
        group->set_childForceExpandHeight(c.forceExpand);
        group->set_childAlignment(c.alignment);
        SetPadding(group.Get(), 0, 0, 10, 10);
        GameObject& child = MakeSizedChild(groupObject, 50.0f, 100.0f, 20.0f, 40.0f);
        // The 30 is the height that the uncontrolled cases must keep, and it differs from the
        // element's 20 and 40 so that a mix-up would show. The width of 70 is not checked here.
        Rect(child)->set_sizeDelta(Vector2(70.0f, 30.0f));
        Rebuild(groupObject);
        EXPECT_FLOAT_EQ(Size(child, 1), c.height);
        // The inner height is 80 - 20 = 60. A controlled child of 40 in the middle starts at 10 +
        // (60 - 40) / 2 = 20, one of its own 30 at 10 + (60 - 30) / 2 = 25, and the same child at
        // the lower end at 10 + (60 - 30) = 40.
        EXPECT_FLOAT_EQ(Inset(child, 1), c.top);
    }
}

TEST_F(LayoutGroupTest, AChildNotControlledKeepsItsSizeAndIsShiftedByTheAlignmentShare)
{
    GameObject& groupObject = MakeUIObject("Column");
    SetSize(groupObject, 100.0f, 300.0f);
    Ref<VerticalLayoutGroup> group = AddComponent<VerticalLayoutGroup>(groupObject);
    // With control off on both axes the children need no layout element: their size deltas serve
    // as minimum and preferred size alike.
    group->set_childControlHeight(false);
    group->set_childControlWidth(false);
    group->set_childAlignment(TextAnchor::LowerRight);
    GameObject& first = MakeUIObject("A", &groupObject);
    GameObject& second = MakeUIObject("B", &groupObject);
    Rect(first)->set_sizeDelta(Vector2(40.0f, 50.0f));
    Rect(second)->set_sizeDelta(Vector2(60.0f, 70.0f));
    Rebuild(groupObject);
    // Along: the surplus of 180 is shared by the forced expansion, giving
    // slots of 140 and 160, and each child sits at its slot's lower end;
    // across: right-aligned in the width.
    EXPECT_FLOAT_EQ(Size(first, 1), 50.0f);
    // The two heights sum to 120, which leaves 180 of the 300, or 90 for each child. The first
    // slot is thus 50 + 90 = 140, and lower alignment puts all of that 90 above the child.
    EXPECT_FLOAT_EQ(Inset(first, 1), 140.0f - 50.0f);
    EXPECT_FLOAT_EQ(Size(second, 1), 70.0f);
    EXPECT_FLOAT_EQ(Inset(second, 1), 140.0f + 160.0f - 70.0f);
    EXPECT_FLOAT_EQ(Size(first, 0), 40.0f);
    // Across, each child is aligned by its own width rather than as one block: 100 - 40 = 60 for
    // the first, 100 - 60 = 40 for the second.
    EXPECT_FLOAT_EQ(Inset(first, 0), 60.0f);
    EXPECT_FLOAT_EQ(Inset(second, 0), 40.0f);
}

TEST_F(LayoutGroupTest, OnlyActiveRectChildrenThatDoNotIgnoreLayoutTakePart)
{
    GameObject& groupObject = MakeUIObject("Row");
    SetSize(groupObject, 400.0f, 50.0f);
    Ref<HorizontalLayoutGroup> group = AddComponent<HorizontalLayoutGroup>(groupObject);
    // Without expansion the children stay at their preferred 100, so an inset of 100 for the
    // second participant shows that the excluded children between them take no room.
    group->set_childForceExpandWidth(false);
    GameObject& kept = MakeSizedChild(groupObject, 50.0f, 100.0f);
    GameObject& inactive = MakeSizedChild(groupObject, 50.0f, 100.0f);
    inactive.Deactivate();
    // A child with a plain transform and no rect transform. It is active during the rebuild, so
    // being inactive is not what leaves it out.
    GameObject& plain = MakeTestGameObject("Plain", false);
    plain.GetTransform().SetParent(&groupObject.GetTransform(), kLocalPositionStays);
    plain.Activate();
    GameObject& ignored = MakeSizedChild(groupObject, 50.0f, 100.0f);
    // Refers to the element that the sized child was just given. The next line adds a second one
    // to the same object, so here both ask to be ignored and the child drops out.
    LastElement()->set_ignoreLayout(true);
    AddComponent<LayoutElement>(ignored)->set_ignoreLayout(true);
    GameObject& halfIgnored = MakeSizedChild(groupObject, 50.0f, 100.0f);
    // Here the first element still takes part, and one element that does not ignore the layout is
    // enough to keep the child.
    AddComponent<LayoutElement>(halfIgnored)->set_ignoreLayout(true);
    // Read before the rebuild, as the group must leave the position of an ignored child as it was.
    const Vector2 ignoredPlace = Rect(ignored)->get_anchoredPosition();
    Rebuild(groupObject);
    Ref<LayoutGroupTest::RectList> children = group->get_rectChildren();
    // Stops the test on a wrong count, since the reads by index below rely on two entries.
    ASSERT_EQ(children->GetCount(), 2);
    EXPECT_EQ(children->GetItem(0).Get(), Rect(kept).Get());
    EXPECT_EQ(children->GetItem(1).Get(), Rect(halfIgnored).Get());
    // Two participants of 100 each; the four sized children together would give 400.
    EXPECT_FLOAT_EQ(group->get_preferredWidth(), 200.0f);
    EXPECT_FLOAT_EQ(Inset(halfIgnored, 0), 100.0f);
    EXPECT_EQ(Rect(ignored)->get_anchoredPosition().x, ignoredPlace.x);
}

TEST_F(LayoutGroupTest, PlacementHelpersSkipANullChildAndAlignFromTheTopLeft)
{
    GameObject& groupObject = MakeUIObject("Box");
    SetSize(groupObject, 200.0f, 100.0f);
    Ref<HorizontalLayoutGroup> group = AddComponent<HorizontalLayoutGroup>(groupObject);
    SetPadding(group.Get(), 4, 6, 8, 2);
    // Both overloads must accept a null child and return. The one with four arguments also sets
    // the child's size along the axis, while the one with three leaves it alone.
    group->SetChildAlongAxis(nullptr, 0, 5.0f);
    group->SetChildAlongAxis(nullptr, 1, 5.0f, 10.0f);
    // The expected offsets count from the left and the top edge and include the padding on that
    // side.
    struct Case
    {
        TextAnchor alignment;
        float x;
        float y;
    };
    // A block of 50 x 30: surplus 140 across and 60 down.
    const Case cases[] = {
        {TextAnchor::UpperLeft, 4.0f, 8.0f},
        {TextAnchor::MiddleCenter, 4.0f + 70.0f, 8.0f + 30.0f},
        {TextAnchor::LowerRight, 4.0f + 140.0f, 8.0f + 60.0f},
    };
    // The inner area is 200 - 4 - 6 = 190 by 100 - 8 - 2 = 90, hence the surplus of 140 and 60 for
    // the block. The alignment takes none, half or all of it. The offset is computed at the call
    // from the current alignment, so no layout pass is needed between cases.
    for (const Case& c : cases)
    {
        group->set_childAlignment(c.alignment);
        EXPECT_FLOAT_EQ(group->GetStartOffset(0, 50.0f), c.x);
        EXPECT_FLOAT_EQ(group->GetStartOffset(1, 30.0f), c.y);
    }
    GameObject& child = MakeUIObject("C", &groupObject);
    Rect(child)->set_sizeDelta(Vector2(20.0f, 10.0f));
    group->SetChildAlongAxis(Rect(child).Get(), 1, 15.0f);
    // Placing a child moves its anchors to the top or left edge, so that its position no longer
    // depends on the parent's size. The y axis points up, which makes distances from the top
    // negative: -(15 + 10 * 0.5) = -20 with a centred pivot.
    EXPECT_EQ(Rect(child)->get_anchorMin().y, 1.0f);
    EXPECT_EQ(Rect(child)->get_anchoredPosition().y, -15.0f - 5.0f);
    group->SetChildAlongAxis(Rect(child).Get(), 0, 3.0f, 30.0f);
    EXPECT_EQ(Rect(child)->get_anchorMax().x, 0.0f);
    // The new size of 30 has to enter the position as well: 3 + 30 * 0.5 = 18. With the old width
    // of 20 it would be 13.
    EXPECT_EQ(Rect(child)->get_anchoredPosition().x, 3.0f + 15.0f);
    EXPECT_EQ(Rect(child)->get_sizeDelta().x, 30.0f);
}

TEST_F(LayoutGroupTest, AFlexibleGridTakesItsColumnsFromTheWidthAndItsPreferredWidthFromTheSquareRoot)
{
    GameObject& gridObject = MakeUIObject("Grid");
    SetSize(gridObject, 250.0f, 500.0f);
    Ref<GridLayoutGroup> grid = AddComponent<GridLayoutGroup>(gridObject);
    std::vector<GameObject*> cells;
    for (int i = 0; i < 5; ++i)
        cells.push_back(&MakeUIObject("Cell", &gridObject));
    Rebuild(gridObject);
    // One column is the least a flexible grid can have, so the minimum is one default cell of 100.
    // The preferred width takes ceil(sqrt(5)) = 3 columns, as if the grid were to be about square,
    // whatever the actual width.
    EXPECT_FLOAT_EQ(grid->get_minWidth(), 100.0f);
    EXPECT_FLOAT_EQ(grid->get_preferredWidth(), 300.0f);
    EXPECT_FLOAT_EQ(grid->get_flexibleWidth(), -1.0f);
    // The height follows the real width: floor(250 / 100) = 2 columns, so five cells need 3 rows.
    // Minimum and preferred height are the same for that reason.
    EXPECT_FLOAT_EQ(grid->get_minHeight(), 300.0f);
    EXPECT_FLOAT_EQ(grid->get_preferredHeight(), 300.0f);
    // Insets in pixels from the left and the top; the cells fill a row of two before the next row
    // starts.
    const float expected[5][2] = {{0, 0}, {100, 0}, {0, 100}, {100, 100}, {0, 200}};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(Rect(*cells[i])->get_sizeDelta().x, 100.0f) << i;
        EXPECT_FLOAT_EQ(Inset(*cells[i], 0), expected[i][0]) << i;
        EXPECT_FLOAT_EQ(Inset(*cells[i], 1), expected[i][1]) << i;
    }
}

TEST_F(LayoutGroupTest, GridCornersAxesAndConstraintsPlaceTheChildren)
{
    // Positions are given as cell indices within the block of used cells, counted from its upper
    // left whatever the start corner is.
    struct Case
    {
        const char* name;
        Constraint constraint;
        // The flexible constraint does not use the count: in its case 10 cells fit a column, and
        // child 11 lands in column 1, row 1.
        int32_t count;
        Corner corner;
        GridAxis startAxis;
        int children;
        // Column and row of the first, second and last child.
        int cells[3][2];
    };
    // Cells of 10 x 10 in a 100 x 100 rectangle (10 fit each way).
    const Case cases[] = {
        {"3 columns, 7 children, upper left", Constraint::FixedColumnCount, 3, Corner::UpperLeft, GridAxis::Horizontal, 7, {{0, 0}, {1, 0}, {0, 2}}},
        {"3 columns, 7 children, lower right", Constraint::FixedColumnCount, 3, Corner::LowerRight, GridAxis::Horizontal, 7, {{2, 2}, {1, 2}, {2, 0}}},
        {"upper right", Constraint::FixedColumnCount, 3, Corner::UpperRight, GridAxis::Horizontal, 7, {{2, 0}, {1, 0}, {2, 2}}},
        {"lower left", Constraint::FixedColumnCount, 3, Corner::LowerLeft, GridAxis::Horizontal, 7, {{0, 2}, {1, 2}, {0, 0}}},
        {"2 rows, columns first", Constraint::FixedRowCount, 2, Corner::UpperLeft, GridAxis::Vertical, 5, {{0, 0}, {0, 1}, {2, 0}}},
        {"2 rows, rows first", Constraint::FixedRowCount, 2, Corner::UpperLeft, GridAxis::Horizontal, 5, {{0, 0}, {1, 0}, {1, 1}}},
        {"flexible, columns first", Constraint::Flexible, 2, Corner::UpperLeft, GridAxis::Vertical, 12, {{0, 0}, {0, 1}, {1, 1}}},
        // 5000 columns make ceil(2 / 5000 - 0.001) = 0 rows: a column of
        // no cells holds one, so every child still gets its own cell.
        {"count far above the children, columns first", Constraint::FixedColumnCount, 5000, Corner::UpperLeft, GridAxis::Vertical, 2, {{0, 0}, {1, 0}, {1, 0}}},
        {"count far above the children, rows first", Constraint::FixedRowCount, 5000, Corner::UpperLeft, GridAxis::Horizontal, 2, {{0, 0}, {0, 1}, {0, 1}}},
    };
    // Child i gets i % n along the start axis and i / n across it, and a right or lower corner
    // then mirrors the index. With 3 columns and 7 children, child 6 is at column 0, row 2; from
    // the lower right it becomes column 2 - 0 = 2, row 2 - 2 = 0. The mirroring happens within the
    // 3 x 3 block, so the first child is at 20, 20 and not in the corner of the rectangle.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& gridObject = MakeUIObject("Grid");
        SetSize(gridObject, 100.0f, 100.0f);
        Ref<GridLayoutGroup> grid = AddComponent<GridLayoutGroup>(gridObject);
        grid->set_cellSize(Vector2(10.0f, 10.0f));
        grid->set_constraint(c.constraint);
        grid->set_constraintCount(c.count);
        grid->set_startCorner(c.corner);
        grid->set_startAxis(c.startAxis);
        std::vector<GameObject*> cells;
        for (int i = 0; i < c.children; ++i)
            cells.push_back(&MakeUIObject("Cell", &gridObject));
        Rebuild(gridObject);
        // Needs at least two children. In cases with exactly two, the second and the last are the
        // same object and are checked twice.
        GameObject* probed[3] = {cells[0], cells[1], cells.back()};
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_FLOAT_EQ(Inset(*probed[i], 0), 10.0f * static_cast<float>(c.cells[i][0])) << i;
            EXPECT_FLOAT_EQ(Inset(*probed[i], 1), 10.0f * static_cast<float>(c.cells[i][1])) << i;
        }
    }
}

TEST_F(LayoutGroupTest, GridCountsAndTotalsUseTheirEpsilons)
{
    // The widths and the height are totals that the grid reports, not places of cells. The width
    // field is the rectangle the grid is given, which matters for the flexible counts.
    struct Case
    {
        const char* name;
        Constraint constraint;
        int32_t count;
        Vector2 cell;
        Vector2 spacing;
        float width;
        int children;
        float minWidth;
        float preferredWidth;
        float minHeight;
    };
    const Case cases[] = {
        // ceil(7 / 3 - 0.001) = 3 rows.
        {"3 columns, 7 children", Constraint::FixedColumnCount, 3, {10, 10}, {0, 0}, 100, 7, 30, 30, 30},
        // ceil(6 / 2 - 0.001) = 3 columns: the epsilon keeps an exact
        // division exact.
        {"2 rows, 6 children", Constraint::FixedRowCount, 2, {10, 10}, {0, 0}, 100, 6, 30, 30, 20},
        // floor((35 + 5 + 0.001) / 20) = 2 columns: 3 rows of 10 and two
        // spacings.
        {"flexible with spacing", Constraint::Flexible, 2, {15, 10}, {5, 5}, 35, 5, 15, 55, 40},
        // No room per cell: unbounded columns; one row of minimum height.
        {"cell plus spacing of 0", Constraint::Flexible, 2, {5, 10}, {-5, 0}, 100, 4, 5, 5, 10},
    };
    // For the flexible case with spacing, the minimum is one cell, 15; the preferred width is 3
    // columns, 3 * 15 + 2 * 5 = 55; and the height is 3 * 10 + 2 * 5 = 40. When cell plus spacing
    // is 0, two preferred columns give 2 * (5 - 5) + 5 = 5: the last cell has no spacing after it.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& gridObject = MakeUIObject("Grid");
        SetSize(gridObject, c.width, 100.0f);
        Ref<GridLayoutGroup> grid = AddComponent<GridLayoutGroup>(gridObject);
        grid->set_cellSize(c.cell);
        grid->set_spacing(c.spacing);
        grid->set_constraint(c.constraint);
        grid->set_constraintCount(c.count);
        for (int i = 0; i < c.children; ++i)
            MakeUIObject("Cell", &gridObject);
        // The minimum height of a flexible grid depends on its width, so it is known only after
        // the horizontal half of the layout has run.
        Rebuild(gridObject);
        EXPECT_FLOAT_EQ(grid->get_minWidth(), c.minWidth);
        EXPECT_FLOAT_EQ(grid->get_preferredWidth(), c.preferredWidth);
        EXPECT_FLOAT_EQ(grid->get_minHeight(), c.minHeight);
    }
}

TEST_F(LayoutGroupTest, ACellThatTakesNoRoomLeavesTheClampsToBoundTheCounts)
{
    GameObject& gridObject = MakeUIObject("Grid");
    SetSize(gridObject, 100.0f, 100.0f);
    Ref<GridLayoutGroup> grid = AddComponent<GridLayoutGroup>(gridObject);
    // With the default spacing of 0 a cell takes no room, and the width cannot be divided by it.
    // The column count is then bounded by the number of children.
    grid->set_cellSize(Vector2(0.0f, 0.0f));
    grid->set_childAlignment(TextAnchor::UpperRight);
    std::vector<GameObject*> cells;
    for (int i = 0; i < 3; ++i)
        cells.push_back(&MakeUIObject("Cell", &gridObject));
    Rebuild(gridObject);
    // Three columns of width 0 in one row, the block of 0 at the right.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(Inset(*cells[i], 0), 100.0f) << i;
        EXPECT_FLOAT_EQ(Inset(*cells[i], 1), 0.0f) << i;
    }
}

TEST_F(LayoutGroupTest, SettingsStoreOnlyChangesAndTheConstraintCountIsAtLeastOne)
{
    GameObject& gridObject = MakeUIObject("Grid");
    Ref<GridLayoutGroup> grid = AddComponent<GridLayoutGroup>(gridObject);
    // These defaults matter below: writing a value equal to the stored one must not queue
    // anything, so the test has to know what is stored.
    EXPECT_EQ(grid->get_constraintCount(), 2);
    EXPECT_EQ(grid->get_cellSize().x, 100.0f);
    EXPECT_EQ(grid->get_padding()->get_horizontal(), 0);
    // Adding the grid has already queued a layout. It is run here so that the counts below start
    // from zero.
    Settle();
    // The 0 is raised to 1 first and then compared with the stored 2, so it counts as a change.
    grid->set_constraintCount(0);
    EXPECT_EQ(grid->get_constraintCount(), 1);
    EXPECT_EQ(Queued(), 1);
    Settle();
    // Also becomes 1, which is already stored, so it queues nothing. The three writes after it
    // repeat current values too.
    grid->set_constraintCount(-4);
    grid->set_cellSize(Vector2(100.0f, 100.0f));
    grid->set_childAlignment(TextAnchor::UpperLeft);
    grid->set_padding(grid->get_padding().Get());
    EXPECT_EQ(Queued(), 0);
    Ref<VeltoEngine::RectOffset> other = VeltoEngine::RectOffset::Create();
    // Another padding object counts as a change, unlike the same object handed back above.
    grid->set_padding(other.Get());
    EXPECT_EQ(grid->get_padding().Get(), other.Get());
    EXPECT_EQ(Queued(), 1);
    grid->set_padding(nullptr);
    EXPECT_FALSE(grid->get_padding());
    // No layout pass runs between the null and this line, so the grid is never laid out here
    // without a padding.
    grid->set_padding(other.Get());
}

TEST_F(LayoutGroupTest, AChangeDuringTheLayoutStageMarksTheGroupOneFrameLater)
{
    // The delayed mark waits in a coroutine, which resumes only when the clock and the call
    // manager are advanced. Both must exist before the change is made.
    StartVirtualClock();
    GameObject& groupObject = MakeUIObject("Row");
    Ref<HorizontalLayoutGroup> group = AddComponent<HorizontalLayoutGroup>(groupObject);
    MakeSizedChild(groupObject, 10.0f, 20.0f);
    // As a child of the group, the changer is placed after the group itself. The group has thus
    // used the old spacing by the time the new one is stored.
    Ref<SpacingChanger> changer = AddComponent<SpacingChanger>(MakeUIObject("C", &groupObject));
    changer->m_Group = group;
    changer->m_Spacing = 7.0f;
    Settle();
    EXPECT_EQ(group->get_spacing(), 7.0f);
    // The change was made inside the layout stage: nothing is queued in
    // this frame, and the frame's update was not repeated.
    EXPECT_EQ(Queued(), 0);
    EXPECT_EQ(changer->m_Runs, 1);
    // Resumes the waiting mark, which now falls outside the layout stage and can be queued.
    Frame();
    EXPECT_EQ(Queued(), 1);
    Pass();
    EXPECT_EQ(Queued(), 0);
    // Two children take part: the sized one with 20 and the changer's object with nothing to
    // offer, 0. One spacing of 7 lies between them.
    EXPECT_FLOAT_EQ(group->get_preferredWidth(), 20.0f + 0.0f + 7.0f);
    // Clears its pointers, so the second call during teardown finds nothing left to delete.
    StopVirtualClock();
}

TEST_F(LayoutGroupTest, AGroupMarksItselfForItsChildrenAnimationDisablingAndItsRectangleOnlyAtTheRoot)
{
    GameObject& outer = MakeUIObject("Outer");
    Ref<VerticalLayoutGroup> outerGroup = AddComponent<VerticalLayoutGroup>(outer);
    GameObject& inner = MakeUIObject("Inner", &outer);
    Ref<HorizontalLayoutGroup> innerGroup = AddComponent<HorizontalLayoutGroup>(inner);
    GameObject& lone = MakeUIObject("Lone");
    Ref<HorizontalLayoutGroup> loneGroup = AddComponent<HorizontalLayoutGroup>(lone);
    Settle();
    // The inner group's parent has a group of its own, so the inner one is not a root.
    EXPECT_FALSE(innerGroup->get_isRootLayoutGroup());
    EXPECT_TRUE(outerGroup->get_isRootLayoutGroup());
    // A parent group sets the inner rectangle as part of its layout. Were the inner group to mark
    // itself for that, every layout would ask for the next one.
    innerGroup->OnRectTransformDimensionsChange();
    EXPECT_EQ(Queued(), 0);
    loneGroup->OnRectTransformDimensionsChange();
    EXPECT_EQ(Queued(), 1);
    Settle();
    // Plain function pointers suffice, as the lambdas capture nothing and receive the group as an
    // argument.
    struct Hook
    {
        const char* name;
        void (*call)(HorizontalLayoutGroup*);
    };
    // Each queues the layout the inner group is part of.
    const Hook hooks[] = {
        {"children changed", [](HorizontalLayoutGroup* g) { g->OnTransformChildrenChanged(); }},
        {"animation", [](HorizontalLayoutGroup* g) { g->OnDidApplyAnimationProperties(); }},
        {"setting", [](HorizontalLayoutGroup* g) { g->set_childControlWidth(false); }},
        {"disabled", [](HorizontalLayoutGroup* g) { g->set_enabled(false); }},
    };
    // The order matters: disabling comes last, because a disabled group no longer marks anything.
    // Each round ends with a pass, so the next expects exactly one request again.
    for (const Hook& hook : hooks)
    {
        SCOPED_TRACE(hook.name);
        hook.call(innerGroup.Get());
        EXPECT_EQ(Queued(), 1);
        Settle();
    }
    // Disabled, it asks for nothing more.
    innerGroup->set_spacing(3.0f);
    EXPECT_EQ(Queued(), 0);
}
} // namespace
