#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Object.h"
#include "ScriptingApi/Core/Texture.h"
#include "ScriptingApi/Core/ValueTypes.h"

// Materials, shaders, compute shaders and shader variant collections. Property names become ids through
// Shader.PropertyToID on every call. Managed construction of a material is
// `managed::New<Material>()` followed by one of its `Construct` forms.
namespace VeltoEngine
{
class Shader final : public Object
{
    MANAGED_CLASS(Shader, Object)

public:
    // Null without a message when no shader has the name.
    static managed::Ref<Shader> Find(managed::String* name);
    // -1 for null.
    static int32_t PropertyToID(managed::String* name);

private:
    void ConstructShader() {}
};

class Material final : public Object
{
    MANAGED_CLASS(Material, Object)

public:
    // The main colour and texture properties, as the built-in shaders name them.
    static constexpr const char* kMainColorProperty = "_Color";
    static constexpr const char* kMainTextureProperty = "_MainTex";

    // A null or destroyed shader or source raises System.ArgumentNullException.
    void Construct(Shader* shader);
    void ConstructCopy(Material* source);
    // The text is not used: the material gets the error shader.
    void ConstructFromContents(managed::String* contents);

    managed::Ref<Shader> get_shader();
    Color get_color();
    void set_color(Color value);
    managed::Ref<Texture> get_mainTexture();
    void set_mainTextureScale(Vector2 value);

    bool HasProperty(managed::String* name);
    bool HasPropertyId(int32_t nameID);
    Color GetColor(managed::String* name);
    Color GetColorId(int32_t nameID);
    void SetColor(managed::String* name, Color value);
    void SetColorId(int32_t nameID, Color value);
    void SetVector(managed::String* name, Vector4 value);
    float GetFloat(managed::String* name);
    void SetFloat(managed::String* name, float value);
    void SetInt(managed::String* name, int32_t value);
    managed::Ref<Texture> GetTexture(managed::String* name);
    void SetTexture(managed::String* name, Texture* value);
    void SetTextureScale(managed::String* name, Vector2 value);
    void SetTextureScaleId(int32_t nameID, Vector2 value);
    void SetTextureOffset(managed::String* name, Vector2 value);
    void SetTextureOffsetId(int32_t nameID, Vector2 value);
    void EnableKeyword(managed::String* keyword);
    void DisableKeyword(managed::String* keyword);
    bool SetPass(int32_t pass);

private:
    static int32_t IdOf(const char* name);
};

class ComputeShader final : public Object
{
    MANAGED_CLASS(ComputeShader, Object)

public:
    // A missing kernel raises System.ArgumentException.
    int32_t FindKernel(managed::String* name);
};

// Shader variants to warm up ahead of their first draw; the native
// collection warms up once in its life.
class ShaderVariantCollection final : public Object
{
    MANAGED_CLASS(ShaderVariantCollection, Object)

public:
    bool get_isWarmedUp();
    void WarmUp();
};
} // namespace VeltoEngine
