/*
 * Ties the text rendering assembly's name to a function that registers its types with a managed
 * image, one Register call per type.
 */
#include "Host/ManagedRuntime/Image.h"
#include "ScriptingApi/TextRendering/Font.h"
#include "ScriptingApi/TextRendering/TextComponents.h"
#include "ScriptingApi/TextRendering/TextGenerator.h"
#include "ScriptingApi/TextRendering/TextRenderingModule.h"
#include "ScriptingApi/TextRendering/UIVertex.h"

namespace VeltoEngine
{
namespace
{
// The assembly's classes; a new class joins at the end.
void RegisterTextRenderingModuleClasses(managed::Image& image)
{
    image.Register<UIVertex>();
    image.Register<UICharInfo>();
    image.Register<UILineInfo>();
    image.Register<FontStyle>();
    image.Register<TextAnchor>();
    image.Register<TextGenerationError>();
    // The callback type nested in Font has an entry of its own beside that of Font.
    image.Register<Font::FontTextureRebuildCallback>();
    image.Register<Font>();
    image.Register<TextGenerationSettings>();
    image.Register<TextGenerator>();
    image.Register<TextMesh>();
    image.Register<GUIText>();
    image.Register<VerticalOverflowMode>();
    image.Register<HorizontalOverflowMode>();
}
} // namespace

// A const at namespace scope has internal linkage by default in C++. The extern declaration in
// TextRenderingModule.h makes this one visible to other translation units, so that include has to
// stay.
const managed::AssemblyRegistration kTextRenderingModuleRegistration = {kTextRenderingModuleAssembly, &RegisterTextRenderingModuleClasses};
} // namespace VeltoEngine
