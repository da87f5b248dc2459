/*
 * Starts the managed runtime and as much of the engine as the scripting API tests need, then gives
 * each test a playing world to build in. The start is done once per process and stays up; SetUp
 * asks for it before every test and adds what belongs to that test alone. Objects made through the
 * fixture are noted by instance ID, and TearDown destroys them before it deletes the call manager
 * and stops play. A derived fixture therefore calls the base SetUp first, and cleans up objects
 * that need this world before calling the base TearDown.
 */
#include "Runtime/2D/Common/Tests/SpriteClassesForTests.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"

#include <cstring>

#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Runtime/2D/Common/SpritesRegistration.h"
#include "Runtime/2D/Renderer/SpriteRenderer.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Graphics/LineRenderer/Component/LineRenderer.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Graphics/Texture/Cubemap.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/ResourceManager/ResourceManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Mono/ScriptComponent/Tests/ScriptComponentMakeTestSupport.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/ParticleSystem/Component/ParticleSystem.h"
#include "Runtime/ParticleSystem/Renderer/ParticleSystemRenderer.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/Tests/ScriptingStartTestSupport.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/GpuPrograms/ShaderVariantCollection.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/Core/Tests/ApiTestClasses.h"
#include "ScriptingApi/SharedInternals/SharedInternalsModule.h"

namespace apitest
{
namespace
{
// The core record asks for "VeltoEngine.dll", the engine's assemblies merged:
// here the core module stands for it.
ScriptingClass FindApiClass(const char* assemblyFileName, const char* nameSpace, const char* name)
{
    return FindClassInTestAssemblies(assemblyFileName, nameSpace, name, {VeltoEngine::kCoreModuleAssembly});
}
} // namespace

void EnsureScriptingApiTestEnvironment()
{
    // The lambda runs when the function is first entered; later calls find the static already
    // initialised and return at once. Nothing here is undone between tests.
    static const bool ready = []
    {
        // The runtime comes up before any assembly is loaded, and the engine modules are loaded
        // ahead of the test assemblies, whose script classes derive from engine classes.
        managed::InitializeRuntime();
        managed::LoadAssembly(VeltoEngine::kSharedInternalsModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kCoreModuleRegistration);
        managed::LoadAssembly({kTestsModuleAssembly, &RegisterTestsModule});
        managed::LoadAssembly({kApiTestAssembly, &RegisterApiTestAssembly});
        // Native classes are registered from here on, all before InitializeTypeRegistry. A test
        // that needs a further engine class adds it to this block. General classes stand ahead of
        // the special ones, such as Renderer before MeshRenderer and Texture before Texture2D.
        EnsureObjectModelClassesRegisteredForTests();
        RegisterGameObjectTestClasses();
        VELTO_ENSURE_CLASS_FOR_TESTS(TextAsset, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(MonoScript, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(MonoBehaviour, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(InputManager, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(ResourceManager, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Mesh, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(MeshFilter, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Renderer, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(MeshRenderer, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(LineRenderer, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Camera, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Texture, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Texture2D, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Cubemap, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(RenderTexture, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Shader, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(ComputeShader, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(ScriptMapper, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Material, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(ShaderVariantCollection, "Core");
        // The sprite classes go in ahead of SpriteRenderer.
        EnsureSpriteModuleClassesForTests();
        VELTO_ENSURE_CLASS_FOR_TESTS(SpriteRenderer, "Core");
        // The particle classes are registered under their own module name, not under "Core".
        VELTO_ENSURE_CLASS_FOR_TESTS(ParticleSystem, "ParticleSystem");
        VELTO_ENSURE_CLASS_FOR_TESTS(ParticleSystemRenderer, "ParticleSystem");
        // Closes the registration block; the message handler and scripting are started on top of
        // the finished registry.
        InitializeTypeRegistry();
        GetMessageHandler().Initialize();
        // Scripting resolves its managed classes through FindApiClass, so the assemblies above
        // must already be loaded.
        StartScriptingForTests(&FindApiClass);
        // The per-class set-up runs once types and scripting are both ready.
        MonoBehaviour::InitializeClass();
        Camera::InitializeClass();
        Renderer::InitializeClass();
        MeshRenderer::InitializeClass();
        LineRenderer::InitializeClass();
        SpriteRenderer::InitializeClass();
        ParticleSystem::InitializeClass();
        ParticleSystemRenderer::InitializeClass();
        RegisterEngineNativeCalls();
        // The value only gives the static something to hold; what counts is the work done above.
        return true;
    }();
    (void)ready;
}

void ScriptingApiTest::SetUp()
{
    EnsureScriptingApiTestEnvironment();
    // Set for every test, because TearDown turns it off again.
    SetIsWorldPlaying(true);
    // Owned by the fixture and deleted in TearDown.
    m_Calls = CreateObjectFromCode<DelayedCallManager>();
}

void ScriptingApiTest::TearDown()
{
    // Lookup by ID lets a test destroy its own objects early: their IDs then give null and are
    // passed over.
    for (InstanceID id : m_Made)
        if (Object* object = InstanceIDToObjectIfLoaded(id))
            DestroyObjectImmediate(object);
    m_Made.clear();
    // Deleted after the made objects, so the manager is still there while they are destroyed.
    Object::DeleteInstance(m_Calls);
    SetIsWorldPlaying(false);
}

// The returned object stays valid until TearDown, unless the test destroys it or its parent
// earlier.
GameObject& ScriptingApiTest::MakeGameObject(const char* name, GameObject* parent)
{
    GameObject* gameObject = CreateObjectFromCode<GameObject>();
    gameObject->SetName(name);
    // Comes before the parenting below, which needs a Transform on both objects.
    gameObject->AddComponentInternal(CreateObjectFromCode<Transform>());
    if (parent != nullptr)
        gameObject->GetTransform().SetParent(&parent->GetTransform(), kLocalPositionStays);
    // Activated only when name, Transform and parent are in place. Components that a test adds
    // later join an object that is already active.
    gameObject->Activate();
    // Only roots are noted, since a child is destroyed together with its parent.
    if (parent == nullptr)
        m_Made.push_back(gameObject->GetInstanceID());
    return *gameObject;
}

MonoBehaviour& ScriptingApiTest::AddScript(GameObject& gameObject, const managed::Class* klass)
{
    return AddScriptComponentForTests(gameObject, klass);
}

// Asking again for the same native object gives the same wrapper, so tests may compare shells by
// address.
managed::Ref<VeltoEngine::Object> ScriptingApiTest::ShellOf(Object* native)
{
    return managed::As<VeltoEngine::Object>(GetOrCreateScriptingWrapper(native).Get());
}
} // namespace apitest
