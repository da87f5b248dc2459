/*
 * Holds base answers behind the replaceable interfaces that the frame editors and the web button
 * call. The editor commands here pass the request back to the second editor's own methods, while
 * the display widgets and the immediate-mode button are inert. Callers reach the installed object
 * through the getters declared with VELTO_SEAM, so they need no special case for the base.
 */
#include "App/Frames/FrameEditorSeams.h"

#include "App/Frames/FrameEditorB.h"

namespace Frames
{
namespace
{
} // namespace

void FrameEditorBCommands::RecordUndo(FrameEditorB& editor, FrameUndoAction action)
{
    editor.PushUndoAction(action);
}
void FrameEditorBCommands::ShowMessage(FrameEditorB& editor, managed::String* text)
{
    editor.ShowMessage(text);
}
void FrameEditorBCommands::ClosePopup(FrameEditorB& editor)
{
    editor.ClosePopup();
}
void FrameEditorBCommands::SetEditingVisible(FrameEditorB& editor, bool visible)
{
    editor.SetEditingVisible(visible);
}
void FrameEditorBCommands::StartAfterStepCoroutine(FrameEditorB& editor)
{
    // The after-step coroutine is the label pulse, which checks timelinesShown itself to decide
    // whether the label is rewritten.
    editor.StartCoroutine(editor.LabelPulseRoutine().Get());
}
void FrameEditorBCommands::StartLimitWarningCoroutine(FrameEditorB& editor)
{
    editor.StartLimitWarning();
}

void FrameDisplayWidgets::TimelineRefreshFromEditor(VeltoEngine::GameObject*) {}
void FrameDisplayWidgets::TimelineMarkChanged(VeltoEngine::GameObject*) {}
void FrameDisplayWidgets::TimelineUpdateLabel(VeltoEngine::GameObject*, int32_t) {}
void FrameDisplayWidgets::TimelineBRefreshFromEditor(VeltoEngine::GameObject*) {}
void FrameDisplayWidgets::TimelineBShowCounter(VeltoEngine::GameObject*) {}
void FrameDisplayWidgets::TimelineBUpdateLabel(VeltoEngine::GameObject*) {}
void FrameDisplayWidgets::TimelineSetValue(VeltoEngine::GameObject*, int32_t) {}
void FrameDisplayWidgets::TimelineBSetValue(VeltoEngine::GameObject*, int32_t) {}
void FrameDisplayWidgets::TimelineResetFlags(VeltoEngine::GameObject*) {}
void FrameDisplayWidgets::TimelineBResetFlags(VeltoEngine::GameObject*) {}
managed::Ref<managed::String> FrameDisplayWidgets::TimelineLabelText(VeltoEngine::GameObject*)
{
    // A string object rather than null, so the result can be used as text without a check.
    return managed::String::Create("");
}
managed::Ref<managed::String> FrameDisplayWidgets::TimelineBLabelText(VeltoEngine::GameObject*)
{
    return managed::String::Create("");
}
void FrameDisplayWidgets::SetCounterNumber(VeltoEngine::GameObject*, int32_t) {}

bool ImmediateButtons::Button(VeltoEngine::Rect, managed::String*)
{
    // With the base in place WebLinkButton does not open its page.
    return false;
}

} // namespace Frames
