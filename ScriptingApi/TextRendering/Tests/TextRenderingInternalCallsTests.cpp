/*
 * Checks the native functions behind the managed TextGenerator, Font, TextMesh and GUIText
 * classes: their registration, the exceptions they raise and the data they hand back. Some tests
 * go through the managed shells, others call the native functions directly to pass null objects or
 * read an error code. A typical test builds native objects with the fixture, wraps them in shells,
 * acts through one side and compares with the other. Objects that a test deletes itself must also
 * leave the fixture's m_Objects list, and native fonts created through managed code are added to
 * it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/LayoutAudit.h"
#include "Host/ManagedRuntime/New.h"
#include "Modules/TextRendering/TextGenerator.h"
#include "Modules/TextRendering/TextRendering.bindings.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "ScriptingApi/TextRendering/Tests/TextRenderingApiTestSupport.h"
#include "ScriptingApi/TextRendering/TextComponents.h"
#include "ScriptingApi/TextRendering/TextRenderingModule.h"

// The registration test below reads the module's call manifest through
// velto_module_calls_VeltoTextRendering, the namespace named after this argument.
VELTO_MODULE_INTERNAL_CALLS(VeltoTextRendering)

using namespace textapitest;
using managed::Ref;
using VeltoEngine::UICharInfo;
using VeltoEngine::UILineInfo;
template <class T> using ManagedList = managed::Collections::Generic::List<T>;

namespace
{
// Kept in here: the canvas renderer's header names the engine's own vertex
// record UIVertex at file scope, and batched sources share that scope.
using VeltoEngine::UIVertex;

class TextInternalCallsTest : public TextRenderingApiTest
{
protected:
    // Reads the native record through the address held in the managed object. There is no null
    // check, so the generator must not have been disposed, and the reference must not outlive the
    // record.
    static TextRendering::TextGenerator& NativeOf(VeltoEngine::TextGenerator& generator)
    {
        return *reinterpret_cast<TextRendering::TextGenerator*>(generator.m_Ptr);
    }
};

// Checks both directions: the manifest holds the expected number of usable entries for the four
// classes, and the managed wrappers find a native function for what they call.
TEST_F(TextInternalCallsTest, TheSeventeenCallsAreRegisteredAndEveryWrapperResolvesByItsText)
{
    size_t count = 0;
    const InternalCallManifestEntry* entries = velto_module_calls_VeltoTextRendering::GetInternalCallManifest(count);
    std::vector<std::string> registered;
    for (size_t i = 0; i < count; ++i)
    {
        const std::string name = entries[i].name;
        // The prefixes end in "::", so a class whose name merely begins the same way is not
        // counted. An entry can match at most one of them and is therefore pushed at most once.
        for (const char* prefix : {"VeltoEngine.TextGenerator::", "VeltoEngine.Font::", "VeltoEngine.TextMesh::", "VeltoEngine.GUIText::"})
            if (name.rfind(prefix, 0) == 0 && entries[i].registerCall != nullptr)
                registered.push_back(name);
    }
    EXPECT_EQ(registered.size(), 17u);

    // The result is the number of calls left unresolved, and their names are collected in missing
    // so that a failure says which wrapper has no function.
    core::string missing;
    EXPECT_EQ(managed::ResolveAllInternalCalls(&missing), 0u) << missing.c_str();
    // The lookup text carries the full parameter list, although the support code added its
    // Populate double under the bare name. Finding it here shows that a wrapper's signature text
    // leads to an entry registered that way.
    for (const char* text : {"VeltoEngine.TextGenerator::Populate_Internal_Injected(System.String,VeltoEngine.Font,VeltoEngine.Color&,"
                             "System.Int32,System.Single,System.Single,VeltoEngine.FontStyle,System.Boolean,System.Boolean,System.Int32,"
                             "System.Int32,System.Int32,System.Int32,System.Boolean,VeltoEngine.TextAnchor,System.Single,System.Single,"
                             "System.Single,System.Single,System.Boolean,System.Boolean,System.UInt32&)",
                             "VeltoEngine.Font::Internal_CreateFont(VeltoEngine.Font,System.String)",
                             "VeltoEngine.TextGenerator::get_rectExtents_Injected(VeltoEngine.Rect&)"})
    {
        managed::InternalCallEntry entry{};
        EXPECT_TRUE(managed::FindInternalCall(text, &entry)) << text;
    }
}

// Every class of the module is fully described, and the fields the engine
// reads by offset sit where it reads them.
TEST_F(TextInternalCallsTest, EveryClassIsFullyDescribedAndTheNativePointersAreAt16)
{
    const managed::Image* image = managed::FindImage(VeltoEngine::kTextRenderingModuleAssembly);
    ASSERT_NE(image, nullptr);
    size_t classes = 0;
    for (const managed::Class* klass : image->GetClasses())
    {
        core::string problems;
        EXPECT_TRUE(managed::AuditClassLayout(klass, &problems)) << klass->GetFullName().c_str() << ": " << problems.c_str();
        ++classes;
    }
    // A lower bound lets the module gain classes without a change here, and keeps the loop above
    // from passing on an image that lists no classes.
    EXPECT_GE(classes, 12u);
    EXPECT_EQ(VeltoEngine::TextGenerator::StaticClass()->FindField("m_Ptr")->GetOffset(), 16);
    // These sizes matter because the list copies are later compared with the native arrays byte by
    // byte, 12 bytes per character and 16 per line.
    EXPECT_EQ(UICharInfo::StaticClass()->GetValueSize(), 12u);
    EXPECT_EQ(UILineInfo::StaticClass()->GetValueSize(), 16u);
    EXPECT_EQ(VeltoEngine::Font::StaticClass()->GetParent(), VeltoEngine::Object::StaticClass());
    EXPECT_EQ(VeltoEngine::TextMesh::StaticClass()->GetParent(), VeltoEngine::Component::StaticClass());
}

// Runs each generator call twice, once on a null self and once on a managed object whose native
// record was released by Dispose. Both must raise the same exception, naming the self parameter.
TEST_F(TextInternalCallsTest, AGeneratorWithoutItsNativeRecordRaisesForTheSelfParameter)
{
    Ref<VeltoEngine::TextGenerator> disposed = VeltoEngine::TextGenerator::Create();
    disposed->Dispose();
    Ref<ManagedList<UIVertex>> vertices = managed::New<ManagedList<UIVertex>>();
    const ColorRGBAf white(1, 1, 1, 1);
    uint32_t error = 0;
    const std::string expected = "System.ArgumentNullException: Value cannot be null. [_velto_self]";
    for (ScriptingObjectPtr self : {static_cast<ScriptingObjectPtr>(nullptr), static_cast<ScriptingObjectPtr>(disposed.Get())})
    {
        // The characters and lines calls also pass a null list, yet the exception for self is
        // expected, so self has to be checked before the list. With a live generator the same null
        // lists give a different message, as a later test shows.
        const std::vector<std::function<void()>> calls = {
            [&] { TextGenerator_get_characterCount(self); },
            [&] { TextGenerator_get_lineCount(self); },
            [&] {
                Rectf rect;
                TextGenerator_get_rectExtents_Injected(self, &rect);
            },
            [&] { TextGenerator_GetVerticesInternal(self, vertices.Get()); },
            [&] { TextGenerator_GetCharactersInternal(self, nullptr); },
            [&] { TextGenerator_GetLinesInternal(self, nullptr); },
            [&] {
                TextGenerator_Populate_Internal_Injected(self, nullptr, nullptr, &white, 0, 1, 1, 0, false, false, 0, 0, 0, 0, false, 0, 0, 0,
                                                         0, 0, false, false, &error);
            },
        };
        for (size_t i = 0; i < calls.size(); ++i)
            EXPECT_EQ(CallAndCatch(calls[i]), expected) << "call " << i << (self == nullptr ? " on null" : " on a disposed generator");
    }
    // A copy steps the list's version even when it brings zero records, so a version still at 0
    // proves that the call stopped before touching the list.
    EXPECT_EQ(vertices->GetVersion(), 0) << "nothing was copied";
    EXPECT_EQ(Counts().populates, 0);
}

// The shells stay alive through their Refs while the native objects behind them are destroyed, so
// each call has to notice that its target is gone instead of using a stale pointer.
TEST_F(TextInternalCallsTest, CallsOnADestroyedFontTextMeshOrGUITextRaiseNullReferenceAndDoNothing)
{
    TextRendering::Font& font = MakeDynamicFont();
    Ref<VeltoEngine::Font> fontShell = FontShell(font);
    GameObject& gameObject = MakeTestGameObject("Text");
    ::TextMesh* textMesh = static_cast<::TextMesh*>(AddComponentInternal(gameObject, TypeOf<::TextMesh>(), nullptr));
    ::GUIText* guiText = static_cast<::GUIText*>(AddComponentInternal(gameObject, TypeOf<::GUIText>(), nullptr));
    ASSERT_NE(textMesh, nullptr);
    ASSERT_NE(guiText, nullptr);
    Ref<VeltoEngine::TextMesh> textMeshShell = managed::As<VeltoEngine::TextMesh>(ShellOf(textMesh).Get());
    Ref<VeltoEngine::GUIText> guiTextShell = managed::As<VeltoEngine::GUIText>(ShellOf(guiText).Get());
    ASSERT_TRUE(fontShell && textMeshShell && guiTextShell);

    // Alive first: the calls reach the objects.
    textMeshShell->set_text(Text("Hi").Get());
    EXPECT_EQ(textMesh->GetText(), "Hi");
    guiTextShell->set_fontSize(21);
    EXPECT_EQ(guiText->m_FontSize, 21);

    // The lambdas are only stored here and run after the destruction below. They capture the
    // shells by reference, which is fine because the shells outlive the loop.
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"get_material", [&] { fontShell->get_material(); }},
        {"get_dynamic", [&] { fontShell->get_dynamic(); }},
        {"get_fontSize", [&] { fontShell->get_fontSize(); }},
        {"HasCharacter", [&] { fontShell->HasCharacter(u'A'); }},
        {"get_text", [&] { textMeshShell->get_text(); }},
        {"set_text", [&] { textMeshShell->set_text(Text("Other").Get()); }},
        {"set_fontSize", [&] { guiTextShell->set_fontSize(40); }},
    };
    // Destroying the game object takes its text mesh and GUI text with it. The font is no
    // component, so it is deleted separately and its pointer is taken off the fixture's list,
    // which must not keep a deleted object.
    DestroyObjectImmediate(&gameObject);
    Object::DeleteInstance(&font);
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), &font));
    // The expected text ends in a colon and a space because CallAndCatch appends the message after
    // them, and this exception's message is empty.
    for (const auto& [name, call] : calls)
        EXPECT_EQ(CallAndCatch(call), "System.NullReferenceException: ") << name;
    // A null shell is refused the same way.
    EXPECT_EQ(CallAndCatch([] { Font_get_fontSize(nullptr); }), "System.NullReferenceException: ");
    EXPECT_EQ(CallAndCatch([] { TextMesh_set_text(nullptr, nullptr); }), "System.NullReferenceException: ");
    EXPECT_EQ(CallAndCatch([] { GUIText_set_fontSize(nullptr, 3); }), "System.NullReferenceException: ");
}

// The generator is live, so the self check passes and the list check is reached. The expected text
// has no bracketed name after the message, which means that the exception carries no parameter
// name; the message itself says which list was null.
TEST_F(TextInternalCallsTest, ANullListRaisesAnArgumentExceptionNamingTheList)
{
    Ref<VeltoEngine::TextGenerator> generator = VeltoEngine::TextGenerator::Create();
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[&] { TextGenerator_GetVerticesInternal(generator.Get(), nullptr); }, "The vertices list cannot be null"},
        {[&] { TextGenerator_GetCharactersInternal(generator.Get(), nullptr); }, "The characters list cannot be null"},
        {[&] { TextGenerator_GetLinesInternal(generator.Get(), nullptr); }, "The lines list cannot be null"},
    };
    for (const auto& [call, message] : cases)
        EXPECT_EQ(CallAndCatch(call), "System.ArgumentException: " + message);
}

TEST_F(TextInternalCallsTest, ListCopiesKeepALongerArrayReplaceAShorterOneAndAlwaysStepTheVersion)
{
    TextRendering::Font& font = MakeDynamicFont();
    Ref<VeltoEngine::TextGenerator> generator = VeltoEngine::TextGenerator::Create();

    // Nothing laid out yet: zero records, the array kept, the version stepped.
    Ref<ManagedList<UIVertex>> vertices = managed::New<ManagedList<UIVertex>>(10);
    // The backing array's address is kept so that a later comparison can tell reuse from
    // replacement by an array of equal length.
    managed::Array<UIVertex>* ten = vertices->GetBackingArray();
    generator->GetVertices(vertices.Get());
    EXPECT_EQ(vertices->GetCount(), 0);
    EXPECT_EQ(vertices->GetVersion(), 1);
    EXPECT_EQ(vertices->GetBackingArray(), ten);

    ASSERT_TRUE(generator->Populate(Text("Hello").Get(), Settings(&font)));
    const TextRendering::TextGenerator& native = NativeOf(*generator);
    // "Hello" has 5 characters and the layout holds one record more, which makes 6 characters and,
    // at four vertices each, 6 * 4 = 24 vertices.
    ASSERT_EQ(native.vertices.size(), 24u);
    ASSERT_EQ(native.characters.size(), 6u);

    struct ListCase
    {
        int32_t capacity;
        bool keepsArray;
    };
    // The cases sit around the 24 vertices to copy. Capacities 64 and 24 have room, so the array
    // stays and the capacity is unchanged. Capacities 3 and 0 are too small, so a new array of
    // exactly 24 takes over, with no spare room.
    for (const ListCase& c : {ListCase{64, true}, ListCase{24, true}, ListCase{3, false}, ListCase{0, false}})
    {
        Ref<ManagedList<UIVertex>> list = managed::New<ManagedList<UIVertex>>(c.capacity);
        managed::Array<UIVertex>* before = list->GetBackingArray();
        generator->GetVertices(list.Get());
        EXPECT_EQ(list->GetCount(), 24) << c.capacity;
        EXPECT_EQ(list->GetVersion(), 1) << c.capacity;
        EXPECT_EQ(list->GetBackingArray() == before, c.keepsArray) << c.capacity;
        EXPECT_EQ(list->GetCapacity(), c.keepsArray ? c.capacity : 24) << c.capacity;
        // A replacement array must be typed as UIVertex too, since managed code will index it as
        // such.
        EXPECT_EQ(list->GetBackingArray()->GetClass()->GetElementClass(), UIVertex::StaticClass());
        // A byte comparison is enough because the native and managed records share one layout.
        EXPECT_EQ(std::memcmp(list->GetBackingArray()->Data(), native.vertices.data(), 24 * sizeof(UIVertex)), 0) << c.capacity;
    }

    // Room for 2 against 6 records takes the replacing path for characters; the lines below, 1
    // record into room for 20, take the keeping path.
    Ref<ManagedList<UICharInfo>> characters = managed::New<ManagedList<UICharInfo>>(2);
    generator->GetCharacters(characters.Get());
    ASSERT_EQ(characters->GetCount(), 6);
    EXPECT_EQ(std::memcmp(characters->GetBackingArray()->Data(), native.characters.data(), 6 * sizeof(UICharInfo)), 0);
    Ref<ManagedList<UILineInfo>> lines = managed::New<ManagedList<UILineInfo>>(20);
    generator->GetLines(lines.Get());
    ASSERT_EQ(lines->GetCount(), 1);
    EXPECT_EQ(lines->GetCapacity(), 20);
    EXPECT_EQ(std::memcmp(lines->GetBackingArray()->Data(), native.lines.data(), sizeof(UILineInfo)), 0);

    // A failed layout does not stop the copies: they copy what the arrays
    // hold (the failed populate keeps the arrays, only the flag drops).
    uint32_t error = 0;
    const ColorRGBAf white(1, 1, 1, 1);
    // The null font is what differs from the successful Populate above: size 0, scale and spacing
    // 1 and extents of 200 by 50 are the same. Calling the native function directly also lets the
    // test read the error code.
    EXPECT_FALSE(TextGenerator_Populate_Internal_Injected(generator.Get(), Text("Hello").Get(), nullptr, &white, 0, 1, 1, 0, false, false, 0,
                                                          0, 0, 0, false, 0, 200, 50, 0, 0, false, false, &error));
    EXPECT_EQ(error, 4u);
    Ref<ManagedList<UIVertex>> after = managed::New<ManagedList<UIVertex>>();
    generator->GetVertices(after.Get());
    EXPECT_EQ(after->GetCount(), static_cast<int32_t>(native.vertices.size()));
}

// Follows one generator through three states: new, laid out and failed. The same getters are read
// in each.
TEST_F(TextInternalCallsTest, ANewOrFailedGeneratorCountsNothingAndANewOneHasNoExtents)
{
    Ref<VeltoEngine::TextGenerator> generator = VeltoEngine::TextGenerator::Create();
    EXPECT_EQ(generator->get_characterCount(), 0);
    EXPECT_EQ(generator->get_lineCount(), 0);
    const VeltoEngine::Rect extents = generator->get_rectExtents();
    EXPECT_EQ(std::vector<float>({extents.get_x(), extents.get_y(), extents.get_width(), extents.get_height()}),
              std::vector<float>({0, 0, 0, 0}));

    TextRendering::Font& font = MakeDynamicFont();
    VeltoEngine::TextGenerationSettings settings = Settings(&font);
    // Settings does not turn bounds on, so they are requested here for the width check below to
    // have extents to read.
    settings.updateBounds = true;
    ASSERT_TRUE(generator->Populate(Text("Ab").Get(), settings));
    // Two characters plus the extra record give 3, in the same way as "Hello" gives 6.
    EXPECT_EQ(generator->get_characterCount(), 3);
    EXPECT_EQ(generator->get_lineCount(), 1);
    EXPECT_GT(generator->get_rectExtents().get_width(), 0.0f);

    uint32_t error = 0;
    const ColorRGBAf white(1, 1, 1, 1);
    EXPECT_FALSE(TextGenerator_Populate_Internal_Injected(generator.Get(), Text("Ab").Get(), nullptr, &white, 0, 1, 1, 0, false, false, 0, 0,
                                                          0, 0, false, 0, 200, 50, 0, 0, false, false, &error));
    EXPECT_EQ(error, 4u);
    // The counts fall to 0 although a failed layout keeps its arrays, so they depend on the valid
    // flag and not on the array sizes. Code that needs the retained records must not size them by
    // these getters.
    EXPECT_EQ(generator->get_characterCount(), 0);
    EXPECT_EQ(generator->get_lineCount(), 0);
    EXPECT_FALSE(NativeOf(*generator).valid);

    // Destroying a null record does nothing.
    TextGenerator_Internal_Destroy(0);
}

// A dynamic font answers from the code's value alone, without producing a glyph. The test compares
// the glyph records and texture uploads before and after to show that asking has no side effect.
TEST_F(TextInternalCallsTest, HasCharacterOnADynamicFontComparesTheCodeUnsignedWithoutRasterising)
{
    TextRendering::Font& font = MakeDynamicFont();
    Ref<VeltoEngine::Font> shell = FontShell(font);
    const int uploadsBefore = m_Mirror.subUploads;
    const size_t glyphsBefore = font.GetImpl().m_CharacterRects.size();
    struct CodeCase
    {
        int32_t code;
        bool present;
    };
    // The limit lies between 31 and 32. Read as unsigned, -1 becomes 0xFFFFFFFF and INT_MIN
    // becomes 0x80000000, both far above 32 and so present; a signed comparison would report them
    // as missing.
    for (const CodeCase& c : {CodeCase{0, false}, CodeCase{31, false}, CodeCase{32, true}, CodeCase{'A', true}, CodeCase{0x10FFFF, true},
                              CodeCase{-1, true}, CodeCase{INT_MIN, true}})
        EXPECT_EQ(shell->HasCharacterCode(c.code), c.present) << c.code;
    EXPECT_TRUE(shell->HasCharacter(u'\u00e9'));
    EXPECT_EQ(font.GetImpl().m_CharacterRects.size(), glyphsBefore) << "nothing was rasterised";
    EXPECT_EQ(m_Mirror.subUploads, uploadsBefore);
    EXPECT_TRUE(shell->get_dynamic());
    EXPECT_EQ(shell->get_fontSize(), 16);

    // A static font answers from its records.
    TextRendering::Font& table = MakeStaticFont();
    TextRendering::CharacterInfo record;
    record.index = 'A';
    table.GetImpl().m_CharacterRects.push_back(record);
    // The record was pushed straight into the array, so the lookup has to be rebuilt before the
    // font can find 'A' through it.
    table.GetImpl().RebuildGlyphLookup();
    Ref<VeltoEngine::Font> tableShell = FontShell(table);
    EXPECT_TRUE(tableShell->HasCharacterCode('A'));
    EXPECT_FALSE(tableShell->HasCharacterCode('B'));
    EXPECT_FALSE(tableShell->get_dynamic());
}

// Covers both ways to a native font: Create, which leaves the name empty, and an explicit
// Internal_CreateFont call with a name.
TEST_F(TextInternalCallsTest, InternalCreateFontMakesANamedStaticFontWithANegativeInstanceID)
{
    Ref<VeltoEngine::Font> made = VeltoEngine::Font::Create();
    auto* native = static_cast<TextRendering::Font*>(ReadCachedPtr(made.Get()));
    ASSERT_NE(native, nullptr);
    // The native font was made by managed code, not by the fixture's helpers, so it is handed to
    // the fixture's object list here.
    m_Objects.push_back(native);
    EXPECT_LT(native->GetInstanceID(), 0);
    EXPECT_STREQ(native->GetName(), "");
    EXPECT_FALSE(native->IsDynamic());
    EXPECT_FALSE(made->get_dynamic());
    // ReadCachedPtr went from shell to native, and this goes back. Getting the same shell shows
    // that the link holds both ways and that no second wrapper is made for the font.
    EXPECT_EQ(GetOrCreateScriptingWrapper(native).Get(), made.Get());

    // New gives just the managed object here; the native font comes from the Internal_CreateFont
    // call that follows.
    Ref<VeltoEngine::Font> named = managed::New<VeltoEngine::Font>();
    VeltoEngine::Font::Internal_CreateFont(named.Get(), Text("Caption Font").Get());
    auto* namedNative = static_cast<TextRendering::Font*>(ReadCachedPtr(named.Get()));
    ASSERT_NE(namedNative, nullptr);
    m_Objects.push_back(namedNative);
    EXPECT_STREQ(namedNative->GetName(), "Caption Font");
    EXPECT_LT(namedNative->GetInstanceID(), 0);
    EXPECT_NE(namedNative->GetInstanceID(), native->GetInstanceID());
}

// Reads the material in three states: not set, set to a live material, and set to one that has
// been deleted. The first and the last both give a null reference, not an exception.
TEST_F(TextInternalCallsTest, TheMaterialIsNullUntilTheDefaultMaterialResolves)
{
    TextRendering::Font& font = MakeStaticFont();
    Ref<VeltoEngine::Font> shell = FontShell(font);
    EXPECT_FALSE(shell->get_material());
    Material& material = Make<Material>("Font Material");
    font.m_DefaultMaterial = &material;
    Ref<VeltoEngine::Material> managedMaterial = shell->get_material();
    ASSERT_TRUE(managedMaterial);
    EXPECT_EQ(ReadCachedPtr(managedMaterial.Get()), &material);
    // The font's m_DefaultMaterial is left as it is, so the null result below comes from the
    // reference no longer resolving, not from a cleared field.
    Object::DeleteInstance(&material);
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), &material));
    EXPECT_FALSE(shell->get_material()) << "a destroyed material does not resolve";
}

// Uses the mesh's dirty flags to tell whether set_text rebuilt it, since the vertex count alone
// would look the same after a needless rebuild.
TEST_F(TextInternalCallsTest, SetTextWithTheShownTextLeavesTheMeshAloneAndGetTextReadsItBack)
{
    TextRendering::Font& font = MakeDynamicFont();
    GameObject& gameObject = MakeTestGameObject("Label");
    AddComponentInternal(gameObject, TypeOf<MeshRenderer>(), nullptr);
    ::TextMesh* textMesh = static_cast<::TextMesh*>(AddComponentInternal(gameObject, TypeOf<::TextMesh>(), nullptr));
    ASSERT_NE(textMesh, nullptr);
    textMesh->m_Font = &font;
    Ref<VeltoEngine::TextMesh> shell = managed::As<VeltoEngine::TextMesh>(ShellOf(textMesh).Get());

    shell->set_text(Text("fps 60 \xC3\xA9").Get());
    Mesh& mesh = *textMesh->GetMesh();
    // The text is 8 characters, with the two-byte UTF-8 sequence counting as one. The two spaces
    // get no quad, so 6 * 4 = 24 vertices remain.
    EXPECT_EQ(mesh.GetVertexCount(), 24u) << "a quad per visible character";
    EXPECT_EQ(managed::String::ToUTF8(shell->get_text().Get()), "fps 60 \xC3\xA9");
    // Clears what the first set_text left behind, so that any flag seen afterwards comes from a
    // later call.
    mesh.ClearDirtyFlags(0xFF);
    shell->set_text(Text("fps 60 \xC3\xA9").Get());
    EXPECT_EQ(mesh.GetDirtyFlags(), 0u) << "the same text does not regenerate";
    shell->set_text(Text("fps 59").Get());
    EXPECT_NE(mesh.GetDirtyFlags(), 0u);
    // "fps 59" has 5 visible characters, hence 5 * 4 = 20 vertices.
    EXPECT_EQ(mesh.GetVertexCount(), 20u);
    DestroyObjectImmediate(&gameObject);
}

// Pairs a static font with a size override, which logs a warning when laid out. That warning
// serves as the sign of whether a layout has happened.
TEST_F(TextInternalCallsTest, SetFontSizeOnAGUITextStoresTheSizeWithoutLayingOut)
{
    TextRendering::Font& font = MakeStaticFont();
    font.m_DefaultMaterial = &Make<Material>("Counter Font Material");
    GameObject& gameObject = MakeTestGameObject("Counter");
    ::GUIText* guiText = static_cast<::GUIText*>(AddComponentInternal(gameObject, TypeOf<::GUIText>(), nullptr));
    ASSERT_NE(guiText, nullptr);
    guiText->m_Font = &font;
    guiText->m_Text = "12";
    Ref<VeltoEngine::GUIText> shell = managed::As<VeltoEngine::GUIText>(ShellOf(guiText).Get());
    // Capturing starts after the set-up, so the log holds just what set_fontSize and the later
    // layout write.
    LogCapture log;
    shell->set_fontSize(14);
    EXPECT_EQ(guiText->m_FontSize, 14);
    EXPECT_TRUE(log.Messages().empty()) << "the override warning comes with the layout";
    // Called for its side effect: asking for the rectangle forces the layout, and the result is
    // ignored. Exactly one warning must appear.
    guiText->GetScreenRect();
    EXPECT_EQ(log.Messages(), std::vector<std::string>({"Font size and style overrides are only supported for dynamic fonts."}));
    DestroyObjectImmediate(&gameObject);
}
} // namespace
