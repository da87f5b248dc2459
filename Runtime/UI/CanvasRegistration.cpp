/*
 * Connects canvases and their renderers to hierarchy messages and to transform changes. The class
 * hooks register message callbacks and change systems and keep the handles in one shared
 * CanvasChangeSystems, which other canvas code reads to poll or to declare interest. The callbacks
 * themselves rebuild little: they renew links to the canvas above and set regather flags or dirty
 * bits, leaving the heavier work to a later canvas update. The Canvas hooks also create and
 * destroy the canvas manager, in which the dirty renderers are queued.
 */
#include "Runtime/UI/CanvasRegistration.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"

// The hierarchy message has a native handler for both classes, the group message one for
// CanvasRenderer.
MessageIdentifier kOnCanvasHierarchyChanged("OnCanvasHierarchyChanged", MessageIdentifier::kSendToScripts);
MessageIdentifier kOnCanvasGroupChanged("OnCanvasGroupChanged", MessageIdentifier::kSendToScripts);

namespace
{
CanvasChangeSystems s_CanvasChangeSystems;

GameObject* RegistrationGameObjectAt(const TransformAccess& access)
{
    // The transform may be null, and so may its game object; callers skip both cases.
    Transform* transform = access.hierarchy->mainThreadOnlyTransformPointers[access.index];
    return transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
}

void RegistrationCanvasHierarchyChanged(void*, Object& receiver, int32_t, MessageData&)
{
    Canvas& canvas = static_cast<Canvas&>(receiver);
    // The flag is set before the activity check, so an inactive canvas still remembers that its
    // instructions are out of date. Links and matrix are renewed only while it is active and
    // enabled.
    canvas.GetInstructions().flags |= kCanvasRegather;
    if (!canvas.IsActiveAndEnabled())
        return;
    canvas.FindParentCanvas();
    canvas.RefreshCachedMatrix();
    canvas.MarkDirty();
}

void RegistrationCanvasesReparented(const TransformAccess* transforms, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        GameObject* gameObject = RegistrationGameObjectAt(transforms[i]);
        if (gameObject == nullptr)
            continue;
        for (size_t c = 0; c < gameObject->GetComponentCount(); ++c)
        {
            Component& component = gameObject->GetComponentAtIndex(c);
            // Tests for derivation and not for the exact type, which also makes the cast below
            // valid for a subclass of Canvas.
            if (component.GetType()->IsDerivedFrom(TypeOf<Canvas>()))
                static_cast<Canvas&>(component).FindParentCanvas();
        }
    }
}

void RegistrationRenderersReparented(const TransformAccess* transforms, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        GameObject* gameObject = RegistrationGameObjectAt(transforms[i]);
        CanvasRenderer* renderer = gameObject != nullptr ? gameObject->QueryComponent<CanvasRenderer>() : nullptr;
        // RefindCanvas returns true only when the renderer has neither a canvas nor an instruction
        // list. In the other cases it has already flagged a list for regathering, so the dirty
        // bits are needed only here, where no list could carry the change.
        if (renderer != nullptr && renderer->RefindCanvas())
            renderer->SetDirty(kRendererDirtyMoved);
    }
}

void RegistrationRendererGroupChanged(void*, Object& receiver, int32_t, MessageData&)
{
    // A group change alters the alpha a renderer inherits, and the batches hold the result, so
    // both bits are set.
    static_cast<CanvasRenderer&>(receiver).SetDirty(kRendererDirtyBatches | kRendererDirtyInheritedAlpha);
}

void RegistrationRendererHierarchyChanged(void*, Object& receiver, int32_t, MessageData&)
{
    CanvasRenderer& renderer = static_cast<CanvasRenderer&>(receiver);
    // The ancestors must be marked first, because the walk starts from the current canvas and
    // SetCanvas(nullptr) drops that link. The walk begins at the canvas's parent; the canvas
    // itself is flagged by its own handler for this message.
    renderer.MarkCanvasAncestorsRegather();
    renderer.SetCanvas(nullptr);
}
} // namespace

