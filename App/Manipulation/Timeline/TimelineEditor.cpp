/*
 * Passes the knobs' questions and commands on to the frame editor of the active scene. A caller
 * gets a service by editor id or for the active scene; an installed replacement answers first, and
 * otherwise a default adapter looks up the editor component on the object it is given and reads or
 * writes its fields. The adapters keep nothing between calls, so the two replacement pointers are
 * the only state here that changes.
 */
#include "App/Manipulation/Timeline/TimelineEditor.h"

#include "App/Frames/FrameEditorA.h"
#include "App/Frames/FrameEditorB.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Ref.h"

namespace Manipulation
{
namespace
{
// Raises the managed null-reference failure if the object or its editor is absent, so the adapters
// need no checks of their own. The lookup is repeated at each call, and the returned reference is
// meant for use within that call only.
template <class Editor> Editor& TimelineEditorOn(VeltoEngine::GameObject* editorObject)
{
    if (!Posing::IsPresent(editorObject))
        managed::RaiseNullReferenceException();
    managed::Ref<Editor> editor = editorObject->GetComponent<Editor>();
    if (!Posing::IsPresent(editor.Get()))
        managed::RaiseNullReferenceException();
    return *editor;
}

// The first frame editor (see the header's table).
class FirstEditorTimeline final : public TimelineEditorServices
{
public:
    int32_t GetFrameCount(VeltoEngine::GameObject* o) override { return Editor(o).frameCount; }
    int32_t GetCurrentFrame(VeltoEngine::GameObject* o) override { return Editor(o).currentFrame; }
    void SetCurrentFrame(VeltoEngine::GameObject* o, int32_t frame) override { Editor(o).currentFrame = frame; }
    bool IsPlaying(VeltoEngine::GameObject* o) override { return Editor(o).isPlaying; }
    bool IsPanelOpen(VeltoEngine::GameObject* o) override { return Editor(o).touchOpened; }
    void SetUndoRecordingSuppressed(VeltoEngine::GameObject* o, bool suppressed) override { Editor(o).replayingUndo = suppressed; }
    void SetRefreshPending(VeltoEngine::GameObject* o) override { Editor(o).ghostsDirty = true; }
    void ClearUndoInProgress(VeltoEngine::GameObject* o) override { Editor(o).isBusy = false; }
    void SetPlayRangeStart(VeltoEngine::GameObject* o, int32_t frame) override { Editor(o).rangeStart = frame; }
    void SetPlayRangeEnd(VeltoEngine::GameObject* o, int32_t frame) override { Editor(o).rangeEnd = frame; }
    // Writes nothing, as this editor has no such flag, but the lookup still raises the failure for
    // a missing editor, just as the other calls do.
    void SetPlayRangeChanged(VeltoEngine::GameObject* o) override { Editor(o); }
    void OnTimelineMoved(VeltoEngine::GameObject* o, int32_t frame) override { Editor(o).OnTimelineMoved(frame); }
    void SaveCurrentFrame(VeltoEngine::GameObject* o) override { Editor(o).SaveCurrentFrame(); }
    // The false turns blending off, so the stored frame lands on the figure exactly.
    void ApplyFrame(VeltoEngine::GameObject* o, int32_t frame) override { Editor(o).ApplyFrame(frame, false); }

private:
    static Frames::FrameEditorA& Editor(VeltoEngine::GameObject* o) { return TimelineEditorOn<Frames::FrameEditorA>(o); }
};

// The second frame editor (see the header's table).
class SecondEditorTimeline final : public TimelineEditorServices
{
public:
    int32_t GetFrameCount(VeltoEngine::GameObject* o) override { return Editor(o).frameCount; }
    int32_t GetCurrentFrame(VeltoEngine::GameObject* o) override { return Editor(o).currentFrame; }
    void SetCurrentFrame(VeltoEngine::GameObject* o, int32_t frame) override { Editor(o).currentFrame = frame; }
    bool IsPlaying(VeltoEngine::GameObject* o) override { return Editor(o).playing; }
    bool IsPanelOpen(VeltoEngine::GameObject* o) override { return Editor(o).popupOpen; }
    void SetUndoRecordingSuppressed(VeltoEngine::GameObject* o, bool suppressed) override { Editor(o).undoing = suppressed; }
    void SetRefreshPending(VeltoEngine::GameObject* o) override { Editor(o).ghostsDirty = true; }
    void ClearUndoInProgress(VeltoEngine::GameObject* o) override { Editor(o).busy = false; }
    void SetPlayRangeStart(VeltoEngine::GameObject* o, int32_t frame) override { Editor(o).scrubFirst = frame; }
    void SetPlayRangeEnd(VeltoEngine::GameObject* o, int32_t frame) override { Editor(o).scrubLast = frame; }
    // The lookup alone, for the same reason as in the first editor's adapter.
    void SetPlayRangeChanged(VeltoEngine::GameObject* o) override { Editor(o); }
    void OnTimelineMoved(VeltoEngine::GameObject* o, int32_t frame) override { Editor(o).OnTimelineMoved(frame); }
    void SaveCurrentFrame(VeltoEngine::GameObject* o) override { Editor(o).SaveCurrentFrame(); }
    // This editor's ApplyFrame takes the frame alone; there is no blending argument to turn off.
    void ApplyFrame(VeltoEngine::GameObject* o, int32_t frame) override { Editor(o).ApplyFrame(frame); }

private:
    static Frames::FrameEditorB& Editor(VeltoEngine::GameObject* o) { return TimelineEditorOn<Frames::FrameEditorB>(o); }
};

FirstEditorTimeline s_FirstEditorDefault;
SecondEditorTimeline s_SecondEditorDefault;
// Null means that the default answers. The pointers are not owned: nothing here deletes what is
// installed.
TimelineEditorServices* s_FirstEditor = nullptr;
TimelineEditorServices* s_SecondEditor = nullptr;
} // namespace

// Any id other than A is answered by the second editor.
TimelineEditorServices& GetTimelineEditor(TimelineEditorId editor)
{
    if (editor == TimelineEditorId::A)
        return s_FirstEditor != nullptr ? *s_FirstEditor : s_FirstEditorDefault;
    return s_SecondEditor != nullptr ? *s_SecondEditor : s_SecondEditorDefault;
}

// Changes one editor's slot and leaves the other alone. The former pointer is overwritten, not
// stacked: after installing X and then Y, a null brings back the default, not X.
void InstallTimelineEditor(TimelineEditorId editor, TimelineEditorServices* services)
{
    (editor == TimelineEditorId::A ? s_FirstEditor : s_SecondEditor) = services;
}

// The answer follows the active scene, so an id or service kept across a scene change may belong
// to the wrong editor.
TimelineEditorId ActiveTimelineEditor()
{
    return Frames::FrameEditorA::IsActiveSceneFirstEditors() ? TimelineEditorId::A : TimelineEditorId::B;
}

TimelineEditorServices& GetActiveTimelineEditor()
{
    // For example, in a scene that is not the first editor's, the id is B, and a double installed
    // for B answers in place of the FrameEditorB adapter.
    return GetTimelineEditor(ActiveTimelineEditor());
}
} // namespace Manipulation
