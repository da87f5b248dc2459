/*
 * Lays out text through a native generator and keeps the last result for reuse. A request passes
 * from the public populate and measuring calls to PopulateWithError, which answers with the stored
 * error when string and settings match the last ones. Otherwise PopulateAlways records the
 * request, drops the list caches, adapts the settings to the font and calls the engine. Vertices,
 * characters and lines are fetched into the generator's own lists when a getter first needs them.
 * A Construct form has to run first, since it creates the native generator and those lists;
 * Dispose or the finalizer releases the native part.
 */
#include "ScriptingApi/TextRendering/TextGenerator.h"

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/TextRendering/TextRenderingModule.h"

namespace VeltoEngine
{
namespace
{
using managed::InternalCallSlot;
using managed::Ref;
using ShellPtr = managed::Object*;

InternalCallSlot<intptr_t()> s_TextGeneratorInternalCreate("VeltoEngine.TextGenerator::Internal_Create()");
InternalCallSlot<void(intptr_t)> s_TextGeneratorInternalDestroy("VeltoEngine.TextGenerator::Internal_Destroy(System.IntPtr)");
InternalCallSlot<int32_t(ShellPtr)> s_TextGeneratorGetCharacterCount("VeltoEngine.TextGenerator::get_characterCount()");
InternalCallSlot<int32_t(ShellPtr)> s_TextGeneratorGetLineCount("VeltoEngine.TextGenerator::get_lineCount()");
InternalCallSlot<void(ShellPtr, Rect*)> s_TextGeneratorGetRectExtents("VeltoEngine.TextGenerator::get_rectExtents_Injected(VeltoEngine.Rect&)");
InternalCallSlot<void(ShellPtr, ShellPtr)> s_TextGeneratorGetVertices("VeltoEngine.TextGenerator::GetVerticesInternal(System.Object)");
InternalCallSlot<void(ShellPtr, ShellPtr)> s_TextGeneratorGetCharacters("VeltoEngine.TextGenerator::GetCharactersInternal(System.Object)");
InternalCallSlot<void(ShellPtr, ShellPtr)> s_TextGeneratorGetLines("VeltoEngine.TextGenerator::GetLinesInternal(System.Object)");
// The colour goes in by address and the error bits come back through the last pointer. Extents and
// pivot travel as four separate floats, extents first. The order here has to match both the
// signature string and the call in Populate_Internal, because C++ converts silently between
// neighbouring bools, integers and floats and would not report a swap.
InternalCallSlot<bool(ShellPtr, managed::String*, ShellPtr, Color*, int32_t, float, float, FontStyle, bool, bool, int32_t, int32_t, int32_t,
                      int32_t, bool, TextAnchor, float, float, float, float, bool, bool, uint32_t*)>
    s_TextGeneratorPopulateInternal(
        "VeltoEngine.TextGenerator::Populate_Internal_Injected(System.String,VeltoEngine.Font,VeltoEngine.Color&,System.Int32,System.Single,"
        "System.Single,VeltoEngine.FontStyle,System.Boolean,System.Boolean,System.Int32,System.Int32,System.Int32,System.Int32,System.Boolean,"
        "VeltoEngine.TextAnchor,System.Single,System.Single,System.Single,System.Single,System.Boolean,System.Boolean,System.UInt32&)");

// The messages of a static font asked for what only dynamic fonts do; {0} is
// the font's name in the warnings and the font in the errors.
constexpr const char* kStaticFontSizeAndStyleWarning = "Font size and style overrides are only supported for dynamic fonts. Font '{0}' is not dynamic.";
constexpr const char* kStaticFontBestFitWarning = "Best fit is only supported for dynamic fonts. Font '{0}' is not dynamic.";
constexpr const char* kStaticFontSizeError = "Font size cannot be set on the font {0}: only dynamic fonts take a size other than 0.";
constexpr const char* kStaticFontStyleError = "Font style cannot be set on the font {0}: only dynamic fonts take a style other than Normal.";

// Tests against null with engine-object equality instead of a bare pointer test, the same
// comparison that TextGenerationSettings::Equals uses for fonts.
bool IsLiveFont(Font* font)
{
    return !Object::CompareBaseObjects(font, nullptr);
}

// Wraps a single value in the one-element object array that the Debug format calls take; it fills
// {0} in the messages above.
Ref<managed::Array<Ref<managed::Object>>> FormatArguments(managed::Object* argument)
{
    Ref<managed::Array<Ref<managed::Object>>> arguments = managed::NewArray<Ref<managed::Object>>(1);
    arguments->Data()[0] = Ref<managed::Object>(argument);
    return arguments;
}

// Errors combine as bits: a value of 3 carries both the size bit (1) and the style bit (2), so a
// comparison with == would miss both.
bool HasErrorBit(TextGenerationError error, TextGenerationError bit)
{
    return (static_cast<int32_t>(error) & static_cast<int32_t>(bit)) != 0;
}

// Alpha counts like the other channels, so a fade that changes only alpha makes a different
// request and a new layout.
bool ColorsNearlyEqual(const Color& a, const Color& b)
{
    return Mathf::Approximately(a.r, b.r) && Mathf::Approximately(a.g, b.g) && Mathf::Approximately(a.b, b.b) && Mathf::Approximately(a.a, b.a);
}

bool VectorsNearlyEqual(const Vector2& a, const Vector2& b)
{
    return Mathf::Approximately(a.x, b.x) && Mathf::Approximately(a.y, b.y);
}
} // namespace

// ---- UICharInfo, UILineInfo ----

void UICharInfo::Describe(managed::ClassBuilder<UICharInfo>& d)
{
    using namespace managed;
    // Pins the layout that the engine's byte copy relies on: two floats of cursorPos at 0 to 7,
    // then charWidth at 8, which gives the 12 bytes asserted in the header.
    MANAGED_ASSERT_OFFSET(UICharInfo, cursorPos, 0)
    MANAGED_ASSERT_OFFSET(UICharInfo, charWidth, 8)
    d.Name("VeltoEngine", "UICharInfo", kTextRenderingModuleAssembly);
    d.Field("cursorPos", &UICharInfo::cursorPos, kFieldPublic);
    d.Field("charWidth", &UICharInfo::charWidth, kFieldPublic);
}
MANAGED_CLASS_DEFINE(UICharInfo)

void UILineInfo::Describe(managed::ClassBuilder<UILineInfo>& d)
{
    using namespace managed;
    // Four fields of 4 bytes each at 0, 4, 8 and 12 fill the 16 bytes without a gap. Reordering or
    // widening one of them has to be matched on the engine's side.
    MANAGED_ASSERT_OFFSET(UILineInfo, startCharIdx, 0)
    MANAGED_ASSERT_OFFSET(UILineInfo, height, 4)
    MANAGED_ASSERT_OFFSET(UILineInfo, topY, 8)
    MANAGED_ASSERT_OFFSET(UILineInfo, leading, 12)
    d.Name("VeltoEngine", "UILineInfo", kTextRenderingModuleAssembly);
    d.Field("startCharIdx", &UILineInfo::startCharIdx, kFieldPublic);
    d.Field("height", &UILineInfo::height, kFieldPublic);
    d.Field("topY", &UILineInfo::topY, kFieldPublic);
    d.Field("leading", &UILineInfo::leading, kFieldPublic);
}
MANAGED_CLASS_DEFINE(UILineInfo)

// ---- TextGenerationSettings ----

void TextGenerationSettings::Describe(managed::ClassBuilder<TextGenerationSettings>& d)
{
    using namespace managed;
    // No offsets are asserted for this record, unlike the two above: its values reach the layout
    // call as separate arguments of Populate_Internal.
    d.Name("VeltoEngine", "TextGenerationSettings", kTextRenderingModuleAssembly);
    d.Field("font", &TextGenerationSettings::font, kFieldPublic);
    d.Field("color", &TextGenerationSettings::color, kFieldPublic);
    d.Field("fontSize", &TextGenerationSettings::fontSize, kFieldPublic);
    d.Field("lineSpacing", &TextGenerationSettings::lineSpacing, kFieldPublic);
    d.Field("richText", &TextGenerationSettings::richText, kFieldPublic);
    d.Field("scaleFactor", &TextGenerationSettings::scaleFactor, kFieldPublic);
    d.Field("fontStyle", &TextGenerationSettings::fontStyle, kFieldPublic);
    d.Field("textAnchor", &TextGenerationSettings::textAnchor, kFieldPublic);
    d.Field("alignByGeometry", &TextGenerationSettings::alignByGeometry, kFieldPublic);
    d.Field("resizeTextForBestFit", &TextGenerationSettings::resizeTextForBestFit, kFieldPublic);
    d.Field("resizeTextMinSize", &TextGenerationSettings::resizeTextMinSize, kFieldPublic);
    d.Field("resizeTextMaxSize", &TextGenerationSettings::resizeTextMaxSize, kFieldPublic);
    d.Field("updateBounds", &TextGenerationSettings::updateBounds, kFieldPublic);
    d.Field("verticalOverflow", &TextGenerationSettings::verticalOverflow, kFieldPublic);
    d.Field("horizontalOverflow", &TextGenerationSettings::horizontalOverflow, kFieldPublic);
    d.Field("generationExtents", &TextGenerationSettings::generationExtents, kFieldPublic);
    d.Field("pivot", &TextGenerationSettings::pivot, kFieldPublic);
    d.Field("generateOutOfBounds", &TextGenerationSettings::generateOutOfBounds, kFieldPublic);
    d.Method<&TextGenerationSettings::Equals>("Equals").Params({"other"});
}
MANAGED_CLASS_DEFINE(TextGenerationSettings)

bool TextGenerationSettings::Equals(TextGenerationSettings other) const
{
    // Integers, flags and enums must match exactly, while floats need only be near: font sizes 14
    // and 15 differ, but two scale factors that are a rounding error apart count as equal and
    // reuse the layout. The && chain stops at the first difference, and the font's engine-object
    // comparison comes last, after the plain value tests. A new setting that affects the layout
    // has to be added here, or a change to it would return the old result.
    return ColorsNearlyEqual(color, other.color) && fontSize == other.fontSize && Mathf::Approximately(scaleFactor, other.scaleFactor) &&
           resizeTextMinSize == other.resizeTextMinSize && resizeTextMaxSize == other.resizeTextMaxSize &&
           Mathf::Approximately(lineSpacing, other.lineSpacing) && fontStyle == other.fontStyle && richText == other.richText &&
           textAnchor == other.textAnchor && alignByGeometry == other.alignByGeometry && resizeTextForBestFit == other.resizeTextForBestFit &&
           updateBounds == other.updateBounds && horizontalOverflow == other.horizontalOverflow && verticalOverflow == other.verticalOverflow &&
           VectorsNearlyEqual(generationExtents, other.generationExtents) && VectorsNearlyEqual(pivot, other.pivot) &&
           Object::CompareBaseObjects(font.Get(), other.font.Get());
}

// ---- TextGenerator ----

void TextGenerator::Describe(managed::ClassBuilder<TextGenerator>& d)
{
    using namespace managed;
    constexpr uint32_t kPrivateStatic = kMethodPrivate | kMethodStatic;
    d.Name("VeltoEngine", "TextGenerator", kTextRenderingModuleAssembly).Flags(kTypeSealed).Implements<IDisposable>();
    d.Field("m_Ptr", &TextGenerator::m_Ptr, kFieldAssembly);
    d.Field("m_LastString", &TextGenerator::m_LastString, kFieldPrivate);
    d.Field("m_LastSettings", &TextGenerator::m_LastSettings, kFieldPrivate);
    d.Field("m_HasGenerated", &TextGenerator::m_HasGenerated, kFieldPrivate);
    d.Field("m_LastValid", &TextGenerator::m_LastValid, kFieldPrivate);
    d.Field("m_Verts", &TextGenerator::m_Verts, kFieldPrivate);
    d.Field("m_Characters", &TextGenerator::m_Characters, kFieldPrivate);
    d.Field("m_Lines", &TextGenerator::m_Lines, kFieldPrivate);
    d.Field("m_CachedVerts", &TextGenerator::m_CachedVerts, kFieldPrivate);
    d.Field("m_CachedCharacters", &TextGenerator::m_CachedCharacters, kFieldPrivate);
    d.Field("m_CachedLines", &TextGenerator::m_CachedLines, kFieldPrivate);
    // Both constructors carry the name .ctor and are told apart by their parameters; the one
    // without any uses a capacity of 50.
    d.Method<&TextGenerator::Construct>(".ctor", kMethodPublic);
    d.Method<&TextGenerator::ConstructWithCapacity>(".ctor", kMethodPublic).Params({"initialCapacity"});
    d.Method<&TextGenerator::Dispose>("Dispose", kMethodPublic | kMethodVirtual);
    d.Method<&TextGenerator::Finalize>("Finalize", kMethodFamily | kMethodVirtual);
    d.Property<&TextGenerator::get_characterCountVisible>("characterCountVisible");
    d.Method<&TextGenerator::Invalidate>("Invalidate");
    d.Method<&TextGenerator::Populate>("Populate").Params({"str", "settings"});
    d.Method<&TextGenerator::PopulateWithErrors>("PopulateWithErrors").Params({"str", "settings", "context"});
    d.Method<&TextGenerator::GetPreferredWidth>("GetPreferredWidth").Params({"str", "settings"});
    d.Method<&TextGenerator::GetPreferredHeight>("GetPreferredHeight").Params({"str", "settings"});
    d.Property<&TextGenerator::get_verts>("verts");
    d.Property<&TextGenerator::get_characters>("characters");
    d.Property<&TextGenerator::get_lines>("lines");
    d.Method<&TextGenerator::GetVertices>("GetVertices").Params({"vertices"});
    d.Method<&TextGenerator::GetCharacters>("GetCharacters").Params({"characters"});
    d.Method<&TextGenerator::GetLines>("GetLines").Params({"lines"});
    d.Property<&TextGenerator::get_rectExtents>("rectExtents");
    d.Property<&TextGenerator::get_characterCount>("characterCount");
    d.Property<&TextGenerator::get_lineCount>("lineCount");
    d.Method<&TextGenerator::Internal_Create>("Internal_Create", kPrivateStatic);
    d.Method<&TextGenerator::Internal_Destroy>("Internal_Destroy", kPrivateStatic).Params({"ptr"});
}
MANAGED_CLASS_DEFINE(TextGenerator)

Ref<TextGenerator> TextGenerator::Create(int32_t initialCapacity)
{
    // After New alone, m_Ptr is 0 and the three lists are null. The Construct form fills them in,
    // so the generator is handed out only after both steps.
    Ref<TextGenerator> generator = managed::New<TextGenerator>();
    generator->ConstructWithCapacity(initialCapacity);
    return generator;
}

void TextGenerator::ConstructWithCapacity(int32_t initialCapacity)
{
    m_Ptr = Internal_Create();
    // Room for one character more than asked, at four vertices per character: a capacity of 50
    // gives (50 + 1) * 4 = 204 vertices and 51 characters. The line list starts from a fixed 20,
    // whatever the capacity.
    m_Verts = managed::New<ValueList<UIVertex>>((initialCapacity + 1) * 4);
    m_Characters = managed::New<ValueList<UICharInfo>>(initialCapacity + 1);
    m_Lines = managed::New<ValueList<UILineInfo>>(20);
}

// Releases only the native generator; the managed lists and the remembered request stay as they
// are. Clearing m_Ptr afterwards makes a repeated call return at once, so an explicit Dispose
// followed by the finalizer destroys the native object once.
void TextGenerator::Dispose()
{
    if (m_Ptr == 0)
        return;
    Internal_Destroy(m_Ptr);
    m_Ptr = 0;
}

// Plays the part of a try/finally: the base finalizer runs whether or not Dispose throws, and an
// exception continues on its way afterwards. That is why the base call stands on both paths.
void TextGenerator::Finalize()
{
    try
    {
        Dispose();
    }
    catch (...)
    {
        managed::Object::Finalize();
        throw;
    }
    managed::Object::Finalize();
}

// Reduces the error bits to success or failure and logs none of them. A fresh layout can still log
// the warnings of ValidatedSettings.
bool TextGenerator::Populate(managed::String* str, TextGenerationSettings settings)
{
    return PopulateWithError(str, settings) == TextGenerationError::None;
}

// The size and style bits are tested independently, so an error of 3 logs two messages. Logging
// happens here, after the cache, so repeating the same failing request logs its errors again even
// though no new layout runs.
bool TextGenerator::PopulateWithErrors(managed::String* str, TextGenerationSettings settings, VeltoEngine::Object* context)
{
    const TextGenerationError error = PopulateWithError(str, settings);
    if (error == TextGenerationError::None)
        return true;
    if (HasErrorBit(error, TextGenerationError::CustomSizeOnNonDynamicFont))
        Debug::LogErrorFormat(context, managed::String::Create(kStaticFontSizeError).Get(), FormatArguments(settings.font.Get()).Get());
    if (HasErrorBit(error, TextGenerationError::CustomStyleOnNonDynamicFont))
        Debug::LogErrorFormat(context, managed::String::Create(kStaticFontStyleError).Get(), FormatArguments(settings.font.Get()).Get());
    return false;
}

// Measures by laying out with both overflow modes set to Overflow, so that neither wrapping nor
// truncation limits the text. The bounds must be requested, since the width is read from the
// extents. The settings are a by-value copy, so the caller's record keeps its modes. The measuring
// layout replaces the last one, and lists read afterwards belong to it.
float TextGenerator::GetPreferredWidth(managed::String* str, TextGenerationSettings settings)
{
    settings.horizontalOverflow = 1;
    settings.verticalOverflow = 1;
    settings.updateBounds = true;
    PopulateWithError(str, settings);
    return get_rectExtents().get_width();
}

// Leaves the horizontal mode as given, so a request that wraps is measured with the lines wrapping
// adds. If the caller already asks for horizontal Overflow, the adjusted settings equal those of
// GetPreferredWidth, and measuring width and then height of the same string costs one layout.
float TextGenerator::GetPreferredHeight(managed::String* str, TextGenerationSettings settings)
{
    settings.verticalOverflow = 1;
    settings.updateBounds = true;
    PopulateWithError(str, settings);
    return get_rectExtents().get_height();
}

// Hands out the generator's own list, not a copy. The same list object is filled again after a
// later layout, so a caller that needs the old vertices has to copy them.
Ref<TextGenerator::ValueList<UIVertex>> TextGenerator::get_verts()
{
    if (!m_CachedVerts)
    {
        GetVertices(m_Verts.Get());
        // Set only after the fetch, so that a fetch that throws is tried again on the next read.
        m_CachedVerts = true;
    }
    return m_Verts;
}

// Has a flag of its own, so reading the characters does not fetch the vertices or lines as well.
Ref<TextGenerator::ValueList<UICharInfo>> TextGenerator::get_characters()
{
    if (!m_CachedCharacters)
    {
        GetCharacters(m_Characters.Get());
        m_CachedCharacters = true;
    }
    return m_Characters;
}

// Invalidate leaves the flag alone. Until the next populate call lays out again, this keeps
// returning the lines already fetched.
Ref<TextGenerator::ValueList<UILineInfo>> TextGenerator::get_lines()
{
    if (!m_CachedLines)
    {
        GetLines(m_Lines.Get());
        m_CachedLines = true;
    }
    return m_Lines;
}

// Calls the engine each time, even when m_Verts is already current; repeated reads are cheaper
// through get_verts.
void TextGenerator::GetVertices(ValueList<UIVertex>* vertices)
{
    s_TextGeneratorGetVertices(this, vertices);
}

void TextGenerator::GetCharacters(ValueList<UICharInfo>* characters)
{
    s_TextGeneratorGetCharacters(this, characters);
}

void TextGenerator::GetLines(ValueList<UILineInfo>* lines)
{
    s_TextGeneratorGetLines(this, lines);
}

// The injected form of the call returns no struct but writes through a pointer, hence the local
// rectangle, which starts out as zeros.
Rect TextGenerator::get_rectExtents()
{
    Rect extents(0.0f, 0.0f, 0.0f, 0.0f);
    s_TextGeneratorGetRectExtents(this, &extents);
    return extents;
}

int32_t TextGenerator::get_characterCount()
{
    return s_TextGeneratorGetCharacterCount(this);
}

int32_t TextGenerator::get_lineCount()
{
    return s_TextGeneratorGetLineCount(this);
}

intptr_t TextGenerator::Internal_Create()
{
    return s_TextGeneratorInternalCreate();
}

// Knows only the pointer it is given and cannot reset m_Ptr; Dispose does that after the call.
void TextGenerator::Internal_Destroy(intptr_t ptr)
{
    s_TextGeneratorInternalDestroy(ptr);
}

// Fits a request to what its font can do. A live dynamic font passes unchanged; for a static or
// absent font, size and style fall back to 0 and Normal and best fit is turned off. A static font
// asked for size 24 in Bold with best fit thus yields size 0, Normal, no best fit and two
// warnings. It changes and returns its own copy, so the caller's settings keep the requested
// values.
TextGenerationSettings TextGenerator::ValidatedSettings(TextGenerationSettings settings)
{
    Font* font = settings.font.Get();
    const bool fontIsSet = IsLiveFont(font);
    // The live test has to come first: get_dynamic is called through the font pointer, which may
    // be null.
    if (fontIsSet && font->get_dynamic())
        return settings;
    if (settings.fontSize != 0 || settings.fontStyle != FontStyle::Normal)
    {
        // Without a live font there is no name to put in the message, so the values are reset
        // silently; Populate_Internal then reports NoFont.
        if (fontIsSet)
            Debug::LogWarningFormat(font, managed::String::Create(kStaticFontSizeAndStyleWarning).Get(), FormatArguments(font->get_name().Get()).Get());
        settings.fontSize = 0;
        settings.fontStyle = FontStyle::Normal;
    }
    if (settings.resizeTextForBestFit)
    {
        if (fontIsSet)
            Debug::LogWarningFormat(font, managed::String::Create(kStaticFontBestFitWarning).Get(), FormatArguments(font->get_name().Get()).Get());
        settings.resizeTextForBestFit = false;
    }
    return settings;
}

// Answers a repeated request without the engine. Failures are remembered as well: the same string
// and settings return the same error until Invalidate is called or another request is laid out.
TextGenerationError TextGenerator::PopulateWithError(managed::String* str, TextGenerationSettings settings)
{
    // m_HasGenerated guards the first request: before any layout m_LastString is null and
    // m_LastSettings holds defaults, which a null string with default settings could otherwise
    // match.
    if (m_HasGenerated && managed::String::Equals(str, m_LastString.Get()) && settings.Equals(m_LastSettings))
        return m_LastValid;
    m_LastValid = PopulateAlways(str, settings);
    return m_LastValid;
}

// Lays out unconditionally and makes this request the one later calls are compared with.
TextGenerationError TextGenerator::PopulateAlways(managed::String* str, TextGenerationSettings settings)
{
    m_LastString = Ref<managed::String>(str);
    m_HasGenerated = true;
    // The three lists still hold the previous layout, so all their flags drop together. The lists
    // are not refilled here; each getter does that when it is called.
    m_CachedVerts = false;
    m_CachedCharacters = false;
    m_CachedLines = false;
    // Keeps the settings as given, not the validated ones, because the next request arrives
    // unvalidated too. With a static font and size 24, storing the corrected 0 would make each
    // repeat compare 24 with 0, lay out again and repeat the warning.
    m_LastSettings = settings;
    const TextGenerationSettings validated = ValidatedSettings(settings);
    TextGenerationError error = TextGenerationError::None;
    // The bool result is dropped because the outcome is taken from error, which is written on both
    // paths of the call.
    Populate_Internal(str, validated.font.Get(), validated.color, validated.fontSize, validated.scaleFactor, validated.lineSpacing,
                      validated.fontStyle, validated.richText, validated.resizeTextForBestFit, validated.resizeTextMinSize,
                      validated.resizeTextMaxSize, validated.verticalOverflow, validated.horizontalOverflow, validated.updateBounds,
                      validated.textAnchor, validated.generationExtents, validated.pivot, validated.generateOutOfBounds,
                      validated.alignByGeometry, error);
    m_LastValid = error;
    return error;
}

bool TextGenerator::Populate_Internal(managed::String* str, Font* font, Color color, int32_t fontSize, float scaleFactor, float lineSpacing,
                                      FontStyle style, bool richText, bool resizeTextForBestFit, int32_t resizeTextMinSize,
                                      int32_t resizeTextMaxSize, int32_t verticalOverFlow, int32_t horizontalOverflow, bool updateBounds,
                                      TextAnchor anchor, Vector2 extents, Vector2 pivot, bool generateOutOfBounds, bool alignByGeometry,
                                      TextGenerationError& error)
{
    // Stops before the engine call and reports NoFont, so the slot is reached only with a live
    // font.
    if (!IsLiveFont(font))
    {
        error = TextGenerationError::NoFont;
        return false;
    }
    // A uint32_t, as the signature's System.UInt32& demands; the bits are then cast unchanged to
    // the enum, so a native 2 becomes CustomStyleOnNonDynamicFont.
    uint32_t nativeError = 0;
    const bool valid = s_TextGeneratorPopulateInternal(this, str, font, &color, fontSize, scaleFactor, lineSpacing, style, richText,
                                                       resizeTextForBestFit, resizeTextMinSize, resizeTextMaxSize, verticalOverFlow,
                                                       horizontalOverflow, updateBounds, anchor, extents.x, extents.y, pivot.x, pivot.y,
                                                       generateOutOfBounds, alignByGeometry, &nativeError);
    error = static_cast<TextGenerationError>(nativeError);
    return valid;
}
} // namespace VeltoEngine

