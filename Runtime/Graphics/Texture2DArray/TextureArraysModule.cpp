/*
 * Connects the cube, volume and array textures to the code that creates them without knowing their
 * types. One route is a table of CodeTextureClass adapters, each forwarding create, initialise,
 * write and upload to a concrete class. The other is CreateTextureForScripts, reached through the
 * texture binding services, which picks the class from a dimension number.
 * RegisterTextureArraysModule records the functions that install both routes and those that remove
 * them at shutdown.
 */
#include "Runtime/Graphics/Texture2DArray/TextureArraysModule.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Graphics/BuiltinTextures/TextureFill.h"
#include "Runtime/Graphics/CubemapArrayTexture/CubemapArray.h"
#include "Runtime/Graphics/Texture/Cubemap.h"
#include "Runtime/Graphics/Texture/Texture.bindings.h"
#include "Runtime/Graphics/Texture2DArray/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D/Texture3D.h"
#include "Runtime/Graphics/TextureFormat/GraphicsFormat.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
// The calls downcast without a check, so a texture given to an adapter must be of the class its
// own Create makes.
class CubemapCodeClass final : public CodeTextureClass
{
public:
    Texture* Create(AwakeFromLoadMode mode, MemLabelId label) override { return CreateTextureFromCode<Cubemap>(mode, label); }
    bool Initialize(Texture& texture, int width, int height, int, TextureFormat format, bool mips) override
    {
        // A cube is always made with its six faces, so the depth argument is ignored.
        return static_cast<Cubemap&>(texture).InitTexture(width, height, format, mips ? kTexture2DMipmaps : 0u, Cubemap::kFaceCount, -1,
                                                          nullptr, 0);
    }
    uint8_t* GetWritableImage(Texture& texture, int image) override
    {
        Cubemap& cubemap = static_cast<Cubemap&>(texture);
        // Unsharing comes before the data is fetched: it may replace the block, and the caller's
        // writes must not reach another holder of the shared pixels.
        cubemap.UnshareTextureData();
        SharedTextureData* data = cubemap.GetSharedTextureData();
        if (data == nullptr || !data->HasData() || image < 0 || image >= data->imageCount)
            return nullptr;
        // Images lie one after another, so face 2 starts at twice the image size. The 64-bit
        // product avoids overflow.
        return data->GetData() + data->imageSize * static_cast<uint64_t>(image);
    }
    void Upload(Texture& texture) override { static_cast<Cubemap&>(texture).UploadTexture(false); }
};

class Texture3DCodeClass final : public CodeTextureClass
{
public:
    Texture* Create(AwakeFromLoadMode mode, MemLabelId label) override { return CreateTextureFromCode<Texture3D>(mode, label); }
    bool Initialize(Texture& texture, int width, int height, int depth, TextureFormat format, bool mips) override
    {
        return static_cast<Texture3D&>(texture).InitTexture(width, height, depth, format, mips);
    }
    uint8_t* GetWritableImage(Texture& texture, int image) override
    {
        // A volume counts as a single image that holds all its depth slices, so any index but 0
        // yields null.
        return image == 0 ? static_cast<Texture3D&>(texture).GetImageData() : nullptr;
    }
    void Upload(Texture& texture) override { static_cast<Texture3D&>(texture).UploadTexture(); }
};

class Texture2DArrayCodeClass final : public CodeTextureClass
{
public:
    Texture* Create(AwakeFromLoadMode mode, MemLabelId label) override { return CreateTextureFromCode<Texture2DArray>(mode, label); }
    bool Initialize(Texture& texture, int width, int height, int depth, TextureFormat format, bool mips) override
    {
        return static_cast<Texture2DArray&>(texture).InitTexture(width, height, depth, format, mips);
    }
    // The image index is the slice. GetSliceData returns null past the last one.
    uint8_t* GetWritableImage(Texture& texture, int image) override { return static_cast<Texture2DArray&>(texture).GetSliceData(image); }
    void Upload(Texture& texture) override { static_cast<Texture2DArray&>(texture).UploadTexture(); }
};

class CubemapArrayCodeClass final : public CodeTextureClass
{
public:
    Texture* Create(AwakeFromLoadMode mode, MemLabelId label) override { return CreateTextureFromCode<CubemapArray>(mode, label); }
    bool Initialize(Texture& texture, int width, int height, int depth, TextureFormat format, bool mips) override
    {
        return static_cast<CubemapArray&>(texture).InitTexture(width, height, depth, format, mips);
    }
    // The image index counts faces through all cubes, six per cube, so image 7 is face 1 of the
    // second cube.
    uint8_t* GetWritableImage(Texture& texture, int image) override { return static_cast<CubemapArray&>(texture).GetFaceData(image); }
    void Upload(Texture& texture) override { static_cast<CubemapArray&>(texture).UploadTexture(); }
};

// The table keeps plain pointers to these objects, so they have static lifetime. They hold no
// state of their own, and one of each kind serves all textures.
CubemapCodeClass s_CubemapCodeClass;
Texture3DCodeClass s_Texture3DCodeClass;
Texture2DArrayCodeClass s_Texture2DArrayCodeClass;
CubemapArrayCodeClass s_CubemapArrayCodeClass;

