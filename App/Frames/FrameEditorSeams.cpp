#include "App/Frames/FrameEditorSeams.h"

#include "App/Frames/FrameEditorB.h"

namespace Frames
{
namespace
{
FrameEditorBCommands s_NoCommands;
FrameEditorBCommands* s_Commands = &s_NoCommands;
FrameDisplayWidgets s_NoWidgets;
FrameDisplayWidgets* s_Widgets = &s_NoWidgets;
ImmediateButtons s_NoButtons;
ImmediateButtons* s_Buttons = &s_NoButtons;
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
    editor.StartCoroutine(editor.LabelPulseRoutine().Get());
}
void FrameEditorBCommands::StartLimitWarningCoroutine(FrameEditorB& editor)
{
    editor.StartLimitWarning();
}

FrameEditorBCommands& GetFrameEditorBCommands()
{
    return *s_Commands;
}

void InstallFrameEditorBCommands(FrameEditorBCommands* commands)
{
    s_Commands = commands != nullptr ? commands : &s_NoCommands;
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
    return managed::String::Create("");
}
managed::Ref<managed::String> FrameDisplayWidgets::TimelineBLabelText(VeltoEngine::GameObject*)
{
    return managed::String::Create("");
}
void FrameDisplayWidgets::SetCounterNumber(VeltoEngine::GameObject*, int32_t) {}

FrameDisplayWidgets& GetFrameDisplayWidgets()
{
    return *s_Widgets;
}

void InstallFrameDisplayWidgets(FrameDisplayWidgets* widgets)
{
    s_Widgets = widgets != nullptr ? widgets : &s_NoWidgets;
}

bool ImmediateButtons::Button(VeltoEngine::Rect, managed::String*)
{
    return false;
}

ImmediateButtons& GetImmediateButtons()
{
    return *s_Buttons;
}

void InstallImmediateButtons(ImmediateButtons* buttons)
{
    s_Buttons = buttons != nullptr ? buttons : &s_NoButtons;
}
} // namespace Frames
