/*
 * Connects the frame editors' display calls to the real knobs and text meshes. An editor passes a
 * plain object; each call looks up the component it needs there and forwards to it, or does
 * nothing when it is absent, so editors can refresh without knowing whether a strip exists.
 * InstallTimelineWidgets has to run before an editor's refresh can reach the knobs.
 */
#include "App/Manipulation/Timeline/TimelineWidgets.h"

#include <string>

#include "App/Frames/FrameEditorSeams.h"
#include "App/Manipulation/Timeline/FrameTimeline.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/TextRendering/TextComponents.h"

namespace Manipulation
{
namespace
{
// An absent object and an absent component both give an empty reference, which the callers test in
// their if. This is the opposite of the editor lookup in TimelineEditor.cpp, which raises a
// failure.
template <class T> managed::Ref<T> ComponentOn(VeltoEngine::GameObject* object)
{
    if (!Posing::IsPresent(object))
        return managed::Ref<T>();
    managed::Ref<T> component = object->GetComponent<T>();
    return Posing::IsPresent(component.Get()) ? component : managed::Ref<T>();
}

// A label without a text mesh still yields a string object instead of null, so callers can convert
// the result without a check.
managed::Ref<managed::String> LabelText(const managed::Ref<VeltoEngine::GameObject>& label)
{
    if (managed::Ref<VeltoEngine::TextMesh> text = ComponentOn<VeltoEngine::TextMesh>(label.Get()))
        return text->get_text();
    return managed::String::Create("");
}

// Holds no state. The calls with TimelineB in their name look for a FrameTimelineB, the start
// knob, and the other Timeline calls for a FrameTimeline, the end knob.
class KnobWidgets final : public Frames::FrameDisplayWidgets
{
public:
    void TimelineRefreshFromEditor(VeltoEngine::GameObject* timeline) override
    {
        if (managed::Ref<FrameTimeline> knob = ComponentOn<FrameTimeline>(timeline))
            knob->RefreshFromEditor();
    }
    void TimelineMarkChanged(VeltoEngine::GameObject* timeline) override
    {
        if (managed::Ref<FrameTimeline> knob = ComponentOn<FrameTimeline>(timeline))
            knob->MarkChanged();
    }
    void TimelineUpdateLabel(VeltoEngine::GameObject* timeline, int32_t frame) override
    {
        if (managed::Ref<FrameTimeline> knob = ComponentOn<FrameTimeline>(timeline))
            knob->UpdateLabel(frame);
    }
    void TimelineSetValue(VeltoEngine::GameObject* timeline, int32_t frame) override
    {
        if (managed::Ref<FrameTimeline> knob = ComponentOn<FrameTimeline>(timeline))
            knob->SetValue(frame);
    }
    void TimelineBRefreshFromEditor(VeltoEngine::GameObject* timeline) override
    {
        if (managed::Ref<FrameTimelineB> knob = ComponentOn<FrameTimelineB>(timeline))
            knob->RefreshFromEditor();
    }
    void TimelineBShowCounter(VeltoEngine::GameObject* timeline) override
    {
        if (managed::Ref<FrameTimelineB> knob = ComponentOn<FrameTimelineB>(timeline))
            knob->ShowCounter();
    }
    // The start knob's UpdateLabel takes no frame of the caller's.
    void TimelineBUpdateLabel(VeltoEngine::GameObject* timeline) override
    {
        // The 0 only fills the parameter; it is not a frame to show, as frames count from 1.
        if (managed::Ref<FrameTimelineB> knob = ComponentOn<FrameTimelineB>(timeline))
            knob->UpdateLabel(0);
    }
    void TimelineBSetValue(VeltoEngine::GameObject* timeline, int32_t frame) override
    {
        if (managed::Ref<FrameTimelineB> knob = ComponentOn<FrameTimelineB>(timeline))
            knob->SetValue(frame);
    }
    void TimelineResetFlags(VeltoEngine::GameObject* timeline) override
    {
        if (managed::Ref<FrameTimeline> knob = ComponentOn<FrameTimeline>(timeline))
            knob->ResetFlags();
    }
    void TimelineBResetFlags(VeltoEngine::GameObject* timeline) override
    {
        if (managed::Ref<FrameTimelineB> knob = ComponentOn<FrameTimelineB>(timeline))
            knob->ResetFlags();
    }
    managed::Ref<managed::String> TimelineLabelText(VeltoEngine::GameObject* timeline) override
    {
        managed::Ref<FrameTimeline> knob = ComponentOn<FrameTimeline>(timeline);
        // Two things can be missing, the knob and its label: the first is caught here, the second
        // inside LabelText, and both end in the same fallback string.
        return knob ? LabelText(knob->labelObject) : managed::String::Create("");
    }
    managed::Ref<managed::String> TimelineBLabelText(VeltoEngine::GameObject* timeline) override
    {
        managed::Ref<FrameTimelineB> knob = ComponentOn<FrameTimelineB>(timeline);
        return knob ? LabelText(knob->labelObject) : managed::String::Create("");
    }
    // Works on any object with a text mesh, with no knob involved; the editors' ghost counters
    // come this way, and the number 2 is shown as "2".
    void SetCounterNumber(VeltoEngine::GameObject* label, int32_t number) override
    {
        if (managed::Ref<VeltoEngine::TextMesh> text = ComponentOn<VeltoEngine::TextMesh>(label))
            text->set_text(managed::String::Create(std::to_string(number).c_str()).Get());
    }
};

// A static object, so the pointer given to the seam stays valid after InstallTimelineWidgets
// returns.
KnobWidgets s_KnobWidgets;
} // namespace

void InstallTimelineWidgets()
{
    // Installing again passes the same object, so each test's SetUp can repeat the call.
    Seam<Frames::FrameDisplayWidgets>::Install(&s_KnobWidgets);
}
} // namespace Manipulation
