#pragma once

// The texts of the managed GUI module that no caller or file fixes: messages,
// the control-id hint names, the skin's style names and the scrollbar
// suffixes (the skin BundleMaker makes uses the same names), in one table.
namespace VeltoEngine
{
// GUIUtility.RequireGUIPass outside a GUI call.
inline constexpr const char* kGUITextRequireGUIPass = "You can only call GUI functions from inside OnGUI.";

// The names whose string hash codes are the control-id hints, in the order
// the GUI's static initialiser computes them.
inline constexpr const char* kGUIHintBox = "GUI.Box";
inline constexpr const char* kGUIHintButton = "GUI.Button";
inline constexpr const char* kGUIHintRepeatButton = "GUI.RepeatButton";
inline constexpr const char* kGUIHintToggle = "GUI.Toggle";
inline constexpr const char* kGUIHintButtonGrid = "GUI.ButtonGrid";
inline constexpr const char* kGUIHintSlider = "GUI.Slider";
inline constexpr const char* kGUIHintBeginGroup = "GUI.BeginGroup";
inline constexpr const char* kGUIHintScrollView = "GUI.ScrollView";

// The controls' two warnings.
inline constexpr const char* kGUITextGridNoColumns =
    "You are trying to create a SelectionGrid with zero or less columns. Set the column count to a positive value.";
inline constexpr const char* kGUITextNullTexture = "null texture passed to GUI.DrawTexture";

// Styles: copying none, a name converted without a current skin, and
// ToString ("GUIStyle '<name>'").
inline constexpr const char* kGUITextStyleCopyOfNone = "Copied style is null. Using the error style instead.";
inline constexpr const char* kGUITextStyleNameWithoutSkin =
    "Unable to use a named GUIStyle without a current skin. Most likely you need to move your GUIStyle initialization code to OnGUI";
inline constexpr const char* kGUITextStyleToStringPrefix = "GUIStyle '";
inline constexpr const char* kGUITextStyleToStringSuffix = "'";

// The twenty built-in style names, in the skin's field order, and the
// error style's name.
inline constexpr const char* kGUIStyleNameBox = "box";
inline constexpr const char* kGUIStyleNameButton = "button";
inline constexpr const char* kGUIStyleNameToggle = "toggle";
inline constexpr const char* kGUIStyleNameLabel = "label";
inline constexpr const char* kGUIStyleNameTextField = "textfield";
inline constexpr const char* kGUIStyleNameTextArea = "textarea";
inline constexpr const char* kGUIStyleNameWindow = "window";
inline constexpr const char* kGUIStyleNameHorizontalSlider = "horizontalslider";
inline constexpr const char* kGUIStyleNameHorizontalSliderThumb = "horizontalsliderthumb";
inline constexpr const char* kGUIStyleNameVerticalSlider = "verticalslider";
inline constexpr const char* kGUIStyleNameVerticalSliderThumb = "verticalsliderthumb";
inline constexpr const char* kGUIStyleNameHorizontalScrollbar = "horizontalscrollbar";
inline constexpr const char* kGUIStyleNameHorizontalScrollbarThumb = "horizontalscrollbarthumb";
inline constexpr const char* kGUIStyleNameHorizontalScrollbarLeftButton = "horizontalscrollbarleftbutton";
inline constexpr const char* kGUIStyleNameHorizontalScrollbarRightButton = "horizontalscrollbarrightbutton";
inline constexpr const char* kGUIStyleNameVerticalScrollbar = "verticalscrollbar";
inline constexpr const char* kGUIStyleNameVerticalScrollbarThumb = "verticalscrollbarthumb";
inline constexpr const char* kGUIStyleNameVerticalScrollbarUpButton = "verticalscrollbarupbutton";
inline constexpr const char* kGUIStyleNameVerticalScrollbarDownButton = "verticalscrollbardownbutton";
inline constexpr const char* kGUIStyleNameScrollView = "scrollview";
inline constexpr const char* kGUIStyleNameError = "StyleNotFoundError";

// A scrollbar's thumb and end buttons are its style's name plus these.
inline constexpr const char* kGUIScrollbarThumbSuffix = "thumb";
inline constexpr const char* kGUIScrollbarLeftButtonSuffix = "leftbutton";
inline constexpr const char* kGUIScrollbarRightButtonSuffix = "rightbutton";
inline constexpr const char* kGUIScrollbarUpButtonSuffix = "upbutton";
inline constexpr const char* kGUIScrollbarDownButtonSuffix = "downbutton";

// The skin's messages: a rebuild without a custom-style array, a lookup in
// a destroyed skin, and the six pieces of the unknown-style warning
// ("Unable to find style '<name>' in skin '<skin>' <event type>", the event
// type or the no-event text).
inline constexpr const char* kGUITextSkinNullCustomStyles = "customStyles is null";
inline constexpr const char* kGUITextSkinDestroyed = "GUISkin is NULL";
inline constexpr const char* kGUITextSkinMissingStyle1 = "Unable to find style '";
inline constexpr const char* kGUITextSkinMissingStyle2 = "' in skin '";
inline constexpr const char* kGUITextSkinMissingStyle3 = "' ";
inline constexpr const char* kGUITextSkinNoEvent = "<called outside OnGUI>";

// Layout: the debug text's word for an entry without a style, and the three
// pieces of the replay error ("No layout entry at index <cursor> of a group
// of <count> entries in the event <raw event type>").
inline constexpr const char* kGUITextLayoutNoStyle = "<no style>";
inline constexpr const char* kGUITextLayoutGetNext1 = "No layout entry at index ";
inline constexpr const char* kGUITextLayoutGetNext2 = " of a group of ";
inline constexpr const char* kGUITextLayoutGetNext3 = " entries in the event ";

// The layout utility's errors: ending a group with none open, laying out to
// the screen without a top-level group, a group type that is not a layout
// group, and a replay that finds an entry where a group was opened (the
// event type follows); the text the horizontal slider is measured with.
inline constexpr const char* kGUITextLayoutEndWithoutGroup = "EndLayoutGroup: there is no open layout group (every End must match a Begin)";
inline constexpr const char* kGUITextLayoutNoTopLevel = "LayoutToScreen: there is no top-level layout group";
inline constexpr const char* kGUITextLayoutWrongGroupType = "The type is not a layout group: it must derive from GUILayoutGroup";
inline constexpr const char* kGUITextLayoutMismatch =
    "The layout group opened here was not opened by the layout event (the controls changed between the events); event ";
inline constexpr const char* kGUITextLayoutSliderSample = "mmmm";

// The text editor: a pasted CR LF pair becomes one space in a single-line
// editor (before any lone CR or LF becomes a space of its own).
inline constexpr const char16_t* kGUITextEditorLineBreak = u"\r\n";
inline constexpr const char16_t* kGUITextEditorLineBreakReplacement = u" ";
// The log for an operation value without a member; the value follows.
inline constexpr const char* kGUITextEditorUnknownOperation = "Unimplemented text editing operation: ";
// The key descriptions K1 to K52 of the editor's bindings ("#" shift, "^"
// control, "&" alt, "%" command, then the key's name), K1 first.
inline constexpr const char* kGUITextEditorKeys[52] = {
    "#left",     "#right",      "#up",     "#down",   "#backspace", "%left",   "%right",  "&left",   "&right",  "&up",
    "&down",     "^left",       "^right",  "%up",     "%down",      "#home",   "#end",    "#^left",  "#^right", "#&up",
    "#&down",    "#&left",      "#&right", "#^up",    "#^down",     "#%left",  "#%right", "#%up",    "#%down",  "%a",
    "%x",        "%c",          "%v",      "^d",      "^h",         "^b",      "^f",      "^a",      "^e",      "&delete",
    "&backspace", "%backspace", "^up",     "^down",   "^delete",    "^backspace", "^x",   "^c",      "^v",      "#delete",
    "^insert",   "#insert",
};
} // namespace VeltoEngine
