/*
 * Runs the capture classes against a set of engine doubles instead of a real microphone or camera.
 * The fixture brings up the managed runtime, loads the modules and binds the doubles to internal
 * call names, so a call such as PlayCapture goes through the real wrapper and slot and ends in a
 * double. The start, create, play and stop doubles write a line to one shared call log, which the
 * tests compare with the expected text. That log is reset before each test, so no test sees
 * another's calls.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/LayoutAudit.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/Tests/ManagedTestSupport.h"
#include "ScriptingApi/Audio/AudioModule.h"
#include "ScriptingApi/Audio/WebCamClasses.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/SharedInternals/SharedInternalsModule.h"

using VeltoEngine::Color32;
using VeltoEngine::Microphone;
using VeltoEngine::WebCamDevice;
using VeltoEngine::WebCamTexture;

namespace
{
// The engine's answers, as the doubles below give them.
struct EngineDouble
{
    // One line per logged call, in call order; the tests depend on both the order and the exact
    // wording.
    std::vector<std::string> calls;
    int32_t width = 4;
    int32_t height = 2;
};
EngineDouble& Engine()
{
    // A function-local static gives the doubles, which are plain functions without a context
    // argument, one place to reach the same state as the tests.
    static EngineDouble engine;
    return engine;
}

// The engine's argument checks, in their order (the frequency last).
managed::Ref<managed::Object> StartMicrophone(managed::String* name, bool loop, int32_t length, int32_t frequency)
{
    // Logged before the checks below, so a call that raises still leaves its line.
    Engine().calls.push_back("Start " + managedtest::Text(managed::Ref<managed::String>(name)) + (loop ? " loop " : " ") +
                             std::to_string(length) + " " + std::to_string(frequency));
    // Tested before the frequency, so a request with both at 0 reports the length.
    if (length <= 0)
        managed::RaiseArgumentException(
            ("Length of recording must be greater than zero seconds (was: " + std::to_string(length) + " seconds)").c_str());
    // 3600 itself passes; 3601 is the first length refused here.
    if (length > 3600)
        managed::RaiseArgumentException(
            ("Length of recording must be less than one hour (was: " + std::to_string(length) + " seconds)").c_str());
    if (frequency <= 0)
        managed::RaiseArgumentException(
            ("Frequency of recording must be greater than zero (was: " + std::to_string(frequency) + " Hz)").c_str());
    return nullptr;
}
int32_t MicrophonePosition(managed::String*)
{
    return 480;
}
void CreateWebCam(managed::Object*, managed::String* name, int32_t width, int32_t height, int32_t fps)
{
    // The numbers are written as received, so a constructor that leaves out a value shows up as a
    // 0 in the line.
    Engine().calls.push_back("Create " + managedtest::Text(managed::Ref<managed::String>(name)) + " " + std::to_string(width) + " " +
                             std::to_string(height) + " " + std::to_string(fps));
}
void PlayWebCam(managed::Object*)
{
    Engine().calls.push_back("Play");
}
void StopWebCam(managed::Object*)
{
    Engine().calls.push_back("Stop");
}
managed::Ref<managed::ArrayBase> Devices()
{
    // Flags 3 has bits 0 and 1 set and flags 2 has bit 1 alone, so the two cameras differ just in
    // the bit that get_facesUser reads.
    managed::Ref<managed::Array<WebCamDevice>> devices = managed::Array<WebCamDevice>::Create(2);
    (*devices)[0].m_Name = managed::String::Create("Front Camera");
    (*devices)[0].m_Flags = 3;
    (*devices)[1].m_Name = managed::String::Create("Back Camera");
    (*devices)[1].m_Flags = 2;
    return devices;
}
// The length check of the engine's pixel read: null for a wrong length.
managed::Ref<managed::ArrayBase> Pixels(managed::Object*, managed::ArrayBase* colors)
{
    // With the default 4 x 2 picture an array must hold exactly 8 colours.
    const int32_t count = Engine().width * Engine().height;
    if (colors != nullptr && colors->GetLength() != count)
        return nullptr;
    // The caller's own array goes back, not a copy, which lets the test compare the two pointers.
    if (colors != nullptr)
        return managed::Ref<managed::ArrayBase>(colors);
    // Reached when no array was given. Element 0 gets a recognisable colour to show that the
    // content survives the typed cast.
    managed::Ref<managed::Array<Color32>> made = managed::Array<Color32>::Create(count);
    (*made)[0] = Color32(1, 2, 3, 4);
    return made;
}

class WebCamApiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The runtime and the loaded images outlive a single test, so both steps are skipped when
        // an earlier test has done them.
        if (!managed::IsRuntimeInitialized())
            managed::InitializeRuntime();
        if (managed::FindImage(VeltoEngine::kAudioModuleAssembly) == nullptr)
        {
            managed::LoadAssembly(VeltoEngine::kSharedInternalsModuleRegistration);
            // The core module goes in before the audio module, whose WebCamTexture derives from
            // the core's Texture.
            managed::LoadAssembly(VeltoEngine::kCoreModuleRegistration);
            managed::LoadAssembly(VeltoEngine::kAudioModuleRegistration);
        }
        // The initialiser of a static local runs once per process, so the doubles are registered
        // at the first SetUp and not again.
        static const bool registered = []
        {
            // These names carry no parameter list, while the slots in WebCamClasses.cpp spell out
            // the full signature; the part before the parenthesis has to match.
            managed::AddInternalCall("VeltoEngine.Microphone::Start", &StartMicrophone);
            managed::AddInternalCall("VeltoEngine.Microphone::GetPosition", &MicrophonePosition);
            managed::AddInternalCall("VeltoEngine.WebCamTexture::Internal_CreateWebCamTexture", &CreateWebCam);
            managed::AddInternalCall("VeltoEngine.WebCamTexture::INTERNAL_CALL_Play", &PlayWebCam);
            managed::AddInternalCall("VeltoEngine.WebCamTexture::INTERNAL_CALL_Stop", &StopWebCam);
            managed::AddInternalCall("VeltoEngine.WebCamTexture::get_devices", &Devices);
            managed::AddInternalCall("VeltoEngine.WebCamTexture::GetPixels32", &Pixels);
            return true;
        }();
        (void)registered;
        Engine() = EngineDouble();
    }
};

TEST_F(WebCamApiTest, MicrophoneStartPassesItsArgumentsAndRaisesTheEnginesErrors)
{
    managed::Ref<managed::String> name = managed::String::Create("Mic");
    struct Case
    {
        int32_t length, frequency;
        // The expected start of the error text; a string that begins with the terminator means the
        // call must not raise.
        const char* raised;
    };
    // The first two cases sit on either side of the upper limit. The third breaks both rules and
    // so pins down which check comes first.
    const Case cases[] = {
        {3600, 44100, ""},
        {3601, 44100, "System.ArgumentException: Length of recording must be less than one hour (was: 3601 seconds)"},
        {0, 0, "System.ArgumentException: Length of recording must be greater than zero seconds (was: 0 seconds)"},
        {10, 0, "System.ArgumentException: Frequency of recording must be greater than zero (was: 0 Hz)"},
    };
    for (const Case& c : cases)
    {
        const std::string raised = managedtest::CatchManaged([&] { Microphone::Start(name.Get(), true, c.length, c.frequency); });
        if (c.raised[0] == '\0')
        {
            EXPECT_TRUE(raised.empty()) << raised;
        }
        else
        {
            // Compares only as many characters as the expectation has, so text that follows the
            // message does not fail the test.
            EXPECT_EQ(raised.substr(0, std::string(c.raised).size()), c.raised) << raised;
        }
    }
    // All four cases are logged, the raising ones too; the front line belongs to the 3600 second
    // case.
    EXPECT_EQ(Engine().calls.front(), "Start Mic loop 3600 44100");
    EXPECT_EQ(480, Microphone::GetPosition(name.Get()));
}

TEST_F(WebCamApiTest, TheConstructorsPassTheirRequestAndZerosForTheRest)
{
    managed::Ref<managed::String> name = managed::String::Create("Front Camera");
    // New only makes the object; the Construct call after it plays the part of the managed
    // constructor and reaches the engine.
    managed::Ref<WebCamTexture> full = managed::New<WebCamTexture>();
    full->Construct(name.Get(), 1280, 720, 30);
    managed::Ref<WebCamTexture> sized = managed::New<WebCamTexture>();
    sized->ConstructWithSize(name.Get(), 640, 480);
    managed::Ref<WebCamTexture> named = managed::New<WebCamTexture>();
    named->ConstructWithName(name.Get());
    named->PlayCapture();
    named->StopCapture();
    // The whole list is compared, so an extra, missing or reordered engine call fails as well as a
    // wrong number.
    EXPECT_EQ(Engine().calls, (std::vector<std::string>{"Create Front Camera 1280 720 30", "Create Front Camera 640 480 0",
                                                        "Create Front Camera 0 0 0", "Play", "Stop"}));
}

TEST_F(WebCamApiTest, FacesUserIsBitZeroAlone)
{
    // -2 has every bit but bit 0 set and must give false; -1 has all bits set and must give true.
    for (int32_t flags : {0, 1, 2, 3, -2, -1})
    {
        WebCamDevice device;
        device.m_Flags = flags;
        EXPECT_EQ((flags & 1) != 0, device.get_facesUser()) << flags;
    }
    managed::Ref<managed::Array<WebCamDevice>> devices = WebCamTexture::get_devices();
    // ASSERT leaves the test here, before a null array is dereferenced below.
    ASSERT_TRUE(devices);
    ASSERT_EQ(2, devices->GetLength());
    EXPECT_EQ("Front Camera", managedtest::Text((*devices)[0].get_name()));
    EXPECT_TRUE((*devices)[0].get_facesUser());
    EXPECT_FALSE((*devices)[1].get_facesUser());
}

TEST_F(WebCamApiTest, PixelsComeBackTypedAndAWrongLengthGivesNull)
{
    managed::Ref<WebCamTexture> texture = managed::New<WebCamTexture>();
    managed::Ref<managed::Array<Color32>> made = texture->GetPixels32Default();
    ASSERT_TRUE(made);
    EXPECT_EQ(8, made->GetLength());
    EXPECT_EQ(Color32(1, 2, 3, 4), (*made)[0]);
    // 3 differs from the 8 the double wants, so its null has to come through the wrapper as null.
    managed::Ref<managed::Array<Color32>> wrong = managed::Array<Color32>::Create(3);
    EXPECT_FALSE(texture->GetPixels32(wrong.Get()));
    EXPECT_EQ(made.Get(), texture->GetPixels32(made.Get()).Get());
}

TEST_F(WebCamApiTest, TheCaptureClassesAreFullyDescribed)
{
    const managed::Image* image = managed::FindImage(VeltoEngine::kAudioModuleAssembly);
    ASSERT_NE(image, nullptr);
    for (const char* name : {"Microphone", "WebCamDevice", "WebCamTexture", "WebCamKind"})
    {
        const managed::Class* klass = image->FindClass("VeltoEngine", name);
        ASSERT_NE(klass, nullptr) << name;
        // Collects the audit's findings so that a failure prints what is wrong beside the class
        // name.
        core::string problems;
        EXPECT_TRUE(managed::AuditClassLayout(klass, &problems)) << name << ": " << problems.c_str();
    }
}
} // namespace
