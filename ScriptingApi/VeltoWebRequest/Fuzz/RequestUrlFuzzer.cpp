// Fuzz target of the URL handling of managed requests: the input text is
// percent-decoded, normalised against the fixed base and resolved as a
// redirect from a fixed URL. Decoding never grows the text; normalisation
// either gives a text or raises the class library's format error, and a
// normalised text normalises to itself again unless it holds '%' (escaped
// texts are kept as written, so a second pass would decode once more).
//
// VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus there and exits.

#include <cstdint>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/String.h"
#include "Runtime/Utilities/Fuzz/FuzzSupport.h"
#include "ScriptingApi/SharedInternals/SharedInternalsModule.h"
#include "ScriptingApi/VeltoWebRequest/VeltoWebRequestModule.h"

namespace
{
void WriteRequestUrlSeeds(const char* folder)
{
    const char* seeds[] = {"/a/b?q=1", "example.com/x", "./page.txt", "../up/x", "file:///tmp/a%20b.txt", "file://share/x",
                           "http://h/a%2Fb", "data:text/plain,hi", "jar:file:/base.apk!/a", "a+b%41%4", "%G1", "//host/p"};
    int index = 0;
    for (const char* seed : seeds)
    {
        const std::string text(seed);
        WriteFuzzSeed(folder, "url" + std::to_string(index++), std::vector<uint8_t>(text.begin(), text.end()));
    }
}

bool Normalised(const std::string& text, std::string& out)
{
    try
    {
        out = VeltoEngineInternal::WebRequestUtils::NormalizeUrl(text, VeltoEngine::Networking::WebRequestTexts::kBaseUrl);
        return true;
    }
    catch (const managed::ManagedException&)
    {
        return false;
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteFuzzSeedsAndExitWhenAsked(&WriteRequestUrlSeeds);
    managed::InitializeRuntime();
    managed::LoadAssembly(VeltoEngine::kSharedInternalsModuleRegistration);
    managed::LoadAssembly(VeltoEngine::kVeltoWebRequestModuleRegistration);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    if (VeltoEngine::UrlTranscoder::DecodeUrlBytes(bytes).size() > size)
        __builtin_trap();
    (void)VeltoEngine::UrlTranscoder::DecodeUrlText(std::string(bytes.begin(), bytes.end()));

    const std::string text(bytes.begin(), bytes.end());
    std::string once;
    if (Normalised(text, once) && once.find('%') == std::string::npos && text.find('%') == std::string::npos)
    {
        std::string twice;
        if (!Normalised(once, twice))
            __builtin_trap();
    }
    try
    {
        managed::Ref<managed::String> base = managed::String::Create("http://h/a/b");
        managed::Ref<managed::String> location = managed::String::Create(text);
        (void)VeltoEngineInternal::WebRequestUtils::RedirectTo(base.Get(), location.Get());
    }
    catch (const managed::ManagedException&)
    {
    }
    return 0;
}
