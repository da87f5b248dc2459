#include "App/Frames/FrameEditorSeams.h"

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

void FrameEditorBCommands::RecordUndo(FrameEditorB&, FrameUndoAction) {}
void FrameEditorBCommands::ShowMessage(FrameEditorB&, managed::String*) {}
void FrameEditorBCommands::ClosePopup(FrameEditorB&) {}
void FrameEditorBCommands::StopPlayback(FrameEditorB&) {}
void FrameEditorBCommands::SetEditingVisible(FrameEditorB&, bool) {}
void FrameEditorBCommands::StartAfterStepCoroutine(FrameEditorB&) {}
void FrameEditorBCommands::StartLimitWarningCoroutine(FrameEditorB&) {}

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
