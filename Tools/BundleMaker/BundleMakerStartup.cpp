#include "Tools/BundleMaker/BundleMakerStartup.h"

#include "Modules/IMGUI/Public/IMGUIModule.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Misc/Startup/ModuleComposition.h"
#include "Runtime/Misc/Startup/RegisterClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Mono/ScriptMethodNameCache.h"
#include "Runtime/Serialize/Persistent/AwakeQueue.h"
#include "Runtime/Shaders/ShaderNameRegistries.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Utilities/InitCleanup.h"

void RegisterBundleMakerClasses()
{
    RegisterAllClasses();
    // The classes of the modules the player composes, as the player has them.
    RegisterComposedModuleClasses();
}

void InitializeBundleMaker(void (*extraClasses)())
{
    static const bool initialized = [extraClasses]
    {
        RegisterBundleMakerClasses();
        if (extraClasses != nullptr)
            extraClasses();
        InitializeTypeRegistry();
        GetMessageHandler().Initialize();
        InitializeManagerContext();
        InitializeObjectSerialization();
        RegisterAwakeQueueIndices();
        // Shader assets name their tags and keywords through the registries.
        InitShaderNameRegistries();
        // Fonts read their faces through FreeType.
        TextRendering::Font::InitializeClass();
        if (!AreShaderPropertyNamesInitialized())
        {
            InitializeShaderPropertyNames();
            InitializeWellKnownConstantBufferNames();
        }
        return true;
    }();
    (void)initialized;
}

bool StartBundleMakerScripting(std::string& reason)
{
    static bool s_Started = false;
    if (s_Started)
        return true;
    RunInitializeCallbacks();
    // As in the player, every internal call is there when the scripts'
    // constructors run: a behaviour that asks the engine while it is made
    // (the screen's size, say) is made as the player makes it.
    GetScriptManagerStartServices().registerNativeCalls = &RegisterPlayerNativeCalls;
    if (!StartScriptingRuntime("", "", 0, nullptr))
    {
        reason = "the managed runtime did not start (an assembly of this program could not be loaded)";
        return false;
    }
    CreateScriptMethodNameCache();
    MonoBehaviour::InitializeClass();
    GetMessageHandler().BuildSupportTable();
    s_Started = true;
    return true;
}

bool StartBundleMakerScriptManager(std::string& reason)
{
    // Each making makes its own script manager: each is awakened once.
    static InstanceID s_Awakened = kInstanceIDNone;
    MonoManager* manager = GetMonoManager();
    if (manager == nullptr)
    {
        reason = "managed objects need the script manager, which this build does not have";
        return false;
    }
    if (manager->GetInstanceID() == s_Awakened)
        return true;
    if (GetIMGUIInterface() == nullptr)
        InitializeIMGUIModule();
    if (!StartBundleMakerScripting(reason))
        return false;
    manager->AwakeAfterLoad(kAwakeCreatedFromCode);
    s_Awakened = manager->GetInstanceID();
    return true;
}
