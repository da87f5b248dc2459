/*
 * Connects managed text objects with their native counterparts: functions that take a self
 * argument resolve it first, then convert the other arguments and read or call the native object.
 * Generators are plain records, allocated by Internal_Create, reached through a pointer holder and
 * freed by Internal_Destroy, while fonts and text components are engine objects found through
 * their scripting wrappers. Getting a layout takes two steps: Populate fills the generator's
 * arrays, then the list calls copy them out through CopyRecordsIntoList. That copy is bytewise, so
 * managed and native records must share one memory layout.
 */
#include "Modules/TextRendering/TextRendering.bindings.h"

#include <cstring>
#include <new>

#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Modules/TextRendering/Public/GUIText.h"
#include "Modules/TextRendering/Public/TextMesh.h"
#include "Modules/TextRendering/TextGenerator.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingGenericList.h"
#include "Runtime/Scripting/ScriptingPointerHolder.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Utilities/UTF16String.h"

namespace
{
using NativeTextGenerator = TextRendering::TextGenerator;

// The native record of a managed generator; a null generator or m_Ptr raises
// System.ArgumentNullException for "_velto_self".
NativeTextGenerator& TextGeneratorSelf(ScriptingObjectPtr self)
{
    return GetPointerHolderSelf<NativeTextGenerator>(self);
}

// The engine object behind a Font, TextMesh or GUIText shell; a null shell or
// a destroyed object raises System.NullReferenceException.
template <class T> T& TextBindingsEngineObjectSelf(ScriptingObjectPtr self)
{
    // A failed lookup throws instead of returning null, so the dereference needs no test and the
    // caller's remaining code does not run.
    return *ScriptingObjectToNativeOrThrow<T>(&self);
}

// The native font behind a managed font argument; null for null, for a
// destroyed font and for a shell of another class.
TextRendering::Font* TextBindingsFontArgument(ScriptingObjectPtr font)
{
    Object* native = font != nullptr ? GetCachedNativePointer(font) : nullptr;
    // static_cast verifies nothing at run time, so the class is checked before the pointer is
    // treated as a font.
    if (native == nullptr || !native->IsDerivedFrom<TextRendering::Font>())
        return nullptr;
    return static_cast<TextRendering::Font*>(native);
}

// The element class of a list's backing array: the record's class of the
// bridge's table, or the list's own element class before the table knows it.
ScriptingClass TextBindingsRecordClass(ScriptingClass recordClass, const ScriptingGenericList& list)
{
    if (recordClass != nullptr)
        return recordClass;
    // A list may have no backing array yet. Its element class is then read from the declared type
    // of the list's items field, which is an array type.
    if (const managed::Ref<managed::ArrayBase>& items = list.Items())
        return items->GetElementClass();
    return GetScriptingTypeElementClass(GetScriptingFieldType(GetGenericListItemsField(GetScriptingObjectClass(list.GetObject()))));
}

// The byte-for-byte copy of the native records into a managed list; the
// exception for a null list is raised once the copy's frame is done.
template <class Record>
void CopyRecordsIntoList(ScriptingObjectPtr self, ScriptingObjectPtr target, const dynamic_array<Record> NativeTextGenerator::*records,
                         ScriptingClass TextRenderingScriptingClasses::*recordClass, const char* nullListMessage)
{
    // Resolved before the list is looked at, so a bad generator is reported ahead of a null list.
    const NativeTextGenerator& generator = TextGeneratorSelf(self);
    ScriptingExceptionRef exception;
    if (target == nullptr)
    {
        exception = CreateArgumentException("%s", nullListMessage);
    }
    else
    {
        // Reads the array itself rather than the Get...Count accessors, which return 0 while the
        // generator is not valid.
        const dynamic_array<Record>& source = generator.*records;
        const int32_t count = static_cast<int32_t>(source.size());
        const ScriptingGenericList list(target);
        // A reference to the list's own field: assigning to it below replaces the backing array
        // inside the managed list.
        managed::Ref<managed::ArrayBase>& items = list.Items();
        // An array that is long enough is reused. With 40 records and 100 elements, the first 40
        // are overwritten and the rest keep their old contents, beyond the count given to Finish.
        if (!items || items->GetLength() < count)
            items = NewScriptingArray(TextBindingsRecordClass(GetTextRenderingScriptingClasses().*recordClass, list), sizeof(Record), count);
        // An empty source may have a null data pointer, which memcpy does not accept even for zero
        // bytes. Otherwise the size is records times record size: 10 UICharInfo of 12 bytes make
        // 120.
        if (count > 0)
            std::memcpy(items->GetData(), source.data(), sizeof(Record) * static_cast<size_t>(count));
        list.Finish(count);
    }
    if (exception)
        RaiseManagedException(exception.Get());
}
} // namespace

