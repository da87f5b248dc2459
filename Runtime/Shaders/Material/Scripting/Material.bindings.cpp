/*
 * Carries managed calls on materials over to native ones. The property, keyword and pass calls
 * first turn the managed receiver into a Material, raising if that fails, then wrap the integer id
 * as a property name and forward to the method of Material that does the work. The creation calls
 * instead make a native material and bind it to the managed object they were given. Objects passed
 * as arguments are looked up leniently and become null when they are missing or of another type,
 * so each caller decides whether null is an error.
 */
#include "Runtime/Shaders/Material/Scripting/Material.bindings.h"

#include "Host/ManagedRuntime/Exception.h"
#include "Runtime/Camera/RenderLoops/SceneLighting/SceneLighting.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/ScriptingSetPassRecord.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{

Material& MaterialOrThrow(ScriptingObjectPtr self)
{
    return *ScriptingObjectToNativeOrThrow<Material>(&self);
}

FastPropertyName MaterialPropertyName(int32_t nameID)
{
    FastPropertyName name;
    // The id is stored as the index directly, without a look-up by text, so it has to be one the
    // property name table already gave out.
    name.index = nameID;
    return name;
}

// Lenient counterpart of MaterialOrThrow: a null wrapper, a wrapper with no native object and a
// native object of another type all give null. The type test has to come before the static_cast,
// which checks nothing itself.
template <class T> T* NativeOfTypeOrNull(ScriptingObjectPtr wrapper)
{
    Object* native = wrapper != nullptr ? GetCachedNativePointer(wrapper) : nullptr;
    return native != nullptr && native->IsDerivedFrom<T>() ? static_cast<T*>(native) : nullptr;
}
} // namespace

void Material_CreateWithShader(ScriptingObjectPtr self, ScriptingObjectPtr shader)
{
    Shader* native = NativeOfTypeOrNull<Shader>(shader);
    // Tested before anything is created, so a refused call leaves no native material behind.
    if (native == nullptr)
        RaiseManagedException(CreateArgumentNullException("shader").Get());
    Material* material = Material::CreateMaterial(native, 0);
    if (self != nullptr)
        BindScriptingWrapper(self, material);
}

void Material_CreateWithMaterial(ScriptingObjectPtr self, ScriptingObjectPtr source)
{
    Material* original = NativeOfTypeOrNull<Material>(source);
    // The copy below dereferences the pointer, so this relies on the raise not returning.
    if (original == nullptr)
        RaiseManagedException(CreateArgumentNullException("source").Get());
    Material* material = Material::CreateCopy(*original, 0);
    if (self != nullptr)
        BindScriptingWrapper(self, material);
}

void Material_CreateWithString(ScriptingObjectPtr self)
{
    ErrorString("Trying to create a material from string - this is no longer supported.");
    // The call still yields a material after the error, so the managed object has a native one to
    // work with.
    Material* material = Material::CreateMaterial(Shader::GetErrorShader(), 0);
    if (self != nullptr)
        BindScriptingWrapper(self, material);
}

ScriptingObjectRef Material_get_shader(ScriptingObjectPtr self)
{
    Shader* shader = MaterialOrThrow(self).GetShader();
    return shader != nullptr ? GetOrCreateScriptingWrapper(shader) : nullptr;
}

bool Material_HasProperty(ScriptingObjectPtr self, int32_t nameID)
{
    return MaterialOrThrow(self).HasProperty(MaterialPropertyName(nameID));
}

void Material_EnableKeyword(ScriptingObjectPtr self, ScriptingStringPtr keyword)
{
    // Resolved in a statement of its own, so a bad receiver raises before the keyword string is
    // converted.
    Material& material = MaterialOrThrow(self);
    material.EnableKeyword(ScriptingStringToString(keyword));
}

void Material_DisableKeyword(ScriptingObjectPtr self, ScriptingStringPtr keyword)
{
    Material& material = MaterialOrThrow(self);
    material.DisableKeyword(ScriptingStringToString(keyword));
}

