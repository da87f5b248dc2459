#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Modules/TextRendering/Tests/TextRenderingTestSupport.h"
#include "ScriptingApi/TextRendering/Font.h"
#include "ScriptingApi/TextRendering/TextGenerator.h"

// The engine under the managed text rendering module: the runtime with the
// shared, core and text rendering modules, the font, mesh and text classes,
// the script manager's type tables and every internal call registered, with
// counting doubles in front of the generator's layout and vertex copy.
namespace textapitest
{
void EnsureTextRenderingApiEnvironment();

// What the counting doubles saw since the last reset.
struct NativeCallCounts
{
    int populates = 0;
    int vertexCopies = 0;
    int32_t lastFontSize = -1;
    int32_t lastFontStyle = -1;
    bool lastBestFit = false;
};
NativeCallCounts& Counts();

// The managed exception a call raised, as "Namespace.Class: message" (with
// " [parameter]" for an argument exception that names one); empty when it
// raised none.
template <class F> std::string CallAndCatch(F&& call)
{
    try
    {
        call();
    }
    catch (const managed::ManagedException& e)
    {
        managed::Exception* exception = e.GetException().Get();
        std::string text = std::string(exception->GetClass()->GetFullName().c_str()) + ": " +
                           managed::String::ToUTF8(exception->GetMessage().Get()).c_str();
        if (managed::ArgumentException* argument = managed::As<managed::ArgumentException>(exception).Get())
            if (managed::Ref<managed::String> name = argument->GetParamName())
                text += std::string(" [") + managed::String::ToUTF8(name.Get()).c_str() + "]";
        return text;
    }
    return "";
}

// Fonts of FontTest with their managed shells, and layout settings.
class TextRenderingApiTest : public FontTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    managed::Ref<managed::Object> ShellOf(Object* native);
    managed::Ref<VeltoEngine::Font> FontShell(TextRendering::Font& font);
    // White, size 0, scale 1, spacing 1, upper left, 200 x 50, rich text off.
    VeltoEngine::TextGenerationSettings Settings(TextRendering::Font* font);
    static managed::Ref<managed::String> Text(const char* utf8) { return managed::String::Create(utf8); }
};
} // namespace textapitest