// Dimension numbers as the bindings pass them; the switch in CreateTextureForScripts refuses all
// others.
constexpr int32_t kScriptTexture3D = 3;
constexpr int32_t kScriptTexture2DArray = 5;
constexpr int32_t kScriptCubemapArray = 6;

template <class T> T* NewScriptTexture()
{
    // The object gets its instance ID before anything else uses it, as InitTexture reports errors
    // under that ID. Awaking is left to CreateTextureForScripts, once the texture is complete.
    T* texture = static_cast<T*>(ProduceObject<T>(kMemBaseObject, kCreateObjectDefault));
    Object::AssignNewInstanceID(texture);
    texture->Reset();
    return texture;
}

// Initialises the new texture; false when it refused (it is then destroyed).
template <class T> Texture* InitializeScriptTexture(int width, int height, int depth, TextureFormat format, bool mips)
{
    T* texture = NewScriptTexture<T>();
    if (texture->InitTexture(width, height, depth, format, mips))
        return texture;
    // Nothing else refers to the texture yet, neither a script object nor the caller, so it can be
    // destroyed on the spot.
    Object::DeleteInstance(texture);
    return nullptr;
}

void InstallTextureBindings()
{
    GetTextureBindingServices().createTexture = &CreateTextureForScripts;
}

void RemoveTextureBindings()
{
    GetTextureBindingServices().createTexture = nullptr;
}
} // namespace

bool CreateTextureForScripts(ScriptingObjectPtr managedTexture, int32_t dimension, int32_t width, int32_t height, int32_t depth,
                             int32_t graphicsFormat, uint32_t flags, void*)
{
    const GraphicsFormat format = static_cast<GraphicsFormat>(graphicsFormat);
    // The number comes from script, so its range is checked before it is used to look up a texture
    // format.
    if (graphicsFormat < 0 || graphicsFormat >= static_cast<int32_t>(kGraphicsFormatCount))
        return false;
    const TextureFormat textureFormat = GetTextureFormatOfGraphicsFormat(format);
    // Any non-zero flags value asks for the full mip chain.
    const bool mips = flags != 0;
    Texture* texture = nullptr;
    switch (dimension)
    {
    case kScriptTexture3D:
        texture = InitializeScriptTexture<Texture3D>(width, height, depth, textureFormat, mips);
        break;
    case kScriptTexture2DArray:
        texture = InitializeScriptTexture<Texture2DArray>(width, height, depth, textureFormat, mips);
        break;
    case kScriptCubemapArray:
        // Cube faces are square, so the width serves as the height too and the height argument is
        // not used. The depth is the number of cubes.
        texture = InitializeScriptTexture<CubemapArray>(width, width, depth, textureFormat, mips);
        break;
    default:
        return false;
    }
    // InitializeScriptTexture has already destroyed a refused texture, and the script object has
    // not been bound to it.
    if (texture == nullptr)
        return false;
    // The colour space must be set before the texture awakes, because the upload chooses its
    // format from it. An sRGB format is stored as 1, others as 0.
    texture->SetColorSpace(IsSRGBGraphicsFormat(format) ? 1 : 0);
    // A null script object is allowed: the texture is then made without a wrapper, and the
    // function still returns true.
    if (managedTexture != nullptr)
        BindScriptingWrapper(managedTexture, texture);
    texture->AwakeAfterLoad(kAwakeCreatedFromCode);
    return true;
}

void InstallTextureKindClasses()
{
    // The table takes addresses of the static adapters and owns nothing. Calling this again just
    // stores the same pointers.
    SetCodeTextureClass(kCodeTextureCubemap, &s_CubemapCodeClass);
    SetCodeTextureClass(kCodeTexture3D, &s_Texture3DCodeClass);
    SetCodeTextureClass(kCodeTexture2DArray, &s_Texture2DArrayCodeClass);
    SetCodeTextureClass(kCodeTextureCubemapArray, &s_CubemapArrayCodeClass);
}

void RemoveTextureKindClasses()
{
    // Clears the entry of every kind, whoever installed it, so nothing can be created through the
    // table until the classes are installed again.
    for (int kind = 0; kind < kCodeTextureKindCount; ++kind)
        SetCodeTextureClass(static_cast<CodeTextureKind>(kind), nullptr);
}

void RegisterTextureArraysModule(ModuleRegistration& registration)
{
    registration.SetEngineModule("Core", nullptr, nullptr);
    registration.AddClass(VELTO_MODULE_CLASS(Texture2DArray));
    registration.AddClass(VELTO_MODULE_CLASS(CubemapArray));
    // These calls store function pointers and change nothing yet; the table and the binding are
    // filled when the recorded functions run.
    registration.FillSeam(&InstallTextureKindClasses);
    registration.FillSeam(&InstallTextureBindings);
    // Each installed function has its counterpart here, so no pointer into this module stays
    // behind after shutdown.
    registration.AtShutdown(&RemoveTextureBindings);
    registration.AtShutdown(&RemoveTextureKindClasses);
}
