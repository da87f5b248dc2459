// The descriptions of the module's classes and the assembly's registration.

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "ScriptingApi/VeltoWebRequestWWW/WWWModule.h"

using namespace managed;

// Supplies the managed name the enum is found under; the assembly constant is the same one the
// registration at the end uses.
void managed::ClassOf<VeltoEngine::AudioType>::Describe(ClassBuilder<VeltoEngine::AudioType>& d)
{
    d.Name("VeltoEngine", "AudioType", VeltoEngine::kVeltoWebRequestWWWModuleAssembly);
}
MANAGED_ENUM_DEFINE(VeltoEngine::AudioType)

namespace VeltoEngine
{
void Networking::WebRequestWWW::Describe(ClassBuilder<WebRequestWWW>& d)
{
    d.Name("VeltoEngine.Networking", "WebRequestWWW", kVeltoWebRequestWWWModuleAssembly).Flags(kTypeSealed);
    d.Method<&WebRequestWWW::InternalCreateAudioClipUsingDH>("InternalCreateAudioClipUsingDH", kMethodAssembly | kMethodStatic)
        .Params({"dh", "url", "stream", "compressed", "audioType"});
}
MANAGED_CLASS_DEFINE(Networking::WebRequestWWW)

void WWW::Describe(ClassBuilder<WWW>& d)
{
    d.Name("VeltoEngine", "WWW", kVeltoWebRequestWWWModuleAssembly).Flags(kTypeSealed).Implements<IDisposable>();
    d.Field("m_WebRequest", &WWW::m_WebRequest, kFieldPrivate);
    d.Method<&WWW::Construct>(".ctor").Params({"url"});
    d.Property<&WWW::get_isDone>("isDone");
    d.Property<&WWW::get_url>("url");
    // Described as a virtual method under its accessor name, because it overrides the getter of
    // the base instruction.
    d.Method<&WWW::get_keepWaiting>("get_keepWaiting", kMethodPublic | kMethodVirtual);
    d.Property<&WWW::get_error>("error");
    d.Property<&WWW::get_text>("text");
    d.Method<&WWW::CopyImageIntoTexture>("CopyImageIntoTexture").Params({"texture"});
    // Private to managed code although the C++ declaration is public.
    d.Method<&WWW::WaitForLocalCompletion>("WaitForLocalCompletion", kMethodPrivate);
    // Both managed overloads are called MakeAudioClip. The C++ side gives the one without
    // parameters its own name, so that each member pointer in the template argument names a single
    // function.
    d.Method<&WWW::MakeAudioClipDefault>("MakeAudioClip");
    d.Method<&WWW::MakeAudioClip>("MakeAudioClip").Params({"threeD", "stream", "audioType"});
    d.Method<&WWW::CreateClipFromDownload>("CreateClipFromDownload", kMethodPrivate)
        .Params({"threeD", "stream", "compressed", "audioType"});
    d.Method<&WWW::Dispose>("Dispose", kMethodPublic | kMethodVirtual);
}
MANAGED_CLASS_DEFINE(WWW)

namespace
{
// The assembly's classes; a new class joins at the end.
void RegisterVeltoWebRequestWWWModuleClasses(managed::Image& image)
{
    image.Register<AudioType>();
    image.Register<Networking::WebRequestWWW>();
    image.Register<WWW>();
}
} // namespace

// A const at namespace scope would have internal linkage; the extern declaration in WWWModule.h is
// what lets other sources pass this object to LoadAssembly. It only pairs the name with a function
// pointer, so the classes are registered when that function is called.
const managed::AssemblyRegistration kVeltoWebRequestWWWModuleRegistration = {kVeltoWebRequestWWWModuleAssembly,
                                                                             &RegisterVeltoWebRequestWWWModuleClasses};
} // namespace VeltoEngine
