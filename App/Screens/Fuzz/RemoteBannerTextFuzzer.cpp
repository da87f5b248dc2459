// Fuzz target of the remote banner's text, which a web server sends: the
// bytes read as the index file (its list address) and as the banner list
// (each line's fields, the app's banners with their image and link). Only the
// runtime's index error of a short banner line may end a run.
//
// Setting VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus and exits.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "App/Screens/HelpScreens.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Runtime/Utilities/Fuzz/FuzzSupport.h"

namespace
{
void WriteSeeds(const char* folder)
{
    const std::string seeds[] = {
        "# index\nBANNER|http://banners.test/list.txt\nBANNER|http://banners.test/other.txt\n",
        "BANNER|http://banners.test/a.png|https://velto.test/a|velto-posing\nBANNER|http://b.png|https://b|another\nnote|x",
        "BANNER\n",
        "\n\n||\n|BANNER|\r\n",
    };
    int index = 0;
    for (const std::string& seed : seeds)
        WriteFuzzSeed(folder, "seed" + std::to_string(index++), reinterpret_cast<const uint8_t*>(seed.data()), seed.size());
}

// What the banner's coroutines read of a downloaded text.
void ReadAsIndexAndList(managed::String* text)
{
    using Screens::RemoteText;
    RemoteText::ListAddressOf(text);
    managed::Ref<RemoteText::StringArray> lines = RemoteText::Lines(text);
    for (int32_t i = 0; i < lines->GetLength(); ++i)
    {
        managed::Ref<RemoteText::StringArray> fields = RemoteText::Fields((*lines)[i].Get());
        if (RemoteText::IsAppBanner(fields.Get()))
        {
            RemoteText::Field(fields.Get(), 1);
            RemoteText::Field(fields.Get(), 2);
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteFuzzSeedsAndExitWhenAsked(&WriteSeeds);
    managed::InitializeRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    managed::Ref<managed::String> text = managed::String::Create(reinterpret_cast<const char*>(data), size);
    try
    {
        ReadAsIndexAndList(text.Get());
    }
    catch (const managed::ManagedException& e)
    {
        if (!managed::As<managed::IndexOutOfRangeException>(e.GetException().Get()))
        {
            std::fprintf(stderr, "unexpected error: %s\n", managed::String::ToUTF8(e.GetException()->ToString().Get()).c_str());
            std::abort();
        }
    }
    return 0;
}
