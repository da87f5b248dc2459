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
#include "App/Frames/FramesKit.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassLibrary/ClassLibraryExceptions.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Runtime/Export/Math.bindings.h"
#include "Runtime/Utilities/Fuzz/FuzzSupport.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Vector.h"

namespace
{
void RegisterClasses(managed::Image& image)
{
    Posing::RegisterPosingKitClasses(image);
    Frames::RegisterFramesClasses(image);
}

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

// The engine's Euler conversions under the managed call's own types.
void FromEulerRad(VeltoEngine::Vector3* euler, VeltoEngine::Quaternion* result)
{
    Quaternion_Internal_FromEulerRad_Injected(reinterpret_cast<const Vector3f*>(euler), reinterpret_cast<Quaternionf*>(result));
}

void ToEulerRad(VeltoEngine::Quaternion* rotation, VeltoEngine::Vector3* result)
{
    Quaternion_Internal_ToEulerRad_Injected(reinterpret_cast<const Quaternionf*>(rotation), reinterpret_cast<Vector3f*>(result));
}

bool IsReaderError(managed::Object* error)
{
    return managed::As<managed::FormatException>(error) || managed::As<managed::OverflowException>(error) ||
           managed::As<managed::IndexOutOfRangeException>(error);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteFuzzSeedsAndExitWhenAsked(&WriteSeeds);
    managed::InitializeRuntime();
    managed::LoadAssembly(VeltoEngine::kCoreModuleRegistration);
    managed::LoadAssembly({Frames::kAppAssembly, &RegisterClasses});
    managed::AddInternalCall("VeltoEngine.Quaternion::Internal_FromEulerRad_Injected(VeltoEngine.Vector3&,VeltoEngine.Quaternion&)",
                             &FromEulerRad);
    managed::AddInternalCall("VeltoEngine.Quaternion::Internal_ToEulerRad_Injected(VeltoEngine.Quaternion&,VeltoEngine.Vector3&)",
                             &ToEulerRad);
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
        if (!IsReaderError(e.GetException().Get()))
        {
            std::fprintf(stderr, "unexpected error: %s\n", managed::String::ToUTF8(e.GetException()->ToString().Get()).c_str());
            std::abort();
        }
    }
    if (frames->GetCount() != texts->GetCount())
        std::abort();
    return 0;
}
