/*
 * Exposes canvas, canvas group, canvas renderer and rect utility functions to managed code as free
 * functions. Each instance call turns the managed self into its native object, forwards the call
 * and converts the result back where needed. Self and other object arguments are treated
 * differently: self has to resolve, while an unusable argument is passed on as null. Structs
 * travel by pointer in the functions ending in _Injected, and engine objects are returned as
 * managed wrappers.
 */
#include "Runtime/UI/Canvas.bindings.h"

#include "Host/ManagedRuntime/Exception.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/RectTransformUtility.h"

namespace
{
// Resolves the object a call is made on. The result is dereferenced at once, so a self without a
// native object has to end in the helper's exception and never reach the member call. Callers can
// therefore use the reference without a test of their own.
template <class T> T& CanvasBindingsSelf(ScriptingObjectPtr self)
{
    return *ScriptingObjectToNativeOrThrow<T>(&self);
}

// An engine-object argument: null for null, for a destroyed object and for a
// shell of another class.
template <class T> T* CanvasBindingsArgument(ScriptingObjectPtr wrapper)
{
    // The wrapper is tested before its cached pointer is read, so a null argument never gets that
    // far.
    Object* native = wrapper != nullptr ? GetCachedNativePointer(wrapper) : nullptr;
    // The class test must precede the cast, because static_cast checks nothing at run time.
    // Classes derived from T are accepted: a parameter asking for Texture also takes its
    // subclasses.
    return native != nullptr && native->IsDerivedFrom<T>() ? static_cast<T*>(native) : nullptr;
}

// Keeps null as null, so managed code sees a missing object as null instead of a wrapper around
// nothing.
ScriptingObjectRef CanvasBindingsWrapperOrNull(Object* object)
{
    return object != nullptr ? GetOrCreateScriptingWrapper(object) : nullptr;
}
} // namespace

float CanvasGroup_get_alpha(ScriptingObjectPtr self)
{
    return CanvasBindingsSelf<CanvasGroup>(self).GetAlpha();
}

void CanvasGroup_set_alpha(ScriptingObjectPtr self, float value)
{
    CanvasBindingsSelf<CanvasGroup>(self).SetAlpha(value);
}

bool CanvasGroup_get_interactable(ScriptingObjectPtr self)
{
    return CanvasBindingsSelf<CanvasGroup>(self).GetInteractable();
}

bool CanvasGroup_get_blocksRaycasts(ScriptingObjectPtr self)
{
    return CanvasBindingsSelf<CanvasGroup>(self).GetBlocksRaycasts();
}

bool CanvasGroup_get_ignoreParentGroups(ScriptingObjectPtr self)
{
    return CanvasBindingsSelf<CanvasGroup>(self).GetIgnoreParentGroups();
}

void CanvasRenderer_set_hasPopInstruction(ScriptingObjectPtr self, bool value)
{
    CanvasBindingsSelf<CanvasRenderer>(self).SetHasPopInstruction(value);
}

int32_t CanvasRenderer_get_materialCount(ScriptingObjectPtr self)
{
    return CanvasBindingsSelf<CanvasRenderer>(self).GetMaterialCount();
}

// The count is forwarded unchanged; range handling is left to the renderer, as it is for the index
// in CanvasRenderer_SetMaterial.
void CanvasRenderer_set_materialCount(ScriptingObjectPtr self, int32_t value)
{
    CanvasBindingsSelf<CanvasRenderer>(self).SetMaterialCount(value);
}

void CanvasRenderer_set_popMaterialCount(ScriptingObjectPtr self, int32_t value)
{
    CanvasBindingsSelf<CanvasRenderer>(self).SetPopMaterialCount(value);
}

int32_t CanvasRenderer_get_absoluteDepth(ScriptingObjectPtr self)
{
    return CanvasBindingsSelf<CanvasRenderer>(self).GetAbsoluteDepth();
}

bool CanvasRenderer_get_hasMoved(ScriptingObjectPtr self)
{
    return CanvasBindingsSelf<CanvasRenderer>(self).GetHasMoved();
}

bool CanvasRenderer_get_cull(ScriptingObjectPtr self)
{
    return CanvasBindingsSelf<CanvasRenderer>(self).GetCull();
}

void CanvasRenderer_set_cull(ScriptingObjectPtr self, bool value)
{
    CanvasBindingsSelf<CanvasRenderer>(self).SetCull(value);
}

// The colour is read through the pointer without a test, so the caller must pass a valid one.
void CanvasRenderer_SetColor_Injected(ScriptingObjectPtr self, const ColorRGBAf* color)
{
    CanvasBindingsSelf<CanvasRenderer>(self).SetColor(*color);
}

// Writes through the result pointer instead of returning the struct. If self does not resolve, the
// exception comes before the store and the result keeps its earlier content.
void CanvasRenderer_GetColor_Injected(ScriptingObjectPtr self, ColorRGBAf* result)
{
    *result = CanvasBindingsSelf<CanvasRenderer>(self).GetColor();
}