CanvasChangeSystems& GetCanvasChangeSystems()
{
    return s_CanvasChangeSystems;
}

void RegisterCanvasPropertyNames()
{
    // In a static: registered before start-up, the names get their ids here.
    static const FastPropertyName kNames[] = {FastPropertyName("_MainTex"),          FastPropertyName("_AlphaTex"),
                                              FastPropertyName("_MainTex_TexelSize"), FastPropertyName("_TextureSampleAdd"),
                                              FastPropertyName("_UseClipRect"),       FastPropertyName("_ClipRect")};
    (void)kNames;
}

void Canvas::InitializeClass()
{
    GetMessageHandler().RegisterMessageCallback(TypeOf<Canvas>(), kOnCanvasHierarchyChanged, &RegistrationCanvasHierarchyChanged);
    CreateCanvasManager();
    RegisterCanvasPropertyNames();
    CanvasChangeSystems& systems = s_CanvasChangeSystems;
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    // Each handle is checked for -1, so running this hook again does not register a system twice.
    // CleanupClass leaves these three handles as they are.
    if (systems.transformGlobalTRS == -1)
        systems.transformGlobalTRS = dispatch.RegisterSystem("gTransformGlobalTRSChangeSystem", kTransformChangeTRS);
    if (systems.siblingHierarchy == -1)
        systems.siblingHierarchy = dispatch.RegisterSystem("gSiblingHierarchyChangeSystem", kTransformChangeSiblingOrder);
    // This system calls back with the transforms concerned, while the two above only leave marks
    // that have to be polled.
    if (systems.parentHierarchy == -1)
        systems.parentHierarchy = GetTransformHierarchyChangeDispatch().RegisterSystem("gParentHierarchyChangeSystem", kHierarchyChangeParent,
                                                                                       &RegistrationCanvasesReparented);
}

void Canvas::CleanupClass()
{
    // From here on GetCanvasManager returns null, which is why renderers test it before they queue
    // or unqueue themselves.
    DestroyCanvasManager();
    UI::ForgetDefaultUIMaterials();
}

void CanvasRenderer::InitializeClass()
{
    CanvasChangeSystems& systems = s_CanvasChangeSystems;
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    // The renderer has its own three systems, apart from the canvas's, so taking a renderer's mark
    // leaves the canvas's mark on the same transform in place.
    if (systems.rendererTransformGlobalTRS == -1)
        systems.rendererTransformGlobalTRS = dispatch.RegisterSystem("gCanvasRendererTransformGlobalTRSChangeSystem", kTransformChangeTRS);
    if (systems.rendererParentHierarchy == -1)
        systems.rendererParentHierarchy = GetTransformHierarchyChangeDispatch().RegisterSystem(
            "gCanvasRendererParentHierarchyChangeSystem", kHierarchyChangeParent, TypeOf<CanvasRenderer>(), &RegistrationRenderersReparented);
    if (systems.rendererSiblingHierarchy == -1)
        systems.rendererSiblingHierarchy = dispatch.RegisterSystem("gCanvasRendererSiblingHierarchyChangeSystem", kTransformChangeSiblingOrder);
    MessageHandler& messages = GetMessageHandler();
    messages.RegisterMessageCallback(TypeOf<CanvasRenderer>(), kOnCanvasGroupChanged, &RegistrationRendererGroupChanged);
    messages.RegisterMessageCallback(TypeOf<CanvasRenderer>(), kOnCanvasHierarchyChanged, &RegistrationRendererHierarchyChanged);
}

void CanvasRenderer::CleanupClass()
{
    CanvasChangeSystems& systems = s_CanvasChangeSystems;
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    // The handles are passed by address, and InitializeClass registers again only where it finds
    // -1. The parent system belongs to the hierarchy dispatch and must be removed there.
    dispatch.UnregisterSystem(&systems.rendererTransformGlobalTRS);
    dispatch.UnregisterSystem(&systems.rendererSiblingHierarchy);
    GetTransformHierarchyChangeDispatch().UnregisterSystem(&systems.rendererParentHierarchy);
}
