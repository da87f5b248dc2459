// The descriptions of the module's classes and the assembly's registration.

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "ScriptingApi/VeltoWebRequest/VeltoWebRequestModule.h"

using namespace managed;

// An enum cannot carry a static Describe of its own as the classes below do, so its description is
// the Describe of a ClassOf specialisation. That member belongs to namespace managed, which is why
// it is defined at global scope with full names, ahead of the VeltoEngine namespaces.
void managed::ClassOf<VeltoEngine::Networking::VeltoWebRequestMethod>::Describe(ClassBuilder<VeltoEngine::Networking::VeltoWebRequestMethod>& d)
{
    // The slash is the usual metadata notation for a nested type: the enum sits inside
    // VeltoWebRequest, and the namespace is given apart from that path. Lookups by name depend on
    // this exact spelling.
    d.Name("VeltoEngine.Networking", "VeltoWebRequest/VeltoWebRequestMethod", VeltoEngine::kVeltoWebRequestModuleAssembly);
}
MANAGED_ENUM_DEFINE(VeltoEngine::Networking::VeltoWebRequestMethod)

void managed::ClassOf<VeltoEngine::Networking::VeltoWebRequestError>::Describe(ClassBuilder<VeltoEngine::Networking::VeltoWebRequestError>& d)
{
    d.Name("VeltoEngine.Networking", "VeltoWebRequest/VeltoWebRequestError", VeltoEngine::kVeltoWebRequestModuleAssembly);
}
MANAGED_ENUM_DEFINE(VeltoEngine::Networking::VeltoWebRequestError)

