/*
 * Checks that the page marker service's SetBool reaches a real Animator, and what it does when the
 * marker or its Animator is missing. The fixture starts the scripting environment once, and
 * MakeMarker builds a native object and returns its managed wrapper. The tests write through that
 * wrapper and read back with Current on the native side, so a value has to cross the whole path to
 * pass.
 */
#include <gtest/gtest.h>

#include "App/Screens/HelpScreens.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/String.h"
#include "Runtime/Animation/Component/AnimatorOperations.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Director/Tests/ControllerPlayableTestSupport.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/Tests/ScriptingStartTestSupport.h"
#include "ScriptingApi/Animation/Animation.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/SharedInternals/SharedInternalsModule.h"

// A help page's marker shows whether the page is current through the bool
// parameter of its native Animator, set through the animation module's
// managed class and the engine's internal calls.
namespace
{
namespace ve = VeltoEngine;
using managed::Ref;

// Limits the class search to the core and animation assemblies, which EnsureEnvironment has loaded
// before it hands this function to the scripting start.
ScriptingClass FindClass(const char* assemblyFileName, const char* nameSpace, const char* name)
{
    return FindClassInTestAssemblies(assemblyFileName, nameSpace, name, {ve::kCoreModuleAssembly, ve::kAnimationModuleAssembly});
}

void EnsureEnvironment()
{
    // A static local is initialised once per process, so later tests skip the whole setup. The
    // runtime comes up before the assemblies are loaded into it, and the lookup by FindClass
    // follows them.
    static const bool ready = []
    {
        managed::InitializeRuntime();
        managed::LoadAssembly(ve::kSharedInternalsModuleRegistration);
        managed::LoadAssembly(ve::kCoreModuleRegistration);
        managed::LoadAssembly(ve::kAnimationModuleRegistration);
        EnsureAnimationClassesForTests();
        StartScriptingForTests(&FindClass);
        RegisterEngineNativeCalls();
        // Another test in the same process may have made the manager already, so it is created
        // only when absent.
        if (GetDirectorManagerPtr() == nullptr)
            CreateDirectorManager();
        return true;
    }();
    (void)ready;
}

class PageMarkerAnimatorTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureEnvironment(); }
    void TearDown() override
    {
        // Takes up log messages written while the objects are destroyed. The marker goes before
        // the controller its Animator refers to, with the director's commands flushed in between.
        LogCapture quiet;
        DestroyObjectChecked(m_Marker);
        GetDirectorManagerPtr()->FlushCommands();
        if (m_Controller)
            Object::DeleteInstance(m_Controller);
    }

    // The marker, with an active Animator whose controller has the marker's
    // bool parameter when `withAnimator`.
    Ref<ve::GameObject> MakeMarker(bool withAnimator)
    {
        // Made inactive, so that the Animator and its controller are in place before Activate is
        // called.
        m_Marker = &MakeTestGameObject("Marker", false);
        if (withAnimator)
        {
            m_Controller = CreateObjectFromCode<AnimatorController>();
            controllertest::FillParameterController(*m_Controller, {{Screens::HelpScreenTexts::kMarkerParameter, gestalo::kBoolValue}});
            m_Animator = CreateObjectFromCode<Animator>();
            m_Animator->SetControllerReference(PPtr<RuntimeAnimatorController>(m_Controller));
            m_Marker->AddComponentInternal(m_Animator);
        }
        m_Marker->Activate();
        return managed::Cast<ve::GameObject>(GetOrCreateScriptingWrapper(m_Marker).Get());
    }
    bool Current()
    {
        bool value = false;
        // The result code is checked as well as the value: a failed lookup would leave value at
        // false and could pass for a cleared flag. Needs a marker made with an Animator.
        EXPECT_EQ(AnimatorOperations::GetBoolID(*m_Animator, AnimatorOperations::StringToHash(Screens::HelpScreenTexts::kMarkerParameter), value),
                  uint32_t(kParameterDone));
        return value;
    }

    GameObject* m_Marker = nullptr;
    AnimatorController* m_Controller = nullptr;
    Animator* m_Animator = nullptr;
};

TEST_F(PageMarkerAnimatorTest, TheMarkersAnimatorTakesTheCurrentFlag)
{
    Ref<ve::GameObject> marker = MakeMarker(true);
    // Without a controller playable there would be no parameter to read, so the test stops here.
    ASSERT_NE(m_Animator->GetControllerPlayable(), nullptr);
    Ref<managed::String> parameter = managed::String::Create(Screens::HelpScreenTexts::kMarkerParameter);
    ASSERT_FALSE(Current());
    // The flag starts out false, so the three values check setting, clearing and setting again; a
    // call that did nothing would fail on the first.
    for (bool value : {true, false, true})
    {
        Screens::GetPageMarkerAnimatorServices().SetBool(marker.Get(), parameter.Get(), value);
        EXPECT_EQ(Current(), value);
    }
}

TEST_F(PageMarkerAnimatorTest, AMissingMarkerIsTheNullErrorAndOneWithoutAnAnimatorIsLeftAlone)
{
    Ref<ve::GameObject> marker = MakeMarker(false);
    Ref<managed::String> parameter = managed::String::Create(Screens::HelpScreenTexts::kMarkerParameter);
    // The same call is made with a marker that has no Animator, which must not raise, and with
    // null, which must.
    for (ve::GameObject* target : {marker.Get(), static_cast<ve::GameObject*>(nullptr)})
    {
        bool raised = false;
        try
        {
            Screens::GetPageMarkerAnimatorServices().SetBool(target, parameter.Get(), true);
        }
        catch (const managed::ManagedException&)
        {
            raised = true;
        }
        EXPECT_EQ(raised, target == nullptr) << (target ? "no animator" : "no marker");
    }
}
} // namespace
