/*
 * Builds the GUI module's registration record, which pairs the assembly's name with a function
 * that enters its classes into a managed image. Nothing here calls that function: the record holds
 * its address, and the classes are entered when a loader given the record runs it on an image.
 * Enums, delegates, nested types and the holders of static fields are entered in the same way as
 * ordinary classes.
 */
#include "Host/ManagedRuntime/Image.h"
#include "ScriptingApi/IMGUI/Event.h"
#include "ScriptingApi/IMGUI/GUI.h"
#include "ScriptingApi/IMGUI/GUIContent.h"
#include "ScriptingApi/IMGUI/GUILayout.h"
#include "ScriptingApi/IMGUI/GUILayoutEntries.h"
#include "ScriptingApi/IMGUI/GUISkin.h"
#include "ScriptingApi/IMGUI/GUISliders.h"
#include "ScriptingApi/IMGUI/GUIStyle.h"
#include "ScriptingApi/IMGUI/GUIUtility.h"
#include "ScriptingApi/IMGUI/IMGUIModule.h"
#include "ScriptingApi/IMGUI/TextEditor.h"

namespace VeltoEngine
{
namespace
{
// The assembly's classes; a new class joins at the end.
void RegisterIMGUIModuleClasses(managed::Image& image)
{
    image.Register<EventType>();
    image.Register<EventModifiers>();
    image.Register<Event>();
    // The frame driver, content and clipping, styles, skins and controls.
    image.Register<FocusType>();
    image.Register<GUIProcessEventCallback>();
    image.Register<GUIEndContainerCallback>();
    image.Register<GUIUtility>();
    // A class's static fields live in a holder type of its own, registered as a separate class
    // beside the one it serves.
    image.Register<GUIUtilityStatics>();
    image.Register<GUIControlStateStore>();
    image.Register<GUIControlStateStoreStatics>();
    image.Register<GUITargetAttribute>();
    image.Register<GUIExitSignal>();
    image.Register<GUIContent>();
    image.Register<GUIContentStatics>();
    image.Register<GUIClip>();
    image.Register<GUIStyleState>();
    image.Register<GUIStyle>();
    image.Register<GUIStyleStatics>();
    image.Register<GUISettings>();
    image.Register<GUISkin>();
    image.Register<GUISkinStatics>();
    image.Register<ScaleMode>();
    image.Register<GUI>();
    image.Register<GUIWindowFunction>();
    image.Register<GUIStatics>();
    image.Register<ScrollViewState>();
    image.Register<SliderState>();
    image.Register<SliderHandler>();
    // The layout engine and the layout API.
    image.Register<GUILayoutOption>();
    // A nested type has its own call; here it follows the type that encloses it.
    image.Register<GUILayoutOption::Type>();
    image.Register<GUILayoutEntry>();
    image.Register<GUILayoutEntryStatics>();
    image.Register<GUILayoutGroup>();
    image.Register<GUIScrollGroup>();
    image.Register<GUIGridSizer>();
    image.Register<GUIWordWrapSizer>();
    image.Register<GUILayoutUtility>();
    image.Register<GUILayoutUtility::LayoutTreeCache>();
    image.Register<GUILayoutUtilityStatics>();
    image.Register<GUILayout>();
    // The text editor.
    image.Register<TextEditor>();
    image.Register<TextEditor::ClickSnapping>();
    image.Register<TextEditor::TextEditOperation>();
    image.Register<TextEditorStatics>();
}
} // namespace

// The extern declaration in IMGUIModule.h gives this constant external linkage; without that
// include a namespace-scope const would be local to its translation unit. The delegate tags in
// GUIUtility.h spell the same assembly name as a literal, so a rename has to change both.
const managed::AssemblyRegistration kIMGUIModuleRegistration = {kIMGUIModuleAssembly, &RegisterIMGUIModuleClasses};
} // namespace VeltoEngine
