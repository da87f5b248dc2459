// Fuzz target of the project text reader: arbitrary bytes read as a project
// into a fresh frame list (the first byte's low bit turns the reference
// rotations as for a built-in project). Only the reader's parse, overflow
// and index errors may end a run.
//
// Setting VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus and exits.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "App/Frames/FrameProjectText.h"
#include "App/Frames/Fuzz/ProjectTextFuzzRuntime.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/Utilities/Fuzz/FuzzSupport.h"

namespace
{
void WriteSeeds(const char* folder)
{
    const std::string frame = "1.5,0,-2,10,20,30*0,0.95,0,0,90,0#0.5,1.5,2.5,3,4,5#0,0.70711,0,0.70711#0,0,0,1#1\n";
    const std::string seeds[] = {
        "\x00" "1\n2\nNoSound\n" + frame,
        "\x01" "2\n3\nWaves\n" + frame + "0,0,0,0,0,0###0,0,0,1#0\n",
        std::string("\x00", 1) + "1\r\n2\r\nNoSound\r\n####\r\n",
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
    if (size == 0)
        return 0;
    managed::Ref<Frames::FrameEditorA::SnapshotList> frames = managed::New<Frames::FrameEditorA::SnapshotList>();
    managed::Ref<Frames::FrameEditorA::TextList> texts = managed::New<Frames::FrameEditorA::TextList>();
    for (int i = 0; i < 2; ++i)
    {
        frames->Add(managed::New<Frames::FrameSnapshot>());
        texts->Add(managed::String::Create(""));
    }
    managed::Ref<managed::String> text = managed::String::Create(reinterpret_cast<const char*>(data + 1), size - 1);
    try
    {
        Frames::ReadProjectText(text.Get(), (data[0] & 1) != 0, frames.Get(), texts.Get());
    }
    catch (const managed::ManagedException& e)
    {
        if (!project_text_fuzz::IsReaderError(e.GetException().Get()))
        {
            std::fprintf(stderr, "unexpected error: %s\n", managed::String::ToUTF8(e.GetException()->ToString().Get()).c_str());
            std::abort();
        }
    }
    if (frames->GetCount() != texts->GetCount())
        std::abort();
    return 0;
}