// These definitions stand outside VeltoEngine because they belong to specializations of
// managed::ClassOf, which C++ does not allow to be defined from inside an unrelated namespace.
// Each gives only the managed name and the assembly.
void managed::ClassOf<VeltoEngine::FontStyle>::Describe(ClassBuilder<VeltoEngine::FontStyle>& d)
{
    d.Name("VeltoEngine", "FontStyle", VeltoEngine::kTextRenderingModuleAssembly);
}
MANAGED_ENUM_DEFINE(VeltoEngine::FontStyle)

void managed::ClassOf<VeltoEngine::TextAnchor>::Describe(ClassBuilder<VeltoEngine::TextAnchor>& d)
{
    d.Name("VeltoEngine", "TextAnchor", VeltoEngine::kTextRenderingModuleAssembly);
}
MANAGED_ENUM_DEFINE(VeltoEngine::TextAnchor)

void managed::ClassOf<VeltoEngine::TextGenerationError>::Describe(ClassBuilder<VeltoEngine::TextGenerationError>& d)
{
    d.Name("VeltoEngine", "TextGenerationError", VeltoEngine::kTextRenderingModuleAssembly);
}
MANAGED_ENUM_DEFINE(VeltoEngine::TextGenerationError)

void managed::ClassOf<VeltoEngine::VerticalOverflowMode>::Describe(ClassBuilder<VeltoEngine::VerticalOverflowMode>& d)
{
    d.Name("VeltoEngine", "VerticalOverflowMode", VeltoEngine::kTextRenderingModuleAssembly);
}
MANAGED_ENUM_DEFINE(VeltoEngine::VerticalOverflowMode)

void managed::ClassOf<VeltoEngine::HorizontalOverflowMode>::Describe(ClassBuilder<VeltoEngine::HorizontalOverflowMode>& d)
{
    d.Name("VeltoEngine", "HorizontalOverflowMode", VeltoEngine::kTextRenderingModuleAssembly);
}
MANAGED_ENUM_DEFINE(VeltoEngine::HorizontalOverflowMode)
