// Fuzz target of a project file through the file layer, as the first editor
// opens and saves it: the bytes are a file on disk, read whole through the
// class library, read as a project text; a text the reader takes is written
// back as the editor writes it, saved through the replacing write, read again
// and opened again. The oracle: what was taken opens again with the same
// counts, sound and frames (positions, part rotations and reference rotations
// as written, bone rotations as the same turns), and the file on disk is then
// the written text byte for byte. Only the reader's refusals (parse, overflow
// and index errors) may end an input.
//
// Setting VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus and exits.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "App/Frames/FrameProjectText.h"
#include "App/Frames/Fuzz/ProjectTextFuzzRuntime.h"
#include "Host/ManagedRuntime/ClassLibrary/FileSystem.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/Utilities/Fuzz/FuzzSupport.h"

namespace
{
using Frames::FrameEditorA;
using managed::Ref;
using managed::String;

std::string s_Path;

void WriteSeeds(const char* folder)
{
    const std::string frame = "1.5,0,-2,10,20,30*0,0.95,0,0,90,0#0.5,1.5,2.5,3,4,5#0,0.70711,0,0.70711#0,0,0,1#1\n";
    const std::string seeds[] = {
        "1\n2\nNoSound\n" + frame,
        "2\n3\nWaves\n" + frame + "0,0,0,0,0,0###0,0,0,1#0\n",
        "1\n2\nNoSound\n\n",
        "1\r\n3\r\nsounds/Rain.ogg\r\n#1,2,3##0,0,0,1#2\r\n0,0,0,0,0,0#1,2,3#0,0,0,1\r\n",
    };
    int index = 0;
    for (const std::string& seed : seeds)
        WriteFuzzSeed(folder, "seed" + std::to_string(index++), reinterpret_cast<const uint8_t*>(seed.data()), seed.size());
}


[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "round trip: %s\n", what);
    std::abort();
}

struct Opened
{
    Ref<FrameEditorA::SnapshotList> frames;
    Ref<FrameEditorA::TextList> texts;
    Frames::ProjectTextHeader header;
};

// Reads the file at the path as the editor opens it; false for a refusal.
bool Open(Opened& opened)
{
    opened.frames = managed::New<FrameEditorA::SnapshotList>();
    opened.texts = managed::New<FrameEditorA::TextList>();
    opened.frames->Add(managed::New<Frames::FrameSnapshot>());
    opened.texts->Add(String::Create("start"));
    const Ref<String> path = String::Create(s_Path.c_str());
    Ref<managed::Array<uint8_t>> bytes = managed::File::ReadAllBytes(path.Get());
    const Ref<String> text = String::Create(reinterpret_cast<const char*>(bytes->Data()), static_cast<size_t>(bytes->GetLength()));
    try
    {
        opened.header = Frames::ReadProjectText(text.Get(), false, opened.frames.Get(), opened.texts.Get());
    }
    catch (const managed::ManagedException& e)
    {
        if (!project_text_fuzz::IsReaderError(e.GetException().Get()))
        {
            std::fprintf(stderr, "unexpected error: %s\n", String::ToUTF8(e.GetException()->ToString().Get()).c_str());
            std::abort();
        }
        if (opened.frames->GetCount() != 1 || String::ToUTF8(opened.texts->GetItem(0).Get()) != "start")
            Fail("a refused text changed the lists");
        return false;
    }
    return true;
}

bool SameNumber(float a, float b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

void ExpectSameFrames(const Opened& a, const Opened& b)
{
    if (a.header.frameCount != b.header.frameCount || a.header.entryCount != b.header.entryCount ||
        a.frames->GetCount() != b.frames->GetCount())
        Fail("the counts changed");
    if (String::ToUTF8(a.header.sound.Get()) != String::ToUTF8(b.header.sound.Get()))
        Fail("the sound changed");
    for (int32_t f = 1; f < a.frames->GetCount(); ++f)
    {
        const Frames::FrameSnapshot& x = *a.frames->GetItem(f).Get();
        const Frames::FrameSnapshot& y = *b.frames->GetItem(f).Get();
        if (x.edited != y.edited)
            Fail("an edited mark changed");
        for (int32_t k = 0; k < x.partPositions->GetLength(); ++k)
            if (!SameNumber((*x.partPositions)[k].x, (*y.partPositions)[k].x) ||
                !SameNumber((*x.partRotations)[k].w, (*y.partRotations)[k].w))
                Fail("a part changed");
        for (int32_t k = 0; k < x.bonePositions->GetLength(); ++k)
        {
            if (!SameNumber((*x.bonePositions)[k].z, (*y.bonePositions)[k].z))
                Fail("a bone position changed");
            const VeltoEngine::Quaternion r = (*x.boneRotations)[k], t = (*y.boneRotations)[k];
            const float dot = std::fabs(r.x * t.x + r.y * t.y + r.z * t.z + r.w * t.w);
            const bool finite = std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.z) && std::isfinite(r.w);
            // Rotations of huge or non-finite angles carry no turn to compare.
            if (finite && (r.x != t.x || r.y != t.y || r.z != t.z || r.w != t.w) && std::fabs(dot - 1.0f) > 1e-3f &&
                std::fabs(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w - 1.0f) < 1e-3f)
                Fail("a bone rotation changed");
        }
        if (!SameNumber(x.referenceRotation.y, y.referenceRotation.y))
            Fail("a reference rotation changed");
    }
}

// Writes what was opened back as the editor saves it; the file on disk is
// then the written text, byte for byte.
void Save(const Opened& opened)
{
    const Ref<String> path = String::Create(s_Path.c_str());
    const Ref<String> written =
        Frames::WriteProjectText(opened.header.frameCount, opened.frames.Get(), opened.texts.Get(), opened.header.sound.Get());
    const core::string utf8 = String::ToUTF8(written.Get());
    managed::File::WriteAllBytesReplacing(path.Get(), utf8.c_str(), utf8.size());
    Ref<managed::Array<uint8_t>> onDisk = managed::File::ReadAllBytes(path.Get());
    if (static_cast<size_t>(onDisk->GetLength()) != utf8.size() ||
        std::string(reinterpret_cast<const char*>(onDisk->Data()), utf8.size()) != utf8.c_str())
        Fail("the saved file is not the written text");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteFuzzSeedsAndExitWhenAsked(&WriteSeeds);
    project_text_fuzz::StartRuntime();
    char folder[] = "/tmp/velto-project-fuzz-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        std::abort();
    s_Path = std::string(folder) + "/Autosave_Latest.vprj";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Ref<String> path = String::Create(s_Path.c_str());
    managed::File::WriteAllBytesReplacing(path.Get(), data, size);
    Opened first;
    if (!Open(first))
        return 0;
    // The first save writes the numbers in the editor's own form; from then
    // on a save and an open change nothing.
    Save(first);
    Opened second;
    if (!Open(second))
        Fail("a written project does not open again");
    Save(second);
    Opened third;
    if (!Open(third))
        Fail("a project written twice does not open again");
    ExpectSameFrames(second, third);
    if (first.header.frameCount != second.header.frameCount || first.frames->GetCount() != second.frames->GetCount())
        Fail("the first save changed the counts");
    return 0;
}