bool Material_SetPass(ScriptingObjectPtr self, int32_t pass)
{
    Material& material = MaterialOrThrow(self);
    const int32_t passCount = material.GetPassCount();
    // With 3 passes, 0 to 2 are accepted, while 3 and -1 are logged against the material's
    // instance id. The test comes first so that the later steps only see a pass in range.
    if (pass < 0 || pass >= passCount)
    {
        ErrorStringObject(Format("Trying to access pass %d, but material '%s' subshader (0) has only %d valid passes.", pass,
                                 material.GetName(), passCount)
                              .c_str(),
                          material.GetInstanceID());
        return false;
    }
    // A pass the current quality level turns off (a soft-vegetation-only
    // pass while soft vegetation is off) is refused without a message.
    if (const SharedMaterialData* shared = material.PeekSharedMaterialData(); shared != nullptr && !IsPassEnabledForSoftVegetation(pass, *shared))
        return false;
    // Without a global context nothing can be applied. This and the refusals above return before
    // the record is touched, so it keeps what the last call that got this far stored.
    ShaderPassContext* context = GetGlobalShaderPassContext();
    if (context == nullptr)
        return false;
    Shader* shader = material.GetShader();
    // Stored before the pass is applied, and 0 stands for no shader. Shader and mask are written
    // on failure too, so the record always describes the latest attempt.
    StoreScriptingSetPassShader(shader != nullptr ? shader->GetInstanceID() : 0);
    const uint32_t mask = material.SetPass(pass, *context, 0);
    // The record takes a signed value, so the failure mask 0xFFFFFFFF is stored as -1.
    StoreScriptingSetPassChannelMask(static_cast<int32_t>(mask));
    // Only the all-ones mask means failure; a mask of 0, with no channels, still counts as
    // success.
    return mask != 0xFFFFFFFFu;
}

void Material_SetFloatImpl(ScriptingObjectPtr self, int32_t nameID, float value)
{
    MaterialOrThrow(self).SetFloat(MaterialPropertyName(nameID), value);
}

float Material_GetFloatImpl(ScriptingObjectPtr self, int32_t nameID)
{
    return MaterialOrThrow(self).GetFloat(MaterialPropertyName(nameID));
}

void Material_SetColorImpl_Injected(ScriptingObjectPtr self, int32_t nameID, const ColorRGBAf* value)
{
    MaterialOrThrow(self).SetColor(MaterialPropertyName(nameID), *value);
}

void Material_GetColorImpl_Injected(ScriptingObjectPtr self, int32_t nameID, ColorRGBAf* result)
{
    *result = MaterialOrThrow(self).GetColor(MaterialPropertyName(nameID));
}

void Material_SetTextureImpl(ScriptingObjectPtr self, int32_t nameID, ScriptingObjectPtr texture)
{
    Material& material = MaterialOrThrow(self);
    // An object that is not a texture ends up as a null argument here and raises nothing, unlike a
    // bad receiver.
    material.SetTexture(MaterialPropertyName(nameID), NativeOfTypeOrNull<Texture>(texture));
}

ScriptingObjectRef Material_GetTextureImpl(ScriptingObjectPtr self, int32_t nameID)
{
    Texture* texture = MaterialOrThrow(self).GetTexture(MaterialPropertyName(nameID));
    return texture != nullptr ? GetOrCreateScriptingWrapper(texture) : nullptr;
}

void Material_SetTextureOffsetImpl_Injected(ScriptingObjectPtr self, int32_t nameID, const Vector2f* offset)
{
    MaterialOrThrow(self).SetTextureOffset(MaterialPropertyName(nameID), *offset);
}

void Material_SetTextureScaleImpl_Injected(ScriptingObjectPtr self, int32_t nameID, const Vector2f* scale)
{
    MaterialOrThrow(self).SetTextureScale(MaterialPropertyName(nameID), *scale);
}
