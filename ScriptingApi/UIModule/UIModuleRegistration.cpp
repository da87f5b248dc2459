/*
 * Ties the UI module's assembly name to the function that registers its classes with an image,
 * which is what loading the assembly through this registration relies on.
 */
#include "Host/ManagedRuntime/Image.h"
#include "ScriptingApi/UIModule/Canvas.h"
#include "ScriptingApi/UIModule/RectTransformUtility.h"
#include "ScriptingApi/UIModule/UIModule.h"

namespace VeltoEngine
{
namespace
{
// The assembly's classes; a new class joins at the end.
void RegisterUIModuleClasses(managed::Image& image)
{
    image.Register<RenderMode>();
    image.Register<IRaycastFilter>();
    // Nested types get entries of their own, here just before the class that holds them.
    image.Register<Canvas::WillRenderCanvases>();
    image.Register<Canvas>();
    image.Register<CanvasGroup>();
    image.Register<CanvasRenderer>();
    image.Register<RectTransformUtility>();
    image.Register<UISystemProfilerApi::SampleType>();
    image.Register<UISystemProfilerApi>();
}
} // namespace

const managed::AssemblyRegistration kUIModuleRegistration = {kUIModuleAssembly, &RegisterUIModuleClasses};
} // namespace VeltoEngine
