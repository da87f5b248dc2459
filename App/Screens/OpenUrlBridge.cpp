/*
 * Copies a managed address into a plain UTF-8 buffer and passes it to whichever native function is
 * installed at the time of the call.
 */
#include "App/Screens/OpenUrlBridge.h"

#include <atomic>
#include <cstring>
#include <memory>

#include "App/Screens/ScreensKit.h"
#include "Host/ManagedRuntime/Exception.h"

namespace Screens
{

void OpenUrlBridge::Describe(managed::ClassBuilder<OpenUrlBridge>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "OpenUrlBridge", kAppAssembly).Flags(kTypeSealed | kTypeAbstract);
    d.Method<&OpenUrlBridge::OpenUrl>("OpenUrl", kMethodPublic | kMethodStatic).Params({"url"});
}
MANAGED_CLASS_DEFINE(OpenUrlBridge)

void OpenUrlBridge::OpenUrl(managed::String* url)
{
    if (url == nullptr)
        managed::RaiseNullReferenceException();
    const core::string utf8 = url->ToUTF8();
    std::unique_ptr<char[]> copy(new char[utf8.size() + 1]);
    // The added byte carries the terminating NUL, so a text of 3 bytes takes 4; an empty text
    // still gives a valid pointer.
    std::memcpy(copy.get(), utf8.c_str(), utf8.size() + 1);
    if (OpenUrlNativeFunction open = GetOpenUrlServices().openUrl)
        open(copy.get());
}
} // namespace Screens
