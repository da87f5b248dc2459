/*
 * Drives the per-type renderer updates with callbacks that write each call into a shared text
 * journal, then compares that journal with the expected order of create, refresh, scan and finish.
 * The fixture owns its own update manager, scene, renderers and game objects, but the change
 * dispatch is global, so every test has to give its systems back at the end. Scans may come from
 * several jobs, so writes are locked and runs of scan entries are sorted before comparing.
 */
#include <algorithm>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Camera/RendererScene/RendererScene.h"
#include "Runtime/Camera/RendererScene/Tests/RendererSceneTestSupport.h"
#include "Runtime/Graphics/RendererUpdates/RendererTypeUpdates.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Guards writes from scan jobs. The tests read the journal without it, once the update call has
// returned.
std::mutex s_JournalMutex;
std::vector<std::string> s_Journal;
// Only the address matters: it gives contexts a non-null box array, so that Scan can tell when the
// manager has set it to null.
AABB s_SceneBounds[4];

void Note(const std::string& entry)
{
    std::lock_guard<std::mutex> lock(s_JournalMutex);
    s_Journal.push_back(entry);
}

// One context per type, tagged with the type for the journal.
struct TaggedContext : RendererTypeUpdateContext
{
    int type = 0;
};
// Static storage keeps a context alive from its create callback through the scans to finish.
TaggedContext s_Contexts[kRendererTypeCount];

// The callbacks are plain function pointers and carry no state, so the type number is compiled in
// as a template argument.
template <int kType> RendererTypeUpdateContext* CreateContext(void*)
{
    Note("create " + std::to_string(kType));
    // Starts from a fresh context, so a null sceneBounds or an old systemBit from an earlier
    // update can't leak into this one.
    s_Contexts[kType] = TaggedContext();
    s_Contexts[kType].type = kType;
    s_Contexts[kType].sceneBounds = s_SceneBounds;
    return &s_Contexts[kType];
}
template <int kType> RendererTypeUpdateContext* RefreshOneContext(void*, BaseRenderer& renderer)
{
    Note("refresh " + std::to_string(kType) + " " + static_cast<RecordingRenderer&>(renderer).name);
    // Reuses the bulk callback, which is why a single refresh leaves both a "refresh" and a
    // "create" entry in the journal.
    return CreateContext<kType>(nullptr);
}
void FinishContext(RendererTypeUpdateContext* context)
{
    Note("finish " + std::to_string(static_cast<TaggedContext*>(context)->type));
}
// One entry per transform: jobs take hierarchies in any order.
void Scan(RendererTypeUpdateContext* context, const TransformAccess* transforms, size_t count, uint64_t changedBits)
{
    const TaggedContext& tagged = *static_cast<TaggedContext*>(context);
    for (size_t i = 0; i < count; ++i)
    {
        std::string entry = "scan " + std::to_string(tagged.type) + " " +
                            transforms[i].hierarchy->mainThreadOnlyTransformPointers[transforms[i].index]->GetName();
        // The suffixes appear only when something is unusual, so an expected plain "scan 1 moved"
        // also proves that the own bit was passed and scene bounds were present.
        if ((changedBits & context->systemBit) == 0)
            entry += " without own bit";
        if (context->sceneBounds == nullptr)
            entry += " outside scene";
        Note(entry);
    }
}

// The journal with each run of scan entries sorted.
std::vector<std::string> Journal()
{
    std::vector<std::string> journal = s_Journal;
    for (size_t i = 0; i < journal.size();)
    {
        // Finds the run of scan entries starting at i. In "create 1", "scan 1 still", "scan 1
        // moved", "finish 1" the run is entries 1 and 2, which swap places. Neighbouring runs of
        // different types count as one run, so their relative order isn't checked.
        size_t end = i;
        while (end < journal.size() && journal[end].rfind("scan ", 0) == 0)
            ++end;
        std::sort(journal.begin() + static_cast<std::ptrdiff_t>(i), journal.begin() + static_cast<std::ptrdiff_t>(end));
        // An empty run still moves on by one entry, otherwise the loop would stay on a create or
        // finish forever.
        i = end > i ? end : i + 1;
    }
    return journal;
}

class RendererTypeUpdatesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModelForTests();
        s_Journal.clear();
    }
    void TearDown() override
    {
        // Covers all types, whichever the test registered, because their systems would otherwise
        // stay in the global dispatch after m_Updates is gone.
        for (uint32_t type = 0; type < kRendererTypeCount; ++type)
            m_Updates.UnregisterRendererType(type);
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectChecked(gameObject);
    }
    void RegisterMeshAndLine()
    {
        // The template arguments 1 and 6 are the type numbers seen in the journal. With a change
        // mask of 0, each type reacts to its own system's bit only.
        m_Updates.RegisterRendererType(kRendererMesh, 0, &Scan, &CreateContext<1>, &RefreshOneContext<1>, &FinishContext);
        m_Updates.RegisterRendererType(kRendererLine, 0, &Scan, &CreateContext<6>, &RefreshOneContext<6>, &FinishContext);
    }
    // The renderer is neither enabled nor added to the updates; tests do that themselves. The
    // returned reference stays valid while the vector grows, since the vector holds pointers.
    RecordingRenderer& Make(const std::string& name, uint32_t type)
    {
        m_Renderers.push_back(std::make_unique<RecordingRenderer>(name, m_Scene, m_SceneJournal, type));
        GameObject& gameObject = MakeTestGameObject(name.c_str());
        m_GameObjects.push_back(&gameObject);
        m_Renderers.back()->gameObject = &gameObject;
        m_Renderers.back()->transform = &gameObject.GetTransform();
        return *m_Renderers.back();
    }

    RendererTypeUpdates m_Updates;
    // Declared before m_Renderers, so the renderers built with this scene and journal are
    // destroyed first.
    RendererScene m_Scene;
    std::vector<std::string> m_SceneJournal;
    std::vector<std::unique_ptr<RecordingRenderer>> m_Renderers;
    std::vector<GameObject*> m_GameObjects;
};

TEST_F(RendererTypeUpdatesTest, TypesRegisterSystemsNamedAfterThemInTheRendererKindMask)
{
    m_Updates.RegisterRendererType(kRendererMesh, 0, &Scan, &CreateContext<1>, nullptr, &FinishContext);
    const TransformChangeSystemHandle mesh = m_Updates.GetSystem(kRendererMesh);
    ASSERT_NE(mesh, kInvalidTransformChangeSystem);
    EXPECT_STREQ(GetTransformChangeDispatch().GetSystemName(mesh), "MeshRenderer");
    EXPECT_NE(m_Updates.GetRendererKindMask() & (uint64_t{1} << mesh), 0u);

    // Bit 63 stands in for another system the type wants to follow; the mask must keep it next to
    // the type's own bit.
    m_Updates.RegisterRendererType(kRendererLine, uint64_t{1} << 63, &Scan, &CreateContext<6>, nullptr, &FinishContext);
    const TransformChangeSystemHandle line = m_Updates.GetSystem(kRendererLine);
    EXPECT_STREQ(GetTransformChangeDispatch().GetSystemName(line), "LineRenderer");
    const uint64_t both = (uint64_t{1} << mesh) | (uint64_t{1} << line);
    // Compares just these two bits, as the dispatch is shared and may hold other systems.
    EXPECT_EQ(m_Updates.GetRendererKindMask() & both, both);
    EXPECT_EQ(m_Updates.GetChangeMask(kRendererLine), (uint64_t{1} << 63) | (uint64_t{1} << line));
    EXPECT_STREQ(GetRendererTypeName(kRendererQuadTreeBatchedNode), "QuadTreeBatchedNodeRenderer");
    EXPECT_STREQ(GetRendererTypeName(99), "Unknown");
}

