/*
 * These tests pose bones or set fields on one editor from the shared fixture, then compare the two
 * forms in which a frame is kept: the record in `frames` and the text in `frameLines`. StoreFrame
 * takes the scene's pose into both, and ApplyFrame puts a record back on the scene, so a round
 * trip needs the store first. Both lists are indexed by frame number and have an entry 0, which
 * makes an animation of six frames seven entries long. The event tests share a file-level log
 * pointer that must point at a live string before a handler runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "App/Frames/FrameEditorA.h"
#include "App/Frames/FrameEditorB.h"
#include "App/Frames/FramesKit.h"
#include "App/Frames/Tests/FrameEditorTestSupport.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/LayoutAudit.h"
#include "Host/ManagedRuntime/New.h"

namespace framestest
{
namespace
{
using Frames::FrameEditorB;
using Frames::FrameSnapshot;
using managed::Ref;
using GameObjectShell = VeltoEngine::GameObject;
using VeltoEngine::Quaternion;
using TransformShell = VeltoEngine::Transform;
using VeltoEngine::Vector3;

// Gives one part more than there are separators and keeps empty parts: "a##b" becomes "a", "",
// "b", and "a*" becomes "a", "". The tests rely on this to notice a separator left at the end of a
// section.
std::vector<std::string> Split(const std::string& text, char separator)
{
    // Starting with one empty part keeps back() valid for the first character and makes empty text
    // give one part, not none.
    std::vector<std::string> parts(1);
    for (char c : text)
    {
        if (c == separator)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// The same rotation, whatever the sign of the quaternion.
void ExpectSameRotation(Quaternion actual, Quaternion expected)
{
    // For unit quaternions this is the cosine of half the angle between the two rotations, so q
    // and -q give 1 and -1. The tolerance of 1e-5 lets through a difference of about half a
    // degree.
    const float dot = actual.x * expected.x + actual.y * expected.y + actual.z * expected.z + actual.w * expected.w;
    EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f);
}

using FrameEditorBTest = FrameEditorTest;

// A field left undescribed would be skipped by the collector's tracing and
// by the stored form of the editor.
TEST_F(FrameEditorBTest, EveryFrameClassIsFullyDescribed)
{
    // The classes come from the image's own list, so a class added to the assembly is audited
    // without a change here. A missing image has to end the test, since the loop reads through the
    // pointer.
    const managed::Image* image = managed::FindImage(Frames::kAppAssembly);
    ASSERT_NE(image, nullptr);
    for (const managed::Class* klass : image->GetClasses())
    {
        core::string problems;
        EXPECT_TRUE(managed::AuditClassLayout(klass, &problems)) << klass->GetFullName().c_str() << ": " << problems.c_str();
    }
}

TEST_F(FrameEditorBTest, ANewEditorHoldsItsDeclaredDefaults)
{
    // A second editor on its own object is used, so that nothing the fixture sets on `editor` can
    // pass for a default.
    Ref<FrameEditorB> fresh = AddTo<FrameEditorB>(MakeObject("Fresh"));
    EXPECT_EQ(FrameEditorB::get_MaxFrames(), 999);
    EXPECT_EQ(fresh->maxFrames, 999);
    EXPECT_TRUE(fresh->poseDirty);
    EXPECT_TRUE(fresh->overlaySuppressed);
    EXPECT_TRUE(fresh->handlesTActive);
    EXPECT_FALSE(fresh->handlesRActive);
    EXPECT_EQ(fresh->scrubStartFrame, 1);
    EXPECT_EQ(fresh->exportFrameRate, 12);
    EXPECT_EQ(fresh->exportSizeMultiplier, 1);
    EXPECT_EQ(fresh->currentFrame, 0);
    EXPECT_EQ(fresh->frameCount, 0);
    EXPECT_FALSE(fresh->busy);
    EXPECT_FALSE(fresh->ghostsDirty);
    // The collections have to exist and not only be empty, because each count is read through the
    // field.
    EXPECT_EQ(fresh->frames->GetCount(), 0);
    EXPECT_EQ(fresh->frameLines->GetCount(), 0);
    EXPECT_EQ(fresh->nextFrameUndoStack->GetCount(), 0);
    EXPECT_EQ(fresh->jumpUndoStack->GetCount(), 0);
    EXPECT_EQ(fresh->removedFramesStack->GetCount(), 0);
    // The length is asserted first because none_of is true for an empty array.
    ASSERT_EQ(fresh->oneShotFlags->GetLength(), 30);
    EXPECT_TRUE(std::none_of(fresh->oneShotFlags->begin(), fresh->oneShotFlags->end(), [](bool flag) { return flag; }));
    EXPECT_EQ(fresh->legacyBones->GetLength(), 0);
    EXPECT_EQ(Utf8(fresh->pickerKind.Get()), "");
    EXPECT_EQ(Utf8(fresh->exportPrefix.Get()), "Animation");
    EXPECT_TRUE(fresh->wait100ms);
    EXPECT_FALSE(fresh->figure);
}

TEST_F(FrameEditorBTest, TheFrameLineHoldsFiveSectionsWithTheEditedFlagLast)
{
    Bone("LeftUpperArm")->set_localRotation(Quaternion::Euler(10.0f, 20.0f, 30.0f));
    editor->StoreFrame(1);
    const std::string line = Utf8Line(editor, 1);
    // Five parts mean exactly four "#" and none after the flag.
    const std::vector<std::string> sections = Split(line, '#');
    ASSERT_EQ(sections.size(), 5u);

    // 22 bones, each item followed by "*", then 78 filler items between "*".
    const std::vector<std::string> items = Split(sections[0], '*');
    // 22 + 78 = 100 items take 99 separators; one more at the end would show as a 101st, empty
    // item. The bones have indexes 0 to 21, so the fillers begin at 22.
    ASSERT_EQ(items.size(), 100u);
    EXPECT_EQ(items[0], "(0.00000, 0.00000, 0.00000)(0.00000, 0.00000, 0.00000)") << "the root at the origin, unturned";
    EXPECT_EQ(items[1], "(0.00000, 0.95000, 0.00000)(0.00000, 0.00000, 0.00000)") << "the pelvis";
    EXPECT_EQ(items[22], "(0.00000, 0.00000, 0.00000)(0.00000, 0.00000, 0.00000)") << "the first filler";
    EXPECT_EQ(items[99], "(0.00000, 0.00000, 0.00000)(0.00000, 0.00000, 0.00000)") << "the last filler, no separator after it";

    // Four part positions, three local rotations, the figure rotation, "1".
    const Vector3 head = Bone("Head")->get_position();
    // The expected text is made with the same "F5" formatting as the line, so no hand-rounded
    // number has to be kept in step with the head's position.
    EXPECT_NE(sections[1].find(Utf8(head.ToString(Text("F5").Get()).Get())), std::string::npos);
    // A vector or quaternion prints one opening bracket, so counting brackets counts the values in
    // a section.
    EXPECT_EQ(std::count(sections[1].begin(), sections[1].end(), '('), 4);
    EXPECT_EQ(std::count(sections[2].begin(), sections[2].end(), '('), 3);
    // A search with rfind from position 0 can match only at the start, so the result 0 means that
    // the section begins with this text.
    EXPECT_EQ(sections[2].rfind(Utf8(Quaternion::Euler(10.0f, 20.0f, 30.0f).ToString(Text("F5").Get()).Get()), 0), 0u)
        << "the first rotation part's local rotation";
    EXPECT_EQ(sections[3], "(0.00000, 0.00000, 0.00000, 0.00000)") << "a new record's figure rotation, default form";
    EXPECT_EQ(sections[4], "1");

    // StoreFrame writes the flag that the record already has and does not mark the frame as edited
    // itself. Clearing it first therefore turns the last character from "1" into "0".
    editor->frames->GetItem(1)->edited = false;
    editor->StoreFrame(1);
    EXPECT_EQ(Utf8Line(editor, 1).back(), '0');
}

TEST_F(FrameEditorBTest, TheBoneSectionAlwaysHoldsAHundredItems)
{
    struct Case
    {
        int32_t bones;
        long separators;
    };
    // n bones: n separators after them and 99 - n between the fillers.
    const Case cases[] = {{0, 99}, {22, 99}, {60, 99}, {100, 100}};
    // With 22 bones the sum is 22 + 77 = 99. With 100 bones no filler is left, but the separator
    // after the last bone stays, which makes 100.
    for (const Case& c : cases)
    {
        Ref<GameObjectShell> holder = MakeObject("BoneHolder");
        Ref<Frames::TransformArray> bones = managed::NewArray<Ref<TransformShell>>(c.bones);
        for (int32_t i = 0; i < c.bones; ++i)
            (*bones)[i] = TransformOf(MakeObject("B", TransformOf(holder).Get()));
        editor->bones = bones;
        editor->StoreFrame(1);
        const std::string section = Split(Utf8Line(editor, 1), '#')[0];
        EXPECT_EQ(std::count(section.begin(), section.end(), '*'), c.separators) << c.bones << " bones";
        // The 100-bone section ends in a separator, so Split returns 101 parts with an empty last
        // one, and that one is taken off before comparing.
        EXPECT_EQ(Split(section, '*').size() - (c.bones == 100 ? 1 : 0), 100u) << c.bones << " bones";
    }
}

TEST_F(FrameEditorBTest, MoreBonesThanARecordHoldsStopTheStoreWithTheLineEmpty)
{
    Ref<GameObjectShell> holder = MakeObject("BoneHolder");
    // One bone more than the hundred items of the bone section, so the store runs past the end on
    // the last bone.
    Ref<Frames::TransformArray> bones = managed::NewArray<Ref<TransformShell>>(101);
    for (int32_t i = 0; i < 101; ++i)
        (*bones)[i] = TransformOf(MakeObject("B", TransformOf(holder).Get()));
    editor->bones = bones;
    EXPECT_EQ(RaisedClass([&] { editor->StoreFrame(1); }), "System.IndexOutOfRangeException");
    // No partial text may remain after the exception: a line with fewer than five sections could
    // not be told from a stored one by its being non-empty.
    EXPECT_EQ(Utf8Line(editor, 1), "");
}

TEST_F(FrameEditorBTest, AStoredPoseIsAppliedBack)
{
    Ref<TransformShell> arm = Bone("LeftUpperArm");
    Ref<TransformShell> head = Bone("Head");
    arm->set_localRotation(Quaternion::Euler(0.0f, 0.0f, 40.0f));
    head->set_position(Vector3(0.1f, 1.7f, 0.2f));
    editor->StoreFrame(1);
    // Index 2 of the part positions is the head and index 0 of the part rotations is the left
    // upper arm; the later tests use the same order.
    const Ref<FrameSnapshot> record = editor->frames->GetItem(1);
    EXPECT_TRUE(NearVector((*record->partPositions)[2], Vector3(0.1f, 1.7f, 0.2f)));
    ExpectSameRotation((*record->partRotations)[0], Quaternion::Euler(0.0f, 0.0f, 40.0f));

    // Both parts are moved away first, or an ApplyFrame that did nothing would pass.
    arm->set_localRotation(Quaternion::get_identity());
    head->set_position(Vector3(0.0f, 2.5f, 0.0f));
    editor->ApplyFrame(1);
    ExpectSameRotation(arm->get_localRotation(), Quaternion::Euler(0.0f, 0.0f, 40.0f));
    EXPECT_TRUE(NearVector(head->get_position(), Vector3(0.1f, 1.7f, 0.2f)));
}

TEST_F(FrameEditorBTest, StoringAFrameCarriesItIntoTheUneditedFramesAfterIt)
{
    MakeFrames(6, 3);
    // Frames 4 and 5 are open to the carry and frame 6 stays edited, so storing frame 3 must write
    // 3, 4 and 5 and then stop.
    editor->frames->GetItem(4)->edited = false;
    editor->frames->GetItem(5)->edited = false;
    const std::string frameSix = Utf8Line(editor, 6);
    Bone("Head")->set_position(Vector3(0.3f, 1.5f, 0.0f));
    editor->StoreFrame(3);

    const std::string three = Utf8Line(editor, 3);
    ASSERT_EQ(three.back(), '1');
    for (int32_t m : {4, 5})
    {
        const std::string line = Utf8Line(editor, m);
        // A carried line differs from its source only in the last character. Keeping "0" there
        // leaves the frame unedited, so a later store can carry into it again.
        EXPECT_EQ(line, three.substr(0, three.size() - 1) + "0") << m;
        EXPECT_FALSE(editor->frames->GetItem(m)->edited) << m;
        EXPECT_TRUE(NearVector((*editor->frames->GetItem(m)->partPositions)[2], Vector3(0.3f, 1.5f, 0.0f)));
    }
    EXPECT_EQ(Utf8Line(editor, 6), frameSix) << "an edited frame stops the carry";
    EXPECT_TRUE(editor->frames->GetItem(6)->edited);

    Bone("Head")->set_position(Vector3(0.0f, 1.0f, 0.0f));
    // Frame 6 is the last of the seven entries, so a carry that looked for frame 7 would leave the
    // list.
    editor->StoreFrame(6);
    EXPECT_EQ(editor->frames->GetCount(), 7) << "the last record carries into nothing";
}

TEST_F(FrameEditorBTest, StoringFrameZeroRefreshesTheTimelines)
{
    // Lowered first, so that finding it true afterwards shows that storing frame 0 raised it.
    editor->pendingImport = false;
    editor->StoreFrame(0);
    // The filter "timeline" also matches the timelineB calls, so one list checks the order across
    // both timelines.
    EXPECT_EQ(seams.Only("timeline"),
              (std::vector<std::string>{"timelineB counter TimelineB", "timeline changed Timeline", "timeline refresh Timeline",
                                        "timeline label Timeline 1", "timelineB refresh TimelineB", "timelineB label TimelineB",
                                        "timeline changed Timeline"}));
    EXPECT_TRUE(editor->pendingImport);
    // Without this, the calls from frame 0 would still be in the log when frame 1 is checked.
    seams.calls.clear();
    editor->StoreFrame(1);
    EXPECT_TRUE(seams.Only("timeline").empty());
}

TEST_F(FrameEditorBTest, AYawChangeTurnsThePartsAboutThePivotBeforePlacingThem)
{
    MakeFrames(2, 1);
    editor->frames->GetItem(1)->referenceRotation = Quaternion::get_identity();
    editor->frames->GetItem(2)->referenceRotation = Quaternion::Euler(0.0f, 30.0f, 0.0f);
    // Frame 1 is applied first to give the editor a yaw of 0 to start from; the step to frame 2 is
    // then a change of 30 degrees.
    editor->ApplyFrame(1);
    Ref<TransformShell> foot = Bone("LeftFoot");
    const Quaternion before = foot->get_rotation();
    const Vector3 stored = (*editor->frames->GetItem(2)->partPositions)[0];

    editor->ApplyFrame(2);
    EXPECT_NEAR(editor->ikComponent->solvers->pelvis->targetRotation.y, 30.0f, 1e-3f);
    // The yaw stands on the left of the product because it turns the foot about the world's axis,
    // not about its own.
    ExpectSameRotation(foot->get_rotation(), Quaternion::Euler(0.0f, 30.0f, 0.0f) * before);
    // A turn about the pivot also moves the foot. It ends on its stored position only if the
    // positions are placed after the turn.
    EXPECT_TRUE(NearVector(foot->get_position(), stored));
}

TEST_F(FrameEditorBTest, TheEditedFlagOfTheCurrentFrameIsReadAndSet)
{
    MakeFrames(3, 2);
    editor->SetCurrentFrameEdited(false);
    EXPECT_FALSE(editor->IsCurrentFrameEdited());
    EXPECT_FALSE(editor->frames->GetItem(2)->edited);
    EXPECT_TRUE(editor->frames->GetItem(1)->edited);
    editor->SetCurrentFrameEdited(true);
    EXPECT_TRUE(editor->IsCurrentFrameEdited());
}

// The event's handlers, as calls written into a shared log.
std::string* s_HandlerLog = nullptr;
// A plain function cannot capture a test's local string, so the handlers reach it through the
// pointer, which must not be null when they run.
void HandlerA()
{
    *s_HandlerLog += "A";
}
void HandlerB()
{
    *s_HandlerLog += "B";
}

TEST_F(FrameEditorBTest, FrameChangedCallsItsHandlersInTheOrderAdded)
{
    std::string log;
    s_HandlerLog = &log;
    Ref<FrameEditorB::FrameChangedHandler> a = FrameEditorB::FrameChangedHandler::Create(&HandlerA);
    Ref<FrameEditorB::FrameChangedHandler> b = FrameEditorB::FrameChangedHandler::Create(&HandlerB);

    FrameEditorB::RaiseFrameChanged();
    EXPECT_EQ(log, "") << "no handler, nothing raised";
    FrameEditorB::add_FrameChanged(a.Get());
    FrameEditorB::add_FrameChanged(b.Get());
    FrameEditorB::RaiseFrameChanged();
    EXPECT_EQ(log, "AB");
    // Removing the first handler must leave the second in place, so the next raise adds a single
    // "B" to "AB".
    FrameEditorB::remove_FrameChanged(a.Get());
    FrameEditorB::RaiseFrameChanged();
    EXPECT_EQ(log, "ABB");
    FrameEditorB::add_FrameChanged(b.Get());
    FrameEditorB::RaiseFrameChanged();
    EXPECT_EQ(log, "ABBBB") << "added twice, called twice";
    // Removal takes out one entry and not every equal one: of the two left, one remains and adds
    // one more "B".
    FrameEditorB::remove_FrameChanged(b.Get());
    FrameEditorB::RaiseFrameChanged();
    EXPECT_EQ(log, "ABBBBB") << "removed once, called once";
    // The event is static and outlives the test. A handler left on it would be called by later
    // raises, after the log pointer has been reset.
    FrameEditorB::remove_FrameChanged(b.Get());
    FrameEditorB::RaiseFrameChanged();
    EXPECT_EQ(log, "ABBBBB");
    s_HandlerLog = nullptr;
}

TEST_F(FrameEditorBTest, BothHandlerTypesCarryTheirEditorsNames)
{
    EXPECT_EQ(std::string(FrameEditorB::FrameChangedHandler::StaticClass()->GetFullName().c_str()),
              "Frames.FrameEditorB/FrameChangedHandler");
    EXPECT_EQ(std::string(Frames::FrameEditorA::FrameChangedHandler::StaticClass()->GetFullName().c_str()),
              "Frames.FrameEditorA/FrameChangedHandler");
    // The two delegate types share a short name, so they are compared as classes too and not only
    // by their full names.
    EXPECT_NE(FrameEditorB::FrameChangedHandler::StaticClass(), Frames::FrameEditorA::FrameChangedHandler::StaticClass());
    std::string log;
    s_HandlerLog = &log;
    Frames::FrameEditorA::FrameChangedHandler::Create(&HandlerA)->Invoke();
    EXPECT_EQ(log, "A");
    s_HandlerLog = nullptr;
}
} // namespace
} // namespace framestest
