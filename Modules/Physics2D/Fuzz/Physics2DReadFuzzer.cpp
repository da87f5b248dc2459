// Fuzz target of the stored 2D physics reads: the settings asset and the box
// collider, each read from every input by the type-converting reader (when
// the input's tree is read) and by the binary reader. The settings then run
// their consistency check, the copy into the solver settings and every layer
// lookup; the box runs its check, and a box on a game object of the default
// 2D physics scene takes the read geometry and builds its shapes.
//
// Input: an object stored with its tree (TreeAndBytesInput.h's form).
// VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus there and exits.

#include <cstdint>
#include <cstdlib>

#include "Modules/Physics2D/BoxCollider2D.h"
#include "Modules/Physics2D/Physics2DModule.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/PhysicsScene2D.h"
#include "Runtime/BaseClasses/Fuzz/ObjectFuzzSupport.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/Logging/LogHooks.h"

namespace
{
Physics2DSettings* s_Settings = nullptr;

void WritePhysics2DReadSeeds(const char* folder)
{
    Physics2DSettings* settings = CreateObjectFromCode<Physics2DSettings>();
    settings->Reset();
    WriteObjectTreeAndBytesSeeds(folder, "settings-default", *settings);
    settings->GetJobOptions().useMultithreading = true;
    settings->GetLayerCollisionMatrix().resize_initialized(3, 0x5u);
    WriteObjectTreeAndBytesSeeds(folder, "settings-short-matrix", *settings);
    Object::DeleteInstance(settings);

    BoxCollider2D* box = CreateObjectFromCode<BoxCollider2D>();
    box->Reset();
    WriteObjectTreeAndBytesSeeds(folder, "box-default", *box);
    box->SetEdgeRadius(0.5f);
    box->SetAutoTiling(true);
    WriteObjectTreeAndBytesSeeds(folder, "box-rounded-tiled", *box);
    Object::DeleteInstance(box);
}

void UseLoadedSettings(Physics2DSettings& settings)
{
    settings.CheckConsistency();
    settings.ApplySolverSettings();
    bool any = false;
    for (int a = -1; a <= Physics2DSettings::kLayerCount; ++a)
        for (int b = -1; b <= Physics2DSettings::kLayerCount; ++b)
            any ^= settings.GetIgnoreLayerCollision(a, b);
    (void)any;
    // The slot goes back to the settings every input shares.
    SetManagerInSlot(kPhysics2DSettingsSlot, s_Settings);
}

void UseLoadedBox(BoxCollider2D& read)
{
    read.CheckConsistency();
    GameObject& gameObject = MakeTestGameObject("Fuzzed");
    BoxCollider2D& box = AddTestComponent<BoxCollider2D>(gameObject);
    box.SetEdgeRadius(read.GetEdgeRadius());
    box.SetIsTrigger(read.GetIsTrigger());
    box.SetOffset(read.GetOffset());
    box.SetSize(read.GetSize());
    box.CheckConsistency();
    box.RecreateShapes(nullptr);
    DestroyObjectImmediate(&gameObject);
    PhysicsManager2D* manager = GetPhysicsManager2D();
    if (!manager->GetScene(manager->GetDefaultScene())->IsEmpty())
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartObjectFuzzTypes({&RegisterClass_Physics2DSettings, &RegisterClass_Collider2D, &RegisterClass_BoxCollider2D});
    GetMessageHandler().Initialize();
    Collider2D::InitializeClass();
    BoxCollider2D::InitializeClass();
    GetMessageHandler().BuildSupportTable();
    InitializeObjectSerialization();
    WriteFuzzSeedsAndExitWhenAsked(&WritePhysics2DReadSeeds);
    InitializeManagerContext();
    s_Settings = CreateObjectFromCode<Physics2DSettings>();
    s_Settings->Reset();
    Physics2DSettings::InitializeClass();
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadObjectTreeAndBytesInput<Physics2DSettings>(data, size, &UseLoadedSettings);
    ReadObjectTreeAndBytesInput<BoxCollider2D>(data, size, &UseLoadedBox);
    return 0;
}