TEST_F(RendererTypeUpdatesTest, UpdateAllRefreshesTheMovedRenderersTypeByType)
{
    RegisterMeshAndLine();
    RecordingRenderer& still = Make("still", kRendererMesh);
    RecordingRenderer& moved = Make("moved", kRendererMesh);
    RecordingRenderer& line = Make("line", kRendererLine);
    for (RecordingRenderer* renderer : {&still, &moved, &line})
        m_Updates.AddRenderer(*renderer);

    // Nothing has moved yet: adding the renderers marked them dirty, so all three are scanned.
    m_Updates.UpdateAll(nullptr);
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"create 1", "create 6", "scan 1 moved", "scan 1 still", "scan 6 line", "finish 1", "finish 6"}));
    EXPECT_TRUE(m_Updates.IsRendererUpToDate(still));

    s_Journal.clear();
    moved.transform->SetPosition(Vector3f(1, 2, 3));
    EXPECT_FALSE(m_Updates.IsRendererUpToDate(moved));
    EXPECT_TRUE(m_Updates.IsRendererUpToDate(still));
    m_Updates.UpdateAll(nullptr);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"create 1", "create 6", "scan 1 moved", "finish 1", "finish 6"}));

    s_Journal.clear();
    // Dirty without any movement, and only the line type is updated, so no mesh entries may
    // appear.
    m_Updates.MarkRendererDirty(line);
    m_Updates.UpdateType(nullptr, kRendererLine);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"create 6", "scan 6 line", "finish 6"}));

    s_Journal.clear();
    // Once removed, the renderer's movement is no longer scanned, though both types still create
    // and finish their contexts.
    m_Updates.RemoveRenderer(still);
    still.transform->SetPosition(Vector3f(4, 5, 6));
    m_Updates.UpdateAll(nullptr);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"create 1", "create 6", "finish 1", "finish 6"}));
}

TEST_F(RendererTypeUpdatesTest, UpdateRendererRefreshesOnlyAnOutOfDateRenderer)
{
    RegisterMeshAndLine();
    RecordingRenderer& inScene = Make("inScene", kRendererMesh);
    RecordingRenderer& outside = Make("outside", kRendererMesh);
    // Only this renderer is enabled. The other is added to the updates but has no scene handle, so
    // its scan must see null scene bounds.
    inScene.Enable();
    m_Updates.AddRenderer(inScene);
    m_Updates.AddRenderer(outside);

    m_Updates.UpdateRenderer(inScene, nullptr);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"refresh 1 inScene", "create 1", "scan 1 inScene", "finish 1"}));
    s_Journal.clear();
    m_Updates.UpdateRenderer(inScene, nullptr);
    EXPECT_TRUE(s_Journal.empty());

    // In the expected scan entry the first "outside" is the renderer's name and "outside scene" is
    // the suffix.
    m_Updates.UpdateRenderer(outside, nullptr);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"refresh 1 outside", "create 1", "scan 1 outside outside scene", "finish 1"}));
}

TEST_F(RendererTypeUpdatesTest, ARendererOfAnUnregisteredTypeIsNeverRefreshed)
{
    RegisterMeshAndLine();
    RecordingRenderer& sprite = Make("sprite", kRendererSprite);
    // The sprite type has no entry in use, so adding, marking and refreshing all do nothing, and
    // the renderer never counts as up to date.
    m_Updates.AddRenderer(sprite);
    m_Updates.MarkRendererDirty(sprite);
    EXPECT_FALSE(m_Updates.IsRendererUpToDate(sprite));
    m_Updates.UpdateRenderer(sprite, nullptr);
    m_Updates.UpdateAll(nullptr);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"create 1", "create 6", "finish 1", "finish 6"}));
    EXPECT_FALSE(m_Updates.IsRendererUpToDate(sprite));
}

void CountPreUpdate(void* frameContext, uint32_t value)
{
    Note("pre " + std::to_string(*static_cast<int*>(frameContext)) + " " + std::to_string(value));
}

TEST_F(RendererTypeUpdatesTest, PreUpdateCallbacksGetTheFrameContextAndTheValue)
{
    // Neither type is registered here; setting the callback is enough. Both calls write the same
    // text, so the two equal entries count the calls.
    m_Updates.SetPreUpdateCallback(kRendererSprite, &CountPreUpdate);
    m_Updates.SetPreUpdateCallback(kRendererLine, &CountPreUpdate);
    m_Updates.SetContextValue(9);
    int frame = 4;
    m_Updates.RunPreUpdateCallbacks(&frame);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"pre 4 9", "pre 4 9"}));
}
} // namespace
