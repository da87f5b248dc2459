/*
 * Checks the built-in editor services, the scoped replacement of a service by a test double, and
 * two helpers the editors share. Services are looked up by type, and one instance serves the
 * callers, so what one test leaves in a service can be seen by the next.
 */
#include <gtest/gtest.h>

#include "App/Frames/EditorSceneServices.h"
#include "App/Frames/FrameEditorShared.h"
#include "App/Frames/Tests/FrameEditorTestSupport.h"
#include "Host/ManagedRuntime/New.h"

namespace
{
using framestest::Text;
using framestest::Utf8;
using managed::Ref;

using EditorSceneServicesTest = framestest::FrameEditorTest;

TEST_F(EditorSceneServicesTest, TheAnimatorDefaultReadsBackWhatEachObjectWasGiven)
{
    Frames::EditorAnimatorParameters& animators = Frames::GetEditorService<Frames::EditorAnimatorParameters>();
    // Drops what earlier tests stored in the shared service. Without it the first check, that an
    // unset parameter reads false, would depend on test order.
    animators.Forget();
    const Ref<VeltoEngine::GameObject> a = MakeObject("A");
    const Ref<VeltoEngine::GameObject> b = MakeObject("B");
    EXPECT_FALSE(animators.GetBool(a.Get(), Text("Open").Get()));
    animators.SetBool(a.Get(), Text("Open").Get(), true);
    EXPECT_TRUE(animators.GetBool(a.Get(), Text("Open").Get()));
    EXPECT_FALSE(animators.GetBool(a.Get(), Text("On").Get())) << "by name";
    EXPECT_FALSE(animators.GetBool(b.Get(), Text("Open").Get())) << "by object";
    animators.Forget();
    EXPECT_FALSE(animators.GetBool(a.Get(), Text("Open").Get()));
}

TEST_F(EditorSceneServicesTest, AScopedServiceIsInstalledWhileItLivesAndNullPutsTheDefaultBack)
{
    struct Counting final : Frames::EditorGuidedSequences
    {
        void Begin(VeltoEngine::GameObject*, int32_t) override { ++begun; }
        int begun = 0;
    } counting;
    // Taken before the double goes in, so this refers to the default. The last address check needs
    // it.
    Frames::EditorGuidedSequences& fallback = Frames::GetEditorService<Frames::EditorGuidedSequences>();
    {
        Frames::ScopedEditorService<Frames::EditorGuidedSequences> scope(counting);
        Frames::GetEditorService<Frames::EditorGuidedSequences>().Begin(nullptr, 2);
        // Null takes the double out while its scope is still open. The second Begin therefore
        // reaches the default, and begun stays at 1.
        Frames::InstallEditorService<Frames::EditorGuidedSequences>(nullptr);
        Frames::GetEditorService<Frames::EditorGuidedSequences>().Begin(nullptr, 2);
        // Put back so that the scope ends with its own double installed.
        Frames::InstallEditorService<Frames::EditorGuidedSequences>(&counting);
    }
    EXPECT_EQ(counting.begun, 1);
    EXPECT_EQ(&Frames::GetEditorService<Frames::EditorGuidedSequences>(), &fallback);
    // The defaults answer neutral values.
    EXPECT_FALSE(Frames::GetEditorService<Frames::EditorAudioSource>().HasClip(nullptr));
    EXPECT_FALSE(Frames::GetEditorService<Frames::EditorAudioSource>().IsPlaying(nullptr));
    EXPECT_EQ(Frames::GetEditorService<Frames::EditorUndoManager>().Count(nullptr), 0);
}

TEST_F(EditorSceneServicesTest, BothEditorsReadTheTextTableTheSameWay)
{
    Ref<Frames::EditorTextTable> table = managed::New<Frames::EditorTextTable>();
    // The line without a colon adds no entry, "B:two:parts" keeps the text between its first two
    // colons, and the later A replaces "first". That leaves two entries, and the \r\n ending does
    // no harm.
    Frames::FillTextTable(*table, Text("A:first\r\nno colon\nB:two:parts\nA:again\n").Get());
    EXPECT_EQ(table->GetCount(), 2);
    Ref<managed::String> value;
    ASSERT_TRUE(table->TryGetValue(Text("A"), value));
    EXPECT_EQ(Utf8(value.Get()), "again");
    ASSERT_TRUE(table->TryGetValue(Text("B"), value));
    EXPECT_EQ(Utf8(value.Get()), "two");

    // The count goes down by one but stops at zero: 0 stays 0 and 2 becomes 1.
    int32_t count = 0;
    Frames::LowerPanelCount(count);
    EXPECT_EQ(count, 0);
    count = 2;
    Frames::LowerPanelCount(count);
    EXPECT_EQ(count, 1);
}
} // namespace