void CanvasRenderer_EnableRectClipping_Injected(ScriptingObjectPtr self, const Rectf* rect)
{
    CanvasRenderer& renderer = CanvasBindingsSelf<CanvasRenderer>(self);
    // The array holds a corner and a size, not two corners: a rect at (10, 20) sized 100 by 50 is
    // passed as 10, 20, 100, 50. The order must stay as it is, since a plain float array carries
    // no field names to the renderer.
    const float values[4] = {rect->x, rect->y, rect->width, rect->height};
    renderer.EnableRectClipping(values);
}

void CanvasRenderer_DisableRectClipping(ScriptingObjectPtr self)
{
    CanvasBindingsSelf<CanvasRenderer>(self).DisableRectClipping();
}

void CanvasRenderer_SetMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material, int32_t index)
{
    // Self is resolved in its own statement, so a bad self throws before the material is looked
    // at.
    CanvasRenderer& renderer = CanvasBindingsSelf<CanvasRenderer>(self);
    // A null, destroyed or wrongly typed material arrives as null for that index; no exception is
    // raised here for it.
    renderer.SetMaterial(CanvasBindingsArgument<Material>(material), index);
}

void CanvasRenderer_SetPopMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material, int32_t index)
{
    CanvasRenderer& renderer = CanvasBindingsSelf<CanvasRenderer>(self);
    // Same conversion as in CanvasRenderer_SetMaterial, but for the separate set of pop materials
    // with its own count and indices.
    renderer.SetPopMaterial(CanvasBindingsArgument<Material>(material), index);
}

void CanvasRenderer_SetTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    CanvasRenderer& renderer = CanvasBindingsSelf<CanvasRenderer>(self);
    // Asks for the base class Texture, so the kind of texture is not restricted at this point.
    renderer.SetTexture(CanvasBindingsArgument<Texture>(texture));
}

void CanvasRenderer_SetAlphaTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    CanvasRenderer& renderer = CanvasBindingsSelf<CanvasRenderer>(self);
    renderer.SetAlphaTexture(CanvasBindingsArgument<Texture>(texture));
}

void CanvasRenderer_SetMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    CanvasRenderer& renderer = CanvasBindingsSelf<CanvasRenderer>(self);
    // An unusable mesh is handed over as null, and what null means for the current mesh is the
    // renderer's decision.
    renderer.SetMesh(CanvasBindingsArgument<Mesh>(mesh));
}

void CanvasRenderer_Clear(ScriptingObjectPtr self)
{
    CanvasBindingsSelf<CanvasRenderer>(self).Clear();
}

// Static on the native side, so there is no self to resolve. The managed lists are passed through
// as they are, without the conversion used for engine objects.
void CanvasRenderer_SplitIndicesStreamsInternal(ScriptingObjectPtr vertices, ScriptingObjectPtr indices)
{
    CanvasRenderer::SplitIndicesStreams(vertices, indices);
}

// All stream arguments have the same type, so the compiler cannot notice two of them swapped;
// their order has to match the native function exactly.
void CanvasRenderer_SplitUIVertexStreamsInternal(ScriptingObjectPtr vertices, ScriptingObjectPtr positions, ScriptingObjectPtr colors,
                                                 ScriptingObjectPtr uv0, ScriptingObjectPtr uv1, ScriptingObjectPtr uv2, ScriptingObjectPtr uv3,
                                                 ScriptingObjectPtr normals, ScriptingObjectPtr tangents)
{
    CanvasRenderer::SplitUIVertexStreams(vertices, positions, colors, uv0, uv1, uv2, uv3, normals, tangents);
}

void CanvasRenderer_CreateUIVertexStreamInternal(ScriptingObjectPtr vertices, ScriptingObjectPtr positions, ScriptingObjectPtr colors,
                                                 ScriptingObjectPtr uv0, ScriptingObjectPtr uv1, ScriptingObjectPtr uv2, ScriptingObjectPtr uv3,
                                                 ScriptingObjectPtr normals, ScriptingObjectPtr tangents, ScriptingObjectPtr indices)
{
    // The native call reports failure through this reference instead of raising it itself.
    ScriptingExceptionRef exception;
    CanvasRenderer::CreateUIVertexStream(vertices, positions, colors, uv0, uv1, uv2, uv3, normals, tangents, indices, &exception);
    // Raised only after the native function has returned, so its own work is finished by the time
    // control leaves for managed code.
    if (exception)
        RaiseManagedException(exception.Get());
}

// The mode crosses to managed code as a plain integer, so its numeric values must agree on both
// sides.
int32_t Canvas_get_renderMode(ScriptingObjectPtr self)
{
    return CanvasBindingsSelf<Canvas>(self).GetRenderMode();
}

bool Canvas_get_isRootCanvas(ScriptingObjectPtr self)
{
    return CanvasBindingsSelf<Canvas>(self).IsRootCanvas();
}

