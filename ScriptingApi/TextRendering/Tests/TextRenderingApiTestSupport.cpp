/*
 * Boots a managed runtime for the text rendering tests and puts counting wrappers in front of two
 * of the generator's native calls. The environment is built by the first SetUp and kept for later
 * tests, while the counters sit in one shared record that is reset around each test. The wrappers
 * write to that record and then forward to the real functions, so a layout gives its usual
 * results. The fixture's helpers turn native objects into managed shells and fill in layout
 * settings that a test can then adjust.
 */
#include "ScriptingApi/TextRendering/Tests/TextRenderingApiTestSupport.h"

#include <cstring>

#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Modules/TextRendering/TextRendering.bindings.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/Tests/ScriptingStartTestSupport.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/SharedInternals/SharedInternalsModule.h"
#include "ScriptingApi/TextRendering/TextRenderingModule.h"

namespace textapitest
{
namespace
{
// "VeltoEngine.dll" is the engine's modules merged: here the core and text
// rendering modules.
ScriptingClass FindTextApiClass(const char* assemblyFileName, const char* nameSpace, const char* name)
{
    return FindClassInTestAssemblies(assemblyFileName, nameSpace, name,
                                     {VeltoEngine::kCoreModuleAssembly, VeltoEngine::kTextRenderingModuleAssembly});
}

bool CountingPopulate(ScriptingObjectPtr self, ScriptingStringPtr text, ScriptingObjectPtr font, const ColorRGBAf* color, int32_t fontSize,
                      float scaleFactor, float lineSpacing, int32_t fontStyle, bool richText, bool resizeTextForBestFit, int32_t resizeTextMinSize,
                      int32_t resizeTextMaxSize, int32_t verticalOverflow, int32_t horizontalOverflow, bool updateBounds, int32_t textAnchor,
                      float extentsX, float extentsY, float pivotX, float pivotY, bool generateOutOfBounds, bool alignByGeometry, uint32_t* error)
{
    // Counted and recorded before forwarding, so a layout that fails or raises in the real
    // function is still seen by the test.
    ++Counts().populates;
    Counts().lastFontSize = fontSize;
    Counts().lastFontStyle = fontStyle;
    Counts().lastBestFit = resizeTextForBestFit;
    return TextGenerator_Populate_Internal_Injected(self, text, font, color, fontSize, scaleFactor, lineSpacing, fontStyle, richText,
                                                    resizeTextForBestFit, resizeTextMinSize, resizeTextMaxSize, verticalOverflow,
                                                    horizontalOverflow, updateBounds, textAnchor, extentsX, extentsY, pivotX, pivotY,
                                                    generateOutOfBounds, alignByGeometry, error);
}

void CountingVertexCopy(ScriptingObjectPtr self, ScriptingObjectPtr vertices)
{
    ++Counts().vertexCopies;
    TextGenerator_GetVerticesInternal(self, vertices);
}
} // namespace

NativeCallCounts& Counts()
{
    static NativeCallCounts counts;
    return counts;
}

void EnsureTextRenderingApiEnvironment()
{
    // The static's initialiser runs once per process, so later SetUps skip the loading and
    // registration below.
    static const bool ready = []
    {
        managed::InitializeRuntime();
        managed::LoadAssembly(VeltoEngine::kSharedInternalsModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kCoreModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kTextRenderingModuleRegistration);
        EnsureFontClassesForTests();
        // The core record misses the classes of modules not loaded here.
        LogCapture quiet;
        StartScriptingForTests(&FindTextApiClass);
        RegisterEngineNativeCalls();
        // These two come after the engine's own registrations so that the doubles stand in for the
        // same names. A managed Populate then passes through CountingPopulate, while a direct call
        // to the native function bypasses the counter.
        managed::AddInternalCall("VeltoEngine.TextGenerator::Populate_Internal_Injected", &CountingPopulate);
        managed::AddInternalCall("VeltoEngine.TextGenerator::GetVerticesInternal", &CountingVertexCopy);
        return true;
    }();
    (void)ready;
}

void TextRenderingApiTest::SetUp()
{
    EnsureTextRenderingApiEnvironment();
    FontTest::SetUp();
    // Reset after the base set-up, so that native calls made while preparing the fixture are not
    // charged to the test.
    Counts() = NativeCallCounts();
}

void TextRenderingApiTest::TearDown()
{
    FontTest::TearDown();
    Counts() = NativeCallCounts();
}

managed::Ref<managed::Object> TextRenderingApiTest::ShellOf(Object* native)
{
    return GetOrCreateScriptingWrapper(native);
}

managed::Ref<VeltoEngine::Font> TextRenderingApiTest::FontShell(TextRendering::Font& font)
{
    return managed::As<VeltoEngine::Font>(ShellOf(&font).Get());
}

// A null font is allowed and leaves the settings without one. Fields not assigned here keep the
// struct's defaults, so a test sets what it needs, such as updateBounds, on the returned copy.
VeltoEngine::TextGenerationSettings TextRenderingApiTest::Settings(TextRendering::Font* font)
{
    VeltoEngine::TextGenerationSettings settings;
    if (font != nullptr)
        settings.font = FontShell(*font);
    settings.color = VeltoEngine::Color(1.0f, 1.0f, 1.0f, 1.0f);
    settings.scaleFactor = 1.0f;
    settings.lineSpacing = 1.0f;
    settings.generationExtents = VeltoEngine::Vector2(200.0f, 50.0f);
    return settings;
}
} // namespace textapitest
