#include <gtest/gtest.h>

#include "App/Frames/FrameEditorB.h"
#include "App/Frames/FrameEditorLink.h"
#include "App/Frames/FrameSnapshot.h"
#include "App/Manipulation/Controllers/ManipulationServices.h"
#include "App/Manipulation/Controllers/Tests/PartDragTestSupport.h"
#include "Host/ManagedRuntime/New.h"

namespace partdragtest
{
namespace
{
using managed::Ref;

// The controllers' frame link, as built: the FrameEditorLink on the
// controller's own object, which marks the second editor's current frame.
class FrameLinkServiceTest : public PartDragTest
{
protected:
    void SetUp() override
    {
        PartDragTest::SetUp();
        m_Services.frameEditorLinkSeam.Install(nullptr);
        SetSceneName("PoseScene");
        GameObject& editorObject = MakeGameObject("Editor");
        m_Editor = AddScriptOf<Frames::FrameEditorB>(editorObject);
        for (int i = 0; i < 3; ++i)
            m_Editor->frames->Add(managed::New<Frames::FrameSnapshot>());
        m_Editor->frameCount = 2;
        m_Editor->currentFrame = 2;
        m_Controller = &MakeGameObject("Controller");
        m_Link = AddScriptOf<Frames::FrameEditorLink>(*m_Controller);
        m_Link->editorHost = GameObjectShell(editorObject);
        m_Component = AddScriptOf<DragIndicator>(*m_Controller);
    }

    Ref<Frames::FrameEditorB> m_Editor;
    GameObject* m_Controller = nullptr;
    Ref<Frames::FrameEditorLink> m_Link;
    Ref<DragIndicator> m_Component;
};

TEST_F(FrameLinkServiceTest, TheControllersLinkMarksAndUnmarksTheCurrentFrame)
{
    Manipulation::GetFrameEditorLink().NotifyPartEdited(m_Component.Get());
    EXPECT_TRUE(m_Editor->frames->GetItem(2)->edited);
    EXPECT_EQ(m_Link->editedHistory->GetCount(), 1);
    Manipulation::GetFrameEditorLink().NotifyPartEditing(m_Component.Get());
    EXPECT_FALSE(m_Editor->frames->GetItem(2)->edited);
    EXPECT_EQ(m_Link->editedHistory->GetCount(), 0);
}

TEST_F(FrameLinkServiceTest, AControllerWithoutALinkRaisesTheNullReferenceError)
{
    GameObject& bare = MakeGameObject("Bare Controller");
    Ref<DragIndicator> component = AddScriptOf<DragIndicator>(bare);
    EXPECT_EQ(RaisedClass([&] { Manipulation::GetFrameEditorLink().NotifyPartEdited(component.Get()); }), "System.NullReferenceException");
    EXPECT_EQ(RaisedClass([&] { Manipulation::GetFrameEditorLink().NotifyPartEdited(nullptr); }), "System.NullReferenceException");
    EXPECT_FALSE(m_Editor->frames->GetItem(2)->edited);
}
} // namespace
} // namespace partdragtest