namespace VeltoEngine::Networking
{
namespace
{
// Shared by the class descriptions below. The two enum descriptions stand outside this namespace
// and spell the text out, so a change here has to be repeated there.
constexpr const char* kNamespace = "VeltoEngine.Networking";
} // namespace

// No kTypeSealed flag is set, unlike for DownloadHandlerBuffer, which leaves the type open as a
// base. ReadData and ReadText have family access, for derived handlers, while other callers get
// the data and text properties.
void DownloadHandler::Describe(ClassBuilder<DownloadHandler>& d)
{
    d.Name(kNamespace, "DownloadHandler", kVeltoWebRequestModuleAssembly);
    // The string is the managed name and the member pointer names the C++ storage. They are given
    // separately, so renaming the C++ member does not change what managed code looks up.
    d.Field("m_Ptr", &DownloadHandler::m_Ptr, kFieldAssembly);
    d.Method<&DownloadHandler::Dispose>("Dispose");
    // One template argument describes a property with a getter alone; a second one, as for
    // webRequest below, adds the setter.
    d.Property<&DownloadHandler::get_data>("data");
    d.Property<&DownloadHandler::get_text>("text");
    d.Method<&DownloadHandler::ReadData>("ReadData", kMethodFamily);
    d.Method<&DownloadHandler::ReadText>("ReadText", kMethodFamily);
}
MANAGED_CLASS_DEFINE(DownloadHandler)

void DownloadHandlerBuffer::Describe(ClassBuilder<DownloadHandlerBuffer>& d)
{
    d.Name(kNamespace, "DownloadHandlerBuffer", kVeltoWebRequestModuleAssembly).Flags(kTypeSealed);
    // The name .ctor is reserved in managed metadata for instance constructors. In C++ it is the
    // ordinary method Construct, which has to be called after the object is allocated.
    d.Method<&DownloadHandlerBuffer::Construct>(".ctor");
    d.Method<&DownloadHandlerBuffer::ReadBufferedData>("ReadBufferedData", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(DownloadHandlerBuffer)

void UploadHandler::Describe(ClassBuilder<UploadHandler>& d)
{
    d.Name(kNamespace, "UploadHandler", kVeltoWebRequestModuleAssembly);
    d.Field("m_Ptr", &UploadHandler::m_Ptr, kFieldAssembly);
    d.Method<&UploadHandler::Dispose>("Dispose");
}
MANAGED_CLASS_DEFINE(UploadHandler)

void CertificateHandler::Describe(ClassBuilder<CertificateHandler>& d)
{
    d.Name(kNamespace, "CertificateHandler", kVeltoWebRequestModuleAssembly);
    d.Field("m_Ptr", &CertificateHandler::m_Ptr, kFieldAssembly);
    d.Method<&CertificateHandler::Dispose>("Dispose");
    // Params supplies the parameter names, which a C++ function pointer does not carry, in the
    // order of the signature.
    d.Method<&CertificateHandler::AcceptsCertificate>("AcceptsCertificate", kMethodFamily).Params({"certificateData"});
    d.Method<&CertificateHandler::ValidateCertificateNative>("ValidateCertificateNative", kMethodAssembly).Params({"certificateData"});
}
MANAGED_CLASS_DEFINE(CertificateHandler)

void VeltoWebRequestAsyncOperation::Describe(ClassBuilder<VeltoWebRequestAsyncOperation>& d)
{
    d.Name(kNamespace, "VeltoWebRequestAsyncOperation", kVeltoWebRequestModuleAssembly).Flags(kTypeSealed);
    // C# names the hidden storage of an auto-property this way. The angle brackets cannot occur in
    // a C# identifier, so the name never clashes with a declared field, but it has to be matched
    // literally.
    d.Field("<webRequest>k__BackingField", &VeltoWebRequestAsyncOperation::m_webRequest, kFieldPrivate);
    d.Property<&VeltoWebRequestAsyncOperation::get_webRequest, &VeltoWebRequestAsyncOperation::set_webRequest>("webRequest");
}
MANAGED_CLASS_DEFINE(VeltoWebRequestAsyncOperation)

void VeltoWebRequest::Describe(ClassBuilder<VeltoWebRequest>& d)
{
    d.Name(kNamespace, "VeltoWebRequest", kVeltoWebRequestModuleAssembly).Flags(kTypeSealed);
    d.Field("m_Ptr", &VeltoWebRequest::m_Ptr, kFieldAssembly);
    // Each of the three handlers takes two fields: the reference here and an m_Owns flag below. A
    // further handler would need both, plus its accessors.
    d.Field("m_DownloadHandler", &VeltoWebRequest::m_DownloadHandler, kFieldPrivate);
    d.Field("m_UploadHandler", &VeltoWebRequest::m_UploadHandler, kFieldPrivate);
    d.Field("m_CertificateHandler", &VeltoWebRequest::m_CertificateHandler, kFieldPrivate);
    d.Field("m_Uri", &VeltoWebRequest::m_Uri, kFieldPrivate);
    d.Field("m_OwnsCertificateHandler", &VeltoWebRequest::m_OwnsCertificateHandler, kFieldPrivate);
    d.Field("m_OwnsDownloadHandler", &VeltoWebRequest::m_OwnsDownloadHandler, kFieldPrivate);
    d.Field("m_OwnsUploadHandler", &VeltoWebRequest::m_OwnsUploadHandler, kFieldPrivate);
    d.Method<&VeltoWebRequest::Construct>(".ctor").Params({"url", "method", "downloadHandler", "uploadHandler"});
    d.Method<&VeltoWebRequest::CreateGet>("CreateGet", kMethodPublic | kMethodStatic).Params({"url"});
    d.Method<&VeltoWebRequest::SendRequest>("SendRequest");
    d.Method<&VeltoWebRequest::Abort>("Abort");
    d.Method<&VeltoWebRequest::Dispose>("Dispose");
    d.Property<&VeltoWebRequest::get_url>("url");
    // Here and for method, downloadHandler and uploadHandler the setter is a plain method under
    // its accessor name, with the parameter named value. The three owns properties pass getter and
    // setter together instead.
    d.Method<&VeltoWebRequest::set_url>("set_url").Params({"value"});
    d.Method<&VeltoWebRequest::set_method>("set_method").Params({"value"});
    d.Property<&VeltoWebRequest::get_error>("error");
    d.Property<&VeltoWebRequest::get_responseCode>("responseCode");
    d.Property<&VeltoWebRequest::get_isModifiable>("isModifiable");
    d.Property<&VeltoWebRequest::get_isDone>("isDone");
    d.Property<&VeltoWebRequest::get_isNetworkError>("isNetworkError");
    d.Property<&VeltoWebRequest::get_isHttpError>("isHttpError");
    d.Property<&VeltoWebRequest::get_downloadHandler>("downloadHandler");
    d.Method<&VeltoWebRequest::set_downloadHandler>("set_downloadHandler").Params({"value"});
    d.Property<&VeltoWebRequest::get_uploadHandler>("uploadHandler");
    d.Method<&VeltoWebRequest::set_uploadHandler>("set_uploadHandler").Params({"value"});
    d.Property<&VeltoWebRequest::get_certificateHandler>("certificateHandler");
    d.Property<&VeltoWebRequest::get_ownsCertificateHandler, &VeltoWebRequest::set_ownsCertificateHandler>("ownsCertificateHandler");
    d.Property<&VeltoWebRequest::get_ownsDownloadHandler, &VeltoWebRequest::set_ownsDownloadHandler>("ownsDownloadHandler");
    d.Property<&VeltoWebRequest::get_ownsUploadHandler, &VeltoWebRequest::set_ownsUploadHandler>("ownsUploadHandler");
}
MANAGED_CLASS_DEFINE(VeltoWebRequest)
} // namespace VeltoEngine::Networking

namespace VeltoEngine
{
namespace
{
// The assembly's classes; a new class joins at the end.
void RegisterVeltoWebRequestModuleClasses(managed::Image& image)
{
    using namespace Networking;
    image.Register<VeltoWebRequestMethod>();
    image.Register<VeltoWebRequestError>();
    image.Register<DownloadHandler>();
    image.Register<DownloadHandlerBuffer>();
    image.Register<UploadHandler>();
    image.Register<CertificateHandler>();
    image.Register<VeltoWebRequestAsyncOperation>();
    image.Register<VeltoWebRequest>();
    // These last two live outside Networking, hence the qualified second name, and their
    // descriptions are in WebRequestUtils.cpp.
    image.Register<UrlTranscoder>();
    image.Register<VeltoEngineInternal::WebRequestUtils>();
}
} // namespace

// Pairs the assembly name with the function that fills its image. Nothing is registered when this
// constant is initialised; the classes appear once the function is called with an image. The
// function has internal linkage, so other files reach it through this pointer.
const managed::AssemblyRegistration kVeltoWebRequestModuleRegistration = {kVeltoWebRequestModuleAssembly,
                                                                           &RegisterVeltoWebRequestModuleClasses};
} // namespace VeltoEngine
