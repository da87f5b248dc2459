#include "App/Manipulation/EditorUndoAnswers.h"
#include "App/Manipulation/SelectionHud.h"
#include "App/Manipulation/SpinningIcon.h"
#include "App/Manipulation/UndoAndSelectionKit.h"
#include "App/Manipulation/UndoHistory.h"
#include "Host/ManagedRuntime/Image.h"

namespace Manipulation
{
void RegisterUndoAndSelectionClasses(managed::Image& image)
{
    image.Register<UndoHistory>();
    image.Register<SelectionHud>();
    image.Register<SpinningIcon>();
    // The frame editors below reach the history and the display through
    // their services.
    InstallEditorUndoAnswers();
}
} // namespace Manipulation