void TextGenerator_get_rectExtents_Injected(ScriptingObjectPtr self, Rectf* result)
{
    const NativeTextGenerator& generator = TextGeneratorSelf(self);
    *result = Rectf(0, 0, generator.width, generator.height);
}

int32_t TextGenerator_get_characterCount(ScriptingObjectPtr self)
{
    return TextGeneratorSelf(self).GetCharacterCount();
}

int32_t TextGenerator_get_lineCount(ScriptingObjectPtr self)
{
    return TextGeneratorSelf(self).GetLineCount();
}

intptr_t TextGenerator_Internal_Create()
{
    // The block is allocated under kMemFont and the object built in it by placement new, so it has
    // to be released through Internal_Destroy; a plain delete would bypass this allocator.
    void* memory = AllocateMemory(sizeof(NativeTextGenerator), alignof(NativeTextGenerator), kMemFont, kAllocateOptionNone, __FILE__, __LINE__);
    return reinterpret_cast<intptr_t>(new (memory) NativeTextGenerator());
}

void TextGenerator_Internal_Destroy(intptr_t generator)
{
    if (generator == 0)
        return;
    NativeTextGenerator* record = reinterpret_cast<NativeTextGenerator*>(generator);
    // Placement new calls for an explicit destructor call. It comes first, so the record's arrays
    // are released while the record still exists, and the block then goes back under the label it
    // was allocated with.
    record->~NativeTextGenerator();
    FreeMemory(record, kMemFont, __FILE__, __LINE__);
}

bool TextGenerator_Populate_Internal_Injected(ScriptingObjectPtr self, ScriptingStringPtr text, ScriptingObjectPtr font, const ColorRGBAf* color,
                                              int32_t fontSize, float scaleFactor, float lineSpacing, int32_t fontStyle, bool richText,
                                              bool resizeTextForBestFit, int32_t resizeTextMinSize, int32_t resizeTextMaxSize,
                                              int32_t verticalOverflow, int32_t horizontalOverflow, bool updateBounds, int32_t textAnchor,
                                              float extentsX, float extentsY, float pivotX, float pivotY, bool generateOutOfBounds,
                                              bool alignByGeometry, uint32_t* error)
{
    NativeTextGenerator& generator = TextGeneratorSelf(self);
    // Owns the UTF-16 copy that settings.text merely points into, so it must stay alive until
    // Populate returns.
    const UTF16String units(ScriptingStringToString(text), kMemUTF16String);

    // A font without a native object arrives as none: the generator reports
    // error 4 and stays invalid. The colour becomes bytes inside the layout.
    TextRendering::TextGenerationSettings settings;
    settings.text = units.text();
    // Counts UTF-16 units, not characters: a character outside the basic plane is a surrogate pair
    // and adds 2.
    settings.textLength = static_cast<int32_t>(units.length());
    settings.font = TextBindingsFontArgument(font);
    // Read without a null test, as error is below, so the caller must pass valid pointers for
    // both.
    settings.color = *color;
    settings.fontSize = fontSize;
    settings.scaleFactor = scaleFactor;
    settings.lineSpacing = lineSpacing;
    settings.fontStyle = fontStyle;
    settings.richText = richText;
    settings.resizeTextForBestFit = resizeTextForBestFit;
    settings.resizeTextMinSize = resizeTextMinSize;
    settings.resizeTextMaxSize = resizeTextMaxSize;
    settings.verticalOverflow = verticalOverflow;
    settings.horizontalOverflow = horizontalOverflow;
    settings.updateBounds = updateBounds;
    settings.textAnchor = textAnchor;
    settings.generationExtents = Vector2f(extentsX, extentsY);
    settings.pivot = Vector2f(pivotX, pivotY);
    settings.generateOutOfBounds = generateOutOfBounds;
    settings.alignByGeometry = alignByGeometry;
    generator.Populate(settings, *error);
    // The flag is returned rather than Populate's own result, so the answer agrees with the count
    // getters, which test the same flag.
    return generator.valid;
}

