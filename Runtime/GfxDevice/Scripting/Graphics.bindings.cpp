/*
 * Turns managed arguments into native objects and hands them to the function table in
 * ScriptingDrawingServices, which does the drawing. A shell that is null, destroyed or of another
 * class becomes a null pointer, and the entry points differ in what they make of it: a null
 * texture to draw is logged as an error, a null blit material raises an exception, and a null blit
 * source or destination is passed on. Table entries are tested before use, so a call made before
 * start-up has filled them draws nothing.
 */
#include "Runtime/GfxDevice/Scripting/Graphics.bindings.h"

#include "Host/ManagedRuntime/Exception.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/Material/Material.h"

namespace
{
constexpr int32_t kMaxDrawMeshInstanceCount = 1023;

// The native object of a shell when it is of the class; null otherwise.
template <class T> T* GraphicsArgumentNative(ScriptingObjectPtr shell)
{
    // The cached pointer of a destroyed shell is null. The class test below makes the cast valid:
    // a plain Texture given where a RenderTexture is wanted yields null.
    Object* native = shell != nullptr ? GetCachedNativePointer(shell) : nullptr;
    return native != nullptr && native->IsDerivedFrom<T>() ? static_cast<T*>(native) : nullptr;
}

ScriptingObjectRef WrapperOrNull(Object* native)
{
    return native != nullptr ? GetOrCreateScriptingWrapper(native) : ScriptingObjectRef();
}

// Every slice of a 2D-array source, else slice 0.
int32_t BlitDepthSlice(const Texture* source)
{
    // A null source also takes slice 0.
    return source != nullptr && source->GetDimension() == kTexDim2DArray ? -1 : 0;
}
} // namespace

int32_t Graphics_Internal_GetMaxDrawMeshInstanceCount()
{
    return kMaxDrawMeshInstanceCount;
}

void DrawTexture(const DrawTextureArguments& arguments, ColorRGBA32 color)
{
    // Tested before the table, so the error is logged even when no drawing entry is installed.
    if (arguments.texture == nullptr)
    {
        ErrorString("DrawGUITexture: texture is null");
        return;
    }
    if (GetScriptingDrawingServices().drawTexture != nullptr)
        GetScriptingDrawingServices().drawTexture(arguments, color);
}

void Graphics_Internal_DrawTexture(ScriptingDrawTextureArguments* arguments)
{
    // The native record holds pointers where the managed one holds references, so the fields are
    // copied one by one; a field added to one record needs a line in both directions here.
    DrawTextureArguments copy;
    copy.screenRect = arguments->screenRect;
    copy.sourceRect = arguments->sourceRect;
    copy.leftBorder = arguments->leftBorder;
    copy.rightBorder = arguments->rightBorder;
    copy.topBorder = arguments->topBorder;
    copy.bottomBorder = arguments->bottomBorder;
    copy.color = arguments->color;
    copy.borderWidths = arguments->borderWidths;
    copy.cornerRadiuses = arguments->cornerRadiuses;
    copy.pass = arguments->pass;
    copy.texture = GraphicsArgumentNative<Texture>(arguments->texture.Get());
    copy.material = GraphicsArgumentNative<Material>(arguments->material.Get());

    // The bytes are made for this call alone: copy.color keeps its floats, so writing it back
    // loses no precision.
    DrawTexture(copy, ColorRGBA32::FromColorRGBAf(copy.color));

    arguments->screenRect = copy.screenRect;
    arguments->sourceRect = copy.sourceRect;
    arguments->leftBorder = copy.leftBorder;
    arguments->rightBorder = copy.rightBorder;
    arguments->topBorder = copy.topBorder;
    arguments->bottomBorder = copy.bottomBorder;
    arguments->color = copy.color;
    arguments->borderWidths = copy.borderWidths;
    arguments->cornerRadiuses = copy.cornerRadiuses;
    arguments->pass = copy.pass;
    // A reference that gave no native object, for instance one of the wrong class, is null in the
    // managed record after the call.
    arguments->texture = WrapperOrNull(copy.texture);
    arguments->material = WrapperOrNull(copy.material);
}

void Graphics_Internal_BlitMaterial(ScriptingObjectPtr source, ScriptingObjectPtr dest, ScriptingObjectPtr mat, int32_t pass, bool setRT)
{
    Material* material = GraphicsArgumentNative<Material>(mat);
    if (material == nullptr)
        RaiseManagedException(CreateArgumentNullException("mat").Get());
    Texture* sourceTexture = GraphicsArgumentNative<Texture>(source);
    RenderTexture* destTexture = GraphicsArgumentNative<RenderTexture>(dest);
    // Scale (1, 1) and offset (0, 0) leave the source coordinates as they are.
    if (GetScriptingDrawingServices().blitWithMaterial != nullptr)
        GetScriptingDrawingServices().blitWithMaterial(sourceTexture, destTexture, BlitDepthSlice(sourceTexture), material, pass, setRT, Vector2f(1.0f, 1.0f),
                                           Vector2f(0.0f, 0.0f));
}

void Graphics_Blit2(ScriptingObjectPtr source, ScriptingObjectPtr dest)
{
    Texture* sourceTexture = GraphicsArgumentNative<Texture>(source);
    RenderTexture* destTexture = GraphicsArgumentNative<RenderTexture>(dest);
    // The material blit lets the script choose setRT; this one passes true.
    if (GetScriptingDrawingServices().blit != nullptr)
        GetScriptingDrawingServices().blit(sourceTexture, destTexture, BlitDepthSlice(sourceTexture), true);
}
