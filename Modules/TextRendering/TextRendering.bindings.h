#pragma once

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// The native sides of the internal calls of VeltoEngine.TextGenerator,
// VeltoEngine.Font, VeltoEngine.TextMesh and VeltoEngine.GUIText, registered
// at start-up through the engine's internal-call manifest.
//
// The generator calls (but Internal_Create and Internal_Destroy) take the
// managed generator first: a null generator or a zero m_Ptr raises
// System.ArgumentNullException for "_velto_self" before anything else. The
// Font, TextMesh and GUIText calls (but Internal_CreateFont) take the shell
// first: a null shell or a destroyed native object raises
// System.NullReferenceException before anything else.

// (0, 0, width, height) of the last layout's extents, valid or not.
void TextGenerator_get_rectExtents_Injected(ScriptingObjectPtr self, Rectf* result);
// The character and line records of a valid layout; 0 otherwise.
int32_t TextGenerator_get_characterCount(ScriptingObjectPtr self);
int32_t TextGenerator_get_lineCount(ScriptingObjectPtr self);
// An empty native generator (not valid, extents 0), owned by the managed
// generator through m_Ptr until Internal_Destroy; 0 does nothing there.
intptr_t TextGenerator_Internal_Create();
void TextGenerator_Internal_Destroy(intptr_t generator);
// Lays the text out with the font and settings; the error bits go to
// `error` (4 for a font without a native object) and the result is the
// generator's valid flag afterwards.
bool TextGenerator_Populate_Internal_Injected(ScriptingObjectPtr self, ScriptingStringPtr text, ScriptingObjectPtr font, const ColorRGBAf* color,
                                              int32_t fontSize, float scaleFactor, float lineSpacing, int32_t fontStyle, bool richText,
                                              bool resizeTextForBestFit, int32_t resizeTextMinSize, int32_t resizeTextMaxSize,
                                              int32_t verticalOverflow, int32_t horizontalOverflow, bool updateBounds, int32_t textAnchor,
                                              float extentsX, float extentsY, float pivotX, float pivotY, bool generateOutOfBounds,
                                              bool alignByGeometry, uint32_t* error);
// Copies the generator's records, valid or not, into a managed list of the
// matching record: its backing array is replaced by a new one when shorter
// (a longer one is kept), its count becomes the record count and its version
// increases by one. A null list raises System.ArgumentException ("The
// vertices list cannot be null", "The characters list cannot be null", "The
// lines list cannot be null").
void TextGenerator_GetVerticesInternal(ScriptingObjectPtr self, ScriptingObjectPtr vertices);
void TextGenerator_GetCharactersInternal(ScriptingObjectPtr self, ScriptingObjectPtr characters);
void TextGenerator_GetLinesInternal(ScriptingObjectPtr self, ScriptingObjectPtr lines);

// Stores the size; nothing is laid out again until the text is drawn.
void GUIText_set_fontSize(ScriptingObjectPtr self, int32_t size);

ScriptingStringRef TextMesh_get_text(ScriptingObjectPtr self);
// The mesh is regenerated only when the text differs from the one shown.
void TextMesh_set_text(ScriptingObjectPtr self, ScriptingStringPtr value);

// The font's default material's managed object, or null when it does not
// resolve.
ScriptingObjectRef Font_get_material(ScriptingObjectPtr self);
bool Font_get_dynamic(ScriptingObjectPtr self);
int32_t Font_get_fontSize(ScriptingObjectPtr self);
// The code is compared as an unsigned 32-bit value.
bool Font_HasCharacter(ScriptingObjectPtr self, int32_t code);
// A new, reset, awake font (not dynamic, a negative instance id) named
// `name`, bound to the managed font.
void Font_Internal_CreateFont(ScriptingObjectPtr font, ScriptingStringPtr name);