float Canvas_get_scaleFactor(ScriptingObjectPtr self)
{
    return CanvasBindingsSelf<Canvas>(self).GetScaleFactor();
}

void Canvas_set_scaleFactor(ScriptingObjectPtr self, float value)
{
    CanvasBindingsSelf<Canvas>(self).SetScaleFactor(value);
}

float Canvas_get_referencePixelsPerUnit(ScriptingObjectPtr self)
{
    return CanvasBindingsSelf<Canvas>(self).GetReferencePixelsPerUnit();
}

void Canvas_set_referencePixelsPerUnit(ScriptingObjectPtr self, float value)
{
    CanvasBindingsSelf<Canvas>(self).SetReferencePixelsPerUnit(value);
}

bool Canvas_get_pixelPerfect(ScriptingObjectPtr self)
{
    return CanvasBindingsSelf<Canvas>(self).GetPixelPerfect();
}

int32_t Canvas_get_renderOrder(ScriptingObjectPtr self)
{
    return CanvasBindingsSelf<Canvas>(self).GetRenderOrder();
}

bool Canvas_get_overrideSorting(ScriptingObjectPtr self)
{
    return CanvasBindingsSelf<Canvas>(self).GetOverrideSorting();
}

void Canvas_set_overrideSorting(ScriptingObjectPtr self, bool value)
{
    CanvasBindingsSelf<Canvas>(self).SetOverrideSorting(value);
}

int32_t Canvas_get_sortingOrder(ScriptingObjectPtr self)
{
    return CanvasBindingsSelf<Canvas>(self).GetSortingOrder();
}

void Canvas_set_sortingOrder(ScriptingObjectPtr self, int32_t value)
{
    CanvasBindingsSelf<Canvas>(self).SetSortingOrder(value);
}

int32_t Canvas_get_targetDisplay(ScriptingObjectPtr self)
{
    return CanvasBindingsSelf<Canvas>(self).GetTargetDisplay();
}

int32_t Canvas_get_sortingLayerID(ScriptingObjectPtr self)
{
    return CanvasBindingsSelf<Canvas>(self).GetSortingLayerID();
}

void Canvas_set_sortingLayerID(ScriptingObjectPtr self, int32_t value)
{
    CanvasBindingsSelf<Canvas>(self).SetSortingLayerID(value);
}

ScriptingObjectRef Canvas_get_rootCanvas(ScriptingObjectPtr self)
{
    // GetRootCanvas returns a reference, so its address is taken to fit the helper, which expects
    // a pointer.
    return CanvasBindingsWrapperOrNull(&CanvasBindingsSelf<Canvas>(self).GetRootCanvas());
}

ScriptingObjectRef Canvas_get_worldCamera(ScriptingObjectPtr self)
{
    // The camera comes as a pointer and may be absent, in which case managed code receives null.
    return CanvasBindingsWrapperOrNull(CanvasBindingsSelf<Canvas>(self).GetCamera());
}

ScriptingObjectRef Canvas_GetDefaultCanvasMaterial()
{
    // Belongs to no particular canvas, hence no self; a missing material is returned as null.
    return CanvasBindingsWrapperOrNull(UI::GetDefaultUIMaterial());
}

ScriptingObjectRef Canvas_GetETC1SupportedCanvasMaterial()
{
    return CanvasBindingsWrapperOrNull(UI::GetETC1SupportedCanvasMaterial());
}

// The element only has to be a Transform here, whereas the rect variant below needs a
// RectTransform. An element or canvas that does not fit is passed as null, not rejected.
void RectTransformUtility_PixelAdjustPoint_Injected(const Vector2f* point, ScriptingObjectPtr elementTransform, ScriptingObjectPtr canvas,
                                                    Vector2f* result)
{
    *result = UI::PixelAdjustPoint(*point, CanvasBindingsArgument<Transform>(elementTransform), CanvasBindingsArgument<Canvas>(canvas));
}

// The adjusted rect is written through the pointer because structs are not returned by value
// across this boundary.
void RectTransformUtility_PixelAdjustRect_Injected(ScriptingObjectPtr rectTransform, ScriptingObjectPtr canvas, Rectf* result)
{
    *result = UI::PixelAdjustRect(CanvasBindingsArgument<RectTransform>(rectTransform), CanvasBindingsArgument<Canvas>(canvas));
}

bool RectTransformUtility_PointInRectangle_Injected(const Vector2f* screenPoint, ScriptingObjectPtr rectTransform, ScriptingObjectPtr camera)
{
    // The camera may be null or destroyed, and the test is still made with a null camera. The
    // point is read through its pointer, which must be valid.
    return UI::PointInRectangle(*screenPoint, CanvasBindingsArgument<RectTransform>(rectTransform), CanvasBindingsArgument<Camera>(camera));
}

void UISystemProfilerApi_BeginSample(int32_t)
{
}

void UISystemProfilerApi_EndSample(int32_t)
{
}

void UISystemProfilerApi_AddMarker(ScriptingStringPtr, ScriptingObjectPtr)
{
}
