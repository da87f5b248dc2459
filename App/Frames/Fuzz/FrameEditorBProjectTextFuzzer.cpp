// Fuzz target of the second editor's project text reader: arbitrary bytes
// read as a project beside a start pose. The reader never raises: a damaged
// text is a refusal with its line, and a read it accepts holds one record and
// one line per frame record.
//
// Setting VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus and exits.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "App/Frames/FrameEditorBProjectText.h"
#include "App/Frames/Fuzz/ProjectTextFuzzRuntime.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/Utilities/Fuzz/FuzzSupport.h"

namespace
{
void WriteSeeds(const char* folder)
{
    const std::string frame = "1.5,0,-2,10,20,30*0,0.95,0,0,90,0#0.5,1.5,2.5,3,4,5#0,0.70711,0,0.70711#0,0,0,1#1\n";
    const std::string seeds[] = {
        "1\n2\nNoSound\n" + frame,
        "2\n3\nWaves.ogg\n" + frame + "0,0,0,0,0,0*###0,0,0,1#2\n",
        "1\r\n2\r\nNoSound\r\n####\r\n",
    };
    int index = 0;
    for (const std::string& seed : seeds)
        WriteFuzzSeed(folder, "seed" + std::to_string(index++), reinterpret_cast<const uint8_t*>(seed.data()), seed.size());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteFuzzSeedsAndExitWhenAsked(&WriteSeeds);
    project_text_fuzz::StartRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    managed::Ref<Frames::FrameSnapshot> start = managed::New<Frames::FrameSnapshot>();
    managed::Ref<managed::String> startLine = managed::String::Create("");
    Frames::ProjectTextB read;
    try
    {
        read = Frames::ReadProjectTextB(std::string(reinterpret_cast<const char*>(data), size), start.Get(), startLine.Get());
    }
    catch (const managed::ManagedException& e)
    {
        std::fprintf(stderr, "the reader raised: %s\n", managed::String::ToUTF8(e.GetException()->ToString().Get()).c_str());
        std::abort();
    }
    if (read.error.empty() && (!read.frames || read.frames->GetCount() != read.recordCount || read.lines->GetCount() != read.recordCount))
        std::abort();
    if (!read.error.empty() && (read.frames || read.errorLine < 1))
        std::abort();
    return 0;
}
