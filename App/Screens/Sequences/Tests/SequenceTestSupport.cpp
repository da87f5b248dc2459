/*
 * Records the calls that a sequence makes on its doubles and builds the scene it runs in. The
 * doubles pass each call to RecordingTargets::Record, which files it by kind and in call order;
 * Steps, Glides and Runs build their answers from those lists. SequenceTest installs the targets
 * in SetUp, before a sequence is added, and Frame drives both the coroutines and the clock that
 * stamps the calls. ExpectRuns then compares the rows from Runs with a golden table.
 */
#include "App/Screens/Sequences/Tests/SequenceTestSupport.h"

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/TimeManager.h"

namespace sequencetest
{
// Six significant digits without trailing zeros hide the float's inexact tail: -143.36f reads as
// "-143.36" and 3.0f as "3". The expected lists depend on this form.
std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

std::string Call::Text() const
{
    return what;
}

Screens::ISequenceDragSlot& RecordingTargets::DragSlot(VeltoEngine::GameObject*, Screens::SlotController controller)
{
    // The controller's value is used as the index, so the names in m_Slots must stand in the order
    // of the enum and the value must lie within 0 to 7. The holder plays no part in the choice.
    return m_Slots[static_cast<int32_t>(controller)];
}

void RecordingTargets::EditorDouble::OnButtonObject(VeltoEngine::GameObject* button)
{
    const std::string name = button != nullptr ? button->get_name()->ToUTF8().c_str() : "(null)";
    owner->Record("editor.OnButtonObject " + name);
}

void RecordingTargets::Record(const std::string& what, float a, float b, bool glide)
{
    // m_Time refers to the fixture's own pointer and is read at the moment of the call, so the
    // targets can be constructed before a time manager exists. Until then calls are stamped 0.
    Call call{what, a, b, m_Time != nullptr ? m_Time->GetCurTime() : 0.0};
    std::string text = what;
    // Only these calls get numbers in their text. The others would show the default zeros, which
    // say nothing: ApplyPreset with 3 becomes "rig.ApplyPreset 3", while EndDrag stays as it is.
    const bool hasNumbers = what.find(".BeginDragAt") != std::string::npos || what.find("ApplyPreset") != std::string::npos ||
                            what.find("Confirm") != std::string::npos || what.find("ResetCurrentPose") != std::string::npos ||
                            what.find("OpenNumberPanel") != std::string::npos;
    if (hasNumbers)
    {
        text += " " + Number(a);
        if (what.find(".BeginDragAt") != std::string::npos)
            text += " " + Number(b);
    }
    if (glide)
    {
        // A glide call keeps its bare name in ordered and glides, because Glides and Runs match on
        // that name. Its numbers go into the text for all.
        ordered.emplace_back(true, call);
        glides.push_back(call);
        all.push_back(what + " " + Number(a) + " " + Number(b));
        return;
    }
    call.what = text;
    ordered.emplace_back(false, call);
    steps.push_back(call);
    all.push_back(text);
}

std::vector<std::string> RecordingTargets::Runs() const
{
    std::vector<std::string> runs;
    // The header does not advance i: a discrete call moves it by one, and a glide moves it past
    // its whole run.
    for (size_t i = 0; i < ordered.size();)
    {
        const Call& first = ordered[i].second;
        if (!ordered[i].first)
        {
            runs.push_back(first.what);
            ++i;
            continue;
        }
        // The first call is accepted without a time check, so a run is never empty and no element
        // before the start is read. The limit of 0.09375 s lies between one frame (0.0625 s) and
        // two (0.125 s), so calls in the same or the next frame join, and a skipped frame splits
        // the run.
        size_t end = i;
        double sumA = 0.0;
        double sumB = 0.0;
        // A glide calls once a frame (twice with two pointers), so a later
        // frame beyond the next one starts another glide.
        while (end < ordered.size() && ordered[end].first && ordered[end].second.what == first.what &&
               (end == i || ordered[end].second.time - ordered[end - 1].second.time < 0.0625 * 1.5))
        {
            sumA += ordered[end].second.a;
            sumB += ordered[end].second.b;
            ++end;
        }
        const Call& last = ordered[end - 1].second;
        // DragTo hands over positions, whose sum has no meaning, so those rows leave it out. For
        // deltas the sum is the whole distance moved.
        const bool points = first.what.find(".DragTo") != std::string::npos;
        char text[160];
        if (points)
            std::snprintf(text, sizeof(text), "%s x%zu first %g %g last %g %g", first.what.c_str(), end - i, first.a, first.b, last.a, last.b);
        else
            std::snprintf(text, sizeof(text), "%s x%zu first %g %g last %g %g sum %.5g %.5g", first.what.c_str(), end - i, first.a, first.b, last.a,
                          last.b, sumA, sumB);
        runs.push_back(text);
        i = end;
    }
    return runs;
}

std::vector<std::string> RecordingTargets::Steps() const
{
    std::vector<std::string> result;
    for (const Call& call : steps)
        result.push_back(call.what);
    return result;
}

std::vector<Call> RecordingTargets::Glides(const std::string& what) const
{
    std::vector<Call> result;
    for (const Call& call : glides)
        if (call.what == what)
            result.push_back(call);
    return result;
}

void SequenceTest::SetUp()
{
    ScreensTest::SetUp();
    m_SequenceTargetsSeam.Install(&m_Targets);
    m_Pointer = &MakeRectObject("Pointer", true);
    m_SecondPointer = &MakeRectObject("SecondPointer", true);
    m_SecondPointer->Deactivate();
    m_Cover = &MakeRectObject("Cover", true);
    m_Cover->Deactivate();
    // The lookup takes a MonoBehaviour of the object, and the image is the only script there at
    // this point. It must therefore happen before a test adds its sequence to the pointer.
    m_CoverImage = managed::Cast<VeltoEngine::UI::Image>(m_Cover->QueryComponent<MonoBehaviour>()->GetInstance().Get());
    m_PointerImage = managed::Cast<VeltoEngine::UI::Image>(m_Pointer->QueryComponent<MonoBehaviour>()->GetInstance().Get());
    m_Targets.numberPanel = Shell(MakeGameObject("NumberPanel"));
}

void SequenceTest::TearDown()
{
    // The managed references are released before the base takes down the objects they belong to.
    m_CoverImage = nullptr;
    m_PointerImage = nullptr;
    m_Targets.numberPanel = nullptr;
    ScreensTest::TearDown();
}

GameObject& SequenceTest::MakeRectObject(const char* name, bool withImage)
{
    GameObject* object = CreateObjectFromCode<GameObject>();
    object->SetName(name);
    m_Made.push_back(object->GetInstanceID());
    object->AddComponentInternal(CreateObjectFromCode<RectTransform>());
    object->Activate();
    if (withImage)
        AddScript(*object, managed::ClassOf<VeltoEngine::UI::Image>::Get());
    return *object;
}

managed::Ref<VeltoEngine::GameObject> SequenceTest::Shell(GameObject& object)
{
    return managed::Cast<VeltoEngine::GameObject>(GetOrCreateScriptingWrapper(&object).Get());
}

managed::Ref<managed::Array<managed::Ref<VeltoEngine::GameObject>>> SequenceTest::MakeCaptions(int count)
{
    managed::Ref<managed::Array<managed::Ref<VeltoEngine::GameObject>>> captions =
        managed::NewArray<managed::Ref<VeltoEngine::GameObject>>(count);
    for (int i = 0; i < count; ++i)
    {
        const std::string name = "Caption" + std::to_string(i);
        GameObject& caption = MakeGameObject(name.c_str());
        // Captions start hidden, so one that is active later was shown by the script.
        caption.Deactivate();
        (*captions)[i] = Shell(caption);
    }
    return captions;
}

void SequenceTest::SetScreen(int32_t width, int32_t height)
{
    screenstest::EngineDoubles().screenWidth = width;
    screenstest::EngineDoubles().screenHeight = height;
}

void SequenceTest::Frame()
{
    // Coroutines run before the clock steps, so the calls made in one frame carry the same time.
    // Grouping calls by equal time relies on this order.
    m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    EndFrame();
}

bool SequenceTest::RunUntil(const std::string& what, int limit)
{
    for (int i = 0; i < limit; ++i)
    {
        // The search covers the whole record before each frame, so a call that was made earlier
        // answers true at once. It matches by prefix: "slot08.BeginDrag" would also accept a text
        // starting with "slot08.BeginDragAt".
        for (const std::string& text : m_Targets.all)
            if (text.rfind(what, 0) == 0)
                return true;
        Frame();
    }
    return false;
}

float SequenceTest::CoverAlpha()
{
    return m_CoverImage->get_color().a;
}

VeltoEngine::Vector2 SequenceTest::AnchoredPosition(GameObject& object)
{
    managed::Ref<VeltoEngine::RectTransform> rect =
        managed::Cast<VeltoEngine::RectTransform>(GetOrCreateScriptingWrapper(object.QueryComponent<RectTransform>()).Get());
    return rect->get_anchoredPosition();
}
void ExpectRuns(const std::vector<std::string>& runs, std::span<const char* const> golden)
{
    if (std::getenv("VELTO_PRINT_RUNS") != nullptr)
        for (const std::string& run : runs)
            std::printf("    \"%s\",\n", run.c_str());
    // The shared rows are compared first, so a changed row is named even when the lengths differ.
    // The counts matter only once those rows agree, as when 50 recorded rows match the first 50 of
    // 52.
    const size_t common = std::min(runs.size(), golden.size());
    for (size_t i = 0; i < common; ++i)
        if (runs[i] != golden[i])
        {
            // Stops at the first difference, since one row too many or too few would shift the
            // rows after it and bury the cause.
            ADD_FAILURE() << "row " << i << ": recorded \"" << runs[i] << "\", golden \"" << golden[i] << "\"";
            return;
        }
    EXPECT_EQ(runs.size(), golden.size()) << "rows";
}
} // namespace sequencetest
