/*
 * Shared support for the canvas tests: it registers the classes they need, replaces the canvas
 * services with recorders and builds small canvas hierarchies. CanvasTest installs the recorders
 * in SetUp, after class setup, and each service call then adds a line of text to
 * CanvasSeamJournal, which tests read back. The journal is static and so shared by all tests of
 * the process; installing it empties the entries and records. The Make functions note what they
 * create in two lists, and TearDown destroys scene objects before the assets they may use, then
 * undoes the class setup.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRegistration.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/CanvasServices.h"

// Can be called before each test: the static initialiser runs its registrations once per process,
// and later calls pass straight through it.
inline void EnsureCanvasClassesForTests()
{
    EnsureCameraClassesForTests();
    static const bool registered = []
    {
        // These four are registered only if the type is not known yet, since other test support
        // may have added them already. The three UI classes below rely on the static alone.
        if (FindTypeByName("Shader") == nullptr)
            VELTO_ENSURE_CLASS_FOR_TESTS(Shader, "Core");
        if (FindTypeByName("ScriptMapper") == nullptr)
            VELTO_ENSURE_CLASS_FOR_TESTS(ScriptMapper, "Core");
        if (FindTypeByName("Material") == nullptr)
            VELTO_ENSURE_CLASS_FOR_TESTS(Material, "Core");
        if (FindTypeByName("Mesh") == nullptr)
            VELTO_ENSURE_CLASS_FOR_TESTS(Mesh, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Canvas, "UI");
        VELTO_ENSURE_CLASS_FOR_TESTS(CanvasRenderer, "UI");
        VELTO_ENSURE_CLASS_FOR_TESTS(CanvasGroup, "UI");
        // Comes after the last registration, so the registry is built with all of the types in it.
        InitializeTypeRegistry();
        return true;
    }();
    (void)registered;
}

// What the seams were asked, in order: "build <canvas> <records>",
// "sync <canvas>", "rect <canvas> <place>", "place <canvas>",
// "overlay <canvas>", "emit <canvas> <camera>".
struct CanvasSeamJournal
{
    static std::vector<std::string>& Entries()
    {
        // A function-local static in an inline member gives all test sources the same list.
        static std::vector<std::string> s_Entries;
        return s_Entries;
    }
    // The records handed to the last build.
    static std::vector<CanvasInstruction>& LastRecords()
    {
        static std::vector<CanvasInstruction> s_Records;
        return s_Records;
    }
    // Overwritten by each build and not reset by Install, so these are meaningful once a build has
    // run in the test.
    static inline uint32_t lastVertices = 0;
    static inline uint32_t lastIndices = 0;
    static inline CanvasBatchSettings lastSettings;

    // A canvas without a game object is written as "?", so recording never needs one.
    static std::string Name(Canvas& canvas) { return canvas.GetGameObjectPtr() != nullptr ? canvas.GetGameObject().GetName() : "?"; }

    // The guard gives access to the service table, which is reset to defaults before the recorders
    // go in, so no hook from earlier use remains.
    static void Install(const Seam<CanvasServices>::ScopedOverride& guard)
    {
        Entries().clear();
        LastRecords().clear();
        CanvasServices& seams = *guard;
        seams = CanvasServices();
        seams.buildBatches = [](Canvas& canvas, const CanvasInstruction* records, int32_t count, uint32_t vertices, uint32_t indices,
                                const CanvasBatchSettings& settings)
        {
            Entries().push_back("build " + Name(canvas) + " " + std::to_string(count));
            // The records are copied because the pointer belongs to the caller. The length comes
            // from the canvas's own instruction list, while count goes into the journal text, so
            // the two can be compared.
            LastRecords().assign(records, records + canvas.GetInstructions().instructions.size());
            lastVertices = vertices;
            lastIndices = indices;
            lastSettings = settings;
        };
        seams.syncBatchFence = [](Canvas& canvas) { Entries().push_back("sync " + Name(canvas)); };
        seams.updateRectTransform = [](Canvas& canvas, bool place) { Entries().push_back("rect " + Name(canvas) + (place ? " 1" : " 0")); };
        seams.placeInFrontOfCamera = [](Canvas& canvas) { Entries().push_back("place " + Name(canvas)); };
        seams.drawOverlay = [](Canvas& canvas) { Entries().push_back("overlay " + Name(canvas)); };
        // The counter passed by reference is left unchanged; just the canvas and camera names are
        // recorded.
        seams.emit = [](Canvas& canvas, Camera& camera, uint16_t&, bool)
        { Entries().push_back("emit " + Name(canvas) + " " + camera.GetGameObject().GetName()); };
    }
    // The entries that start with the prefix.
    static std::vector<std::string> With(const std::string& prefix)
    {
        // rfind with position 0 can match at the start alone, so "rect" finds "rect Root 1" but
        // not an entry with that word further on. Journal order is kept.
        std::vector<std::string> out;
        for (const std::string& entry : Entries())
            if (entry.rfind(prefix, 0) == 0)
                out.push_back(entry);
        return out;
    }
};

// Canvases, renderers and groups on game objects made in the test, over the
// camera tests' device, screen and render manager, with recording seams and
// the canvas classes initialised; all of it undone when the test ends.
class CanvasTest : public CameraTest
{
    Seam<CanvasServices>::ScopedOverride m_CanvasServicesSeam;

protected:
    void SetUp() override
    {
        // The base fixture comes first, then the types, then the class setup that needs them. The
        // recorders go in last, which also discards any entries made on the way.
        CameraTest::SetUp();
        EnsureCanvasClassesForTests();
        Canvas::InitializeClass();
        CanvasRenderer::InitializeClass();
        GetMessageHandler().BuildSupportTable();
        CanvasSeamJournal::Install(m_CanvasServicesSeam);
    }
    void TearDown() override
    {
        // Roots are destroyed newest first, and before the assets, so that renderers go before the
        // meshes and materials they refer to.
        for (auto it = m_CanvasObjects.rbegin(); it != m_CanvasObjects.rend(); ++it)
            DestroyObjectChecked(*it);
        m_CanvasObjects.clear();
        for (Object* object : m_Assets)
            DestroyObjectChecked(object);
        m_Assets.clear();
        // Class cleanup runs in the reverse order of setup, once no canvas object is left. The
        // default services return before the base fixture shuts down.
        CanvasRenderer::CleanupClass();
        Canvas::CleanupClass();
        m_CanvasServicesSeam.Install(CanvasServices());
        CameraTest::TearDown();
    }

    // A game object with a RectTransform, under the parent when given.
    GameObject& MakeUIObject(const char* name, GameObject* parent = nullptr, bool active = true)
    {
        GameObject& gameObject = MakeTestGameObject(name, false);
        // The RectTransform is added before GetTransform is used for parenting.
        AddComponentByName(gameObject, "RectTransform", nullptr);
        // A child is not listed for teardown, as its destruction is left to that of its parent;
        // listing it too would destroy it twice.
        if (parent != nullptr)
            gameObject.GetTransform().SetParent(&parent->GetTransform(), kLocalPositionStays);
        else
            m_CanvasObjects.push_back(&gameObject);
        // Activation comes last, when the object already has its transform and parent. With active
        // false it is simply never activated.
        if (active)
            gameObject.Activate();
        return gameObject;
    }
    template <class T> T& Add(GameObject& gameObject, const char* className)
    {
        core::string error;
        // The cast below is unchecked, so className must name the class T. The error text is shown
        // if the component could not be added.
        Component* component = AddComponentByName(gameObject, className, &error);
        EXPECT_NE(component, nullptr) << error.c_str();
        return *static_cast<T*>(component);
    }
    Canvas& MakeCanvas(const char* name, GameObject* parent = nullptr, int32_t mode = Canvas::kScreenSpaceOverlay)
    {
        // The object is active before the canvas is added, so the component joins a live
        // hierarchy.
        GameObject& gameObject = MakeUIObject(name, parent);
        Canvas& canvas = Add<Canvas>(gameObject, "Canvas");
        canvas.SetRenderMode(mode);
        return canvas;
    }
    CanvasRenderer& MakeRenderer(const char* name, GameObject& parent, bool active = true)
    {
        GameObject& gameObject = MakeUIObject(name, &parent, active);
        return Add<CanvasRenderer>(gameObject, "CanvasRenderer");
    }
    CanvasGroup& AddGroup(GameObject& gameObject, float alpha, bool ignoreParents = false)
    {
        CanvasGroup& group = Add<CanvasGroup>(gameObject, "CanvasGroup");
        group.SetIgnoreParentGroups(ignoreParents);
        group.SetAlpha(alpha);
        return group;
    }
    // A mesh with the given number of sub-meshes of 6 indices and 4
    // vertices each.
    Mesh& MakeMesh(const char* name, int subMeshes)
    {
        // Fills in sub-mesh records and no vertex or index data, which is enough for tests that
        // look at counts. MakeMesh("Many", 9), for example, describes 9 * 6 = 54 indices and 9 * 4
        // = 36 vertices.
        Mesh* mesh = CreateObjectFromCode<Mesh>();
        mesh->SetName(name);
        SharedMeshData& data = mesh->GetSharedMeshData();
        data.m_SubMeshes.resize_initialized(static_cast<size_t>(subMeshes));
        for (SubMesh& subMesh : data.m_SubMeshes)
        {
            subMesh.indexCount = 6;
            subMesh.vertexCount = 4;
        }
        m_Assets.push_back(mesh);
        return *mesh;
    }
    // One frame's canvas updates, as "PostLateUpdate/PlayerUpdateCanvases"
    // runs them.
    void UpdateCanvases() { GetCanvasManager()->PlaceCameraCanvasesAndUpdate(); }

    std::vector<GameObject*> m_CanvasObjects;
    // Destroyed by TearDown in the order added; a test that creates its own asset pushes it here
    // to hand over ownership.
    std::vector<Object*> m_Assets;
};