void TextGenerator_GetVerticesInternal(ScriptingObjectPtr self, ScriptingObjectPtr vertices)
{
    // The two member pointers choose the native array and the managed class for one shared
    // template. They must name the same record, because the class is used to create the array that
    // receives the raw bytes.
    CopyRecordsIntoList(self, vertices, &NativeTextGenerator::vertices, &TextRenderingScriptingClasses::uiVertex,
                        "The vertices list cannot be null");
}

void TextGenerator_GetCharactersInternal(ScriptingObjectPtr self, ScriptingObjectPtr characters)
{
    CopyRecordsIntoList(self, characters, &NativeTextGenerator::characters, &TextRenderingScriptingClasses::uiCharInfo,
                        "The characters list cannot be null");
}

void TextGenerator_GetLinesInternal(ScriptingObjectPtr self, ScriptingObjectPtr lines)
{
    CopyRecordsIntoList(self, lines, &NativeTextGenerator::lines, &TextRenderingScriptingClasses::uiLineInfo, "The lines list cannot be null");
}

void GUIText_set_fontSize(ScriptingObjectPtr self, int32_t size)
{
    // Stored as given, with no range check, so zero and negative sizes reach the field too.
    TextBindingsEngineObjectSelf<GUIText>(self).m_FontSize = size;
}

ScriptingStringRef TextMesh_get_text(ScriptingObjectPtr self)
{
    const core::string& text = TextBindingsEngineObjectSelf<TextMesh>(self).GetText();
    // The length is passed along, so the end of the text does not depend on finding a terminator.
    return NewScriptingStringFromUTF8Length(text.c_str(), text.size());
}

void TextMesh_set_text(ScriptingObjectPtr self, ScriptingStringPtr value)
{
    // Resolved before the string is converted, so a null shell raises its exception without that
    // work.
    TextMesh& textMesh = TextBindingsEngineObjectSelf<TextMesh>(self);
    textMesh.SetText(ScriptingStringToString(value));
}

ScriptingObjectRef Font_get_material(ScriptingObjectPtr self)
{
    // The reference is resolved once into a local pointer, so the null test and the wrapper
    // concern the same object.
    Material* material = TextBindingsEngineObjectSelf<TextRendering::Font>(self).m_DefaultMaterial;
    return material != nullptr ? GetOrCreateScriptingWrapper(material) : ScriptingObjectRef();
}

bool Font_get_dynamic(ScriptingObjectPtr self)
{
    return TextBindingsEngineObjectSelf<TextRendering::Font>(self).IsDynamic();
}

int32_t Font_get_fontSize(ScriptingObjectPtr self)
{
    return TextBindingsEngineObjectSelf<TextRendering::Font>(self).m_FontSize;
}

bool Font_HasCharacter(ScriptingObjectPtr self, int32_t code)
{
    // The cast keeps the bits, so -1 is looked up as 4294967295.
    return TextBindingsEngineObjectSelf<TextRendering::Font>(self).HasCharacterForScript(static_cast<uint32_t>(code));
}

void Font_Internal_CreateFont(ScriptingObjectPtr font, ScriptingStringPtr name)
{
    TextRendering::Font* native = CreateObjectFromCode<TextRendering::Font>(kMemBaseObject);
    native->Reset();
    native->AwakeAfterLoad(kAwakeCreated);
    native->SetName(ScriptingStringToString(name).c_str());
    // Binding comes last, so the managed font gets its native object only after reset, awakening
    // and naming. With a null managed font, the native one is still created but stays unbound.
    if (font != nullptr)
        BindScriptingWrapper(font, native);
}
