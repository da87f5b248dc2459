#include "ScriptingApi/Core/Material.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "ScriptingApi/Core/CoreModule.h"

namespace VeltoEngine
{
namespace
{
using managed::InternalCallSlot;
using managed::Ref;
using ObjectPtr = managed::Object*;
using StringPtr = managed::String*;

InternalCallSlot<Ref<managed::Object>(StringPtr)> s_ShaderFind("VeltoEngine.Shader::Find(System.String)");
InternalCallSlot<int32_t(StringPtr)> s_ShaderPropertyToID("VeltoEngine.Shader::PropertyToID(System.String)");

InternalCallSlot<void(ObjectPtr, ObjectPtr)>
    s_MaterialCreateWithShader("VeltoEngine.Material::CreateWithShader(VeltoEngine.Material,VeltoEngine.Shader)");
InternalCallSlot<void(ObjectPtr, ObjectPtr)>
    s_MaterialCreateWithMaterial("VeltoEngine.Material::CreateWithMaterial(VeltoEngine.Material,VeltoEngine.Material)");
InternalCallSlot<void(ObjectPtr)> s_MaterialCreateWithString("VeltoEngine.Material::CreateWithString(VeltoEngine.Material)");
InternalCallSlot<Ref<managed::Object>(ObjectPtr)> s_MaterialGetShader("VeltoEngine.Material::get_shader()");
InternalCallSlot<bool(ObjectPtr, int32_t)> s_MaterialHasProperty("VeltoEngine.Material::HasProperty(System.Int32)");
InternalCallSlot<void(ObjectPtr, StringPtr)> s_MaterialEnableKeyword("VeltoEngine.Material::EnableKeyword(System.String)");
InternalCallSlot<void(ObjectPtr, StringPtr)> s_MaterialDisableKeyword("VeltoEngine.Material::DisableKeyword(System.String)");
InternalCallSlot<bool(ObjectPtr, int32_t)> s_MaterialSetPass("VeltoEngine.Material::SetPass(System.Int32)");
InternalCallSlot<void(ObjectPtr, int32_t, float)> s_MaterialSetFloatImpl("VeltoEngine.Material::SetFloatImpl(System.Int32,System.Single)");
InternalCallSlot<void(ObjectPtr, int32_t, Color*)>
    s_MaterialSetColorImpl("VeltoEngine.Material::SetColorImpl_Injected(System.Int32,VeltoEngine.Color&)");
InternalCallSlot<void(ObjectPtr, int32_t, ObjectPtr)>
    s_MaterialSetTextureImpl("VeltoEngine.Material::SetTextureImpl(System.Int32,VeltoEngine.Texture)");
InternalCallSlot<float(ObjectPtr, int32_t)> s_MaterialGetFloatImpl("VeltoEngine.Material::GetFloatImpl(System.Int32)");
InternalCallSlot<void(ObjectPtr, int32_t, Color*)>
    s_MaterialGetColorImpl("VeltoEngine.Material::GetColorImpl_Injected(System.Int32,VeltoEngine.Color&)");
InternalCallSlot<Ref<managed::Object>(ObjectPtr, int32_t)> s_MaterialGetTextureImpl("VeltoEngine.Material::GetTextureImpl(System.Int32)");
InternalCallSlot<void(ObjectPtr, int32_t, Vector2*)>
    s_MaterialSetTextureOffsetImpl("VeltoEngine.Material::SetTextureOffsetImpl_Injected(System.Int32,VeltoEngine.Vector2&)");
InternalCallSlot<void(ObjectPtr, int32_t, Vector2*)>
    s_MaterialSetTextureScaleImpl("VeltoEngine.Material::SetTextureScaleImpl_Injected(System.Int32,VeltoEngine.Vector2&)");

InternalCallSlot<int32_t(ObjectPtr, StringPtr)> s_ComputeShaderFindKernel("VeltoEngine.ComputeShader::FindKernel(System.String)");

InternalCallSlot<bool(ObjectPtr)> s_ShaderVariantCollectionGetIsWarmedUp("VeltoEngine.ShaderVariantCollection::get_isWarmedUp()");
InternalCallSlot<void(ObjectPtr)> s_ShaderVariantCollectionWarmUp("VeltoEngine.ShaderVariantCollection::WarmUp()");
} // namespace

// ---- Shader ----

void Shader::Describe(managed::ClassBuilder<Shader>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name("VeltoEngine", "Shader", kCoreModuleAssembly).Flags(kTypeSealed);
    d.Method<&Shader::ConstructShader>(".ctor", kMethodPrivate);
    d.Method<&Shader::Find>("Find", kStatic).Params({"name"});
    d.Method<&Shader::PropertyToID>("PropertyToID", kStatic).Params({"name"});
}
MANAGED_CLASS_DEFINE(Shader)

Ref<Shader> Shader::Find(managed::String* name)
{
    return managed::As<Shader>(s_ShaderFind(name).Get());
}

int32_t Shader::PropertyToID(managed::String* name)
{
    return s_ShaderPropertyToID(name);
}

// ---- Material ----

void Material::Describe(managed::ClassBuilder<Material>& d)
{
    using namespace managed;
    constexpr uint32_t kPublic = kMethodPublic;
    d.Name("VeltoEngine", "Material", kCoreModuleAssembly);
    d.Method<&Material::Construct>(".ctor", kPublic).Params({"shader"});
    d.Method<&Material::ConstructCopy>(".ctor", kPublic).Params({"source"});
    d.Method<&Material::ConstructFromContents>(".ctor", kPublic).Params({"contents"});
    d.Property<&Material::get_shader>("shader");
    d.Property<&Material::get_color, &Material::set_color>("color");
    d.Property<&Material::get_mainTexture>("mainTexture");
    d.Method<&Material::set_mainTextureScale>("set_mainTextureScale", kPublic).Params({"value"});
    d.Method<&Material::HasProperty>("HasProperty", kPublic).Params({"name"});
    d.Method<&Material::HasPropertyId>("HasProperty", kPublic).Params({"nameID"});
    d.Method<&Material::GetColor>("GetColor", kPublic).Params({"name"});
    d.Method<&Material::GetColorId>("GetColor", kPublic).Params({"nameID"});
    d.Method<&Material::SetColor>("SetColor", kPublic).Params({"name", "value"});
    d.Method<&Material::SetColorId>("SetColor", kPublic).Params({"nameID", "value"});
    d.Method<&Material::SetVector>("SetVector", kPublic).Params({"name", "value"});
    d.Method<&Material::GetFloat>("GetFloat", kPublic).Params({"name"});
    d.Method<&Material::SetFloat>("SetFloat", kPublic).Params({"name", "value"});
    d.Method<&Material::SetInt>("SetInt", kPublic).Params({"name", "value"});
    d.Method<&Material::GetTexture>("GetTexture", kPublic).Params({"name"});
    d.Method<&Material::SetTexture>("SetTexture", kPublic).Params({"name", "value"});
    d.Method<&Material::SetTextureScale>("SetTextureScale", kPublic).Params({"name", "value"});
    d.Method<&Material::SetTextureScaleId>("SetTextureScale", kPublic).Params({"nameID", "value"});
    d.Method<&Material::SetTextureOffset>("SetTextureOffset", kPublic).Params({"name", "value"});
    d.Method<&Material::SetTextureOffsetId>("SetTextureOffset", kPublic).Params({"nameID", "value"});
    d.Method<&Material::EnableKeyword>("EnableKeyword", kPublic).Params({"keyword"});
    d.Method<&Material::DisableKeyword>("DisableKeyword", kPublic).Params({"keyword"});
    d.Method<&Material::SetPass>("SetPass", kPublic).Params({"pass"});
}
MANAGED_CLASS_DEFINE(Material)

int32_t Material::IdOf(const char* name)
{
    return Shader::PropertyToID(managed::String::Create(name).Get());
}

void Material::Construct(Shader* shader)
{
    s_MaterialCreateWithShader(this, shader);
}

void Material::ConstructCopy(Material* source)
{
    s_MaterialCreateWithMaterial(this, source);
}

void Material::ConstructFromContents(managed::String*)
{
    s_MaterialCreateWithString(this);
}

Ref<Shader> Material::get_shader()
{
    return managed::As<Shader>(s_MaterialGetShader(this).Get());
}

Color Material::get_color()
{
    return GetColorId(IdOf(kMainColorProperty));
}

void Material::set_color(Color value)
{
    SetColorId(IdOf(kMainColorProperty), value);
}

Ref<Texture> Material::get_mainTexture()
{
    return managed::As<Texture>(s_MaterialGetTextureImpl(this, IdOf(kMainTextureProperty)).Get());
}

void Material::set_mainTextureScale(Vector2 value)
{
    SetTextureScaleId(IdOf(kMainTextureProperty), value);
}

bool Material::HasProperty(managed::String* name)
{
    return HasPropertyId(Shader::PropertyToID(name));
}

bool Material::HasPropertyId(int32_t nameID)
{
    return s_MaterialHasProperty(this, nameID);
}

Color Material::GetColor(managed::String* name)
{
    return GetColorId(Shader::PropertyToID(name));
}

Color Material::GetColorId(int32_t nameID)
{
    Color color;
    s_MaterialGetColorImpl(this, nameID, &color);
    return color;
}

void Material::SetColor(managed::String* name, Color value)
{
    SetColorId(Shader::PropertyToID(name), value);
}

void Material::SetColorId(int32_t nameID, Color value)
{
    s_MaterialSetColorImpl(this, nameID, &value);
}

void Material::SetVector(managed::String* name, Vector4 value)
{
    SetColor(name, Color(value.x, value.y, value.z, value.w));
}

float Material::GetFloat(managed::String* name)
{
    return s_MaterialGetFloatImpl(this, Shader::PropertyToID(name));
}

void Material::SetFloat(managed::String* name, float value)
{
    s_MaterialSetFloatImpl(this, Shader::PropertyToID(name), value);
}

void Material::SetInt(managed::String* name, int32_t value)
{
    SetFloat(name, static_cast<float>(value));
}

Ref<Texture> Material::GetTexture(managed::String* name)
{
    return managed::As<Texture>(s_MaterialGetTextureImpl(this, Shader::PropertyToID(name)).Get());
}

void Material::SetTexture(managed::String* name, Texture* value)
{
    s_MaterialSetTextureImpl(this, Shader::PropertyToID(name), value);
}

void Material::SetTextureScale(managed::String* name, Vector2 value)
{
    SetTextureScaleId(Shader::PropertyToID(name), value);
}

void Material::SetTextureScaleId(int32_t nameID, Vector2 value)
{
    s_MaterialSetTextureScaleImpl(this, nameID, &value);
}

void Material::SetTextureOffset(managed::String* name, Vector2 value)
{
    SetTextureOffsetId(Shader::PropertyToID(name), value);
}

void Material::SetTextureOffsetId(int32_t nameID, Vector2 value)
{
    s_MaterialSetTextureOffsetImpl(this, nameID, &value);
}

void Material::EnableKeyword(managed::String* keyword)
{
    s_MaterialEnableKeyword(this, keyword);
}

void Material::DisableKeyword(managed::String* keyword)
{
    s_MaterialDisableKeyword(this, keyword);
}

bool Material::SetPass(int32_t pass)
{
    return s_MaterialSetPass(this, pass);
}

// ---- ComputeShader ----

void ComputeShader::Describe(managed::ClassBuilder<ComputeShader>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "ComputeShader", kCoreModuleAssembly).Flags(kTypeSealed);
    d.Method<&ComputeShader::FindKernel>("FindKernel", kMethodPublic).Params({"name"});
}
MANAGED_CLASS_DEFINE(ComputeShader)

int32_t ComputeShader::FindKernel(managed::String* name)
{
    return s_ComputeShaderFindKernel(this, name);
}

// ---- ShaderVariantCollection ----

void ShaderVariantCollection::Describe(managed::ClassBuilder<ShaderVariantCollection>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "ShaderVariantCollection", kCoreModuleAssembly).Flags(kTypeSealed);
    d.Property<&ShaderVariantCollection::get_isWarmedUp>("isWarmedUp");
    d.Method<&ShaderVariantCollection::WarmUp>("WarmUp", kMethodPublic);
}
MANAGED_CLASS_DEFINE(ShaderVariantCollection)

bool ShaderVariantCollection::get_isWarmedUp()
{
    return s_ShaderVariantCollectionGetIsWarmedUp(this);
}

void ShaderVariantCollection::WarmUp()
{
    s_ShaderVariantCollectionWarmUp(this);
}
} // namespace VeltoEngine
