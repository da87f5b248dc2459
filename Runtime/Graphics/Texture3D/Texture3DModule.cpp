/*
 * Gives particle vector fields access to volume textures by instance ID, through an adapter placed
 * in a seam. Registration hands over one function that installs the adapter and another that
 * clears it at shutdown. Between the two, the size query tells how many entries the texel query
 * writes, so it has to come first.
 */
#include "Runtime/Graphics/Texture3D/Texture3DModule.h"

#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Graphics/Texture3D/Texture3D.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/ParticleSystem/Modules/ExternalForcesModule.h"

namespace
{
// An ID can name an object of another class, so the type is checked before the cast; the none ID
// skips the lookup and also gives null.
Texture3D* Texture3DOfID(InstanceID id)
{
    Object* object = id == kInstanceIDNone ? nullptr : InstanceIDToObjectUnchecked(id);
    return object != nullptr && object->IsDerivedFrom<Texture3D>() ? static_cast<Texture3D*>(object) : nullptr;
}

// A force field's vector field reads the texels of a 3D texture's top level.
class VectorFieldTextures final : public ParticleVectorFieldTextures
{
public:
    bool GetSize(InstanceID id, int32_t& width, int32_t& height, int32_t& depth) override
    {
        Texture3D* texture = Texture3DOfID(id);
        if (texture == nullptr)
            return false;
        width = texture->GetDataWidth();
        height = texture->GetDataHeight();
        depth = texture->GetDepth();
        return true;
    }
    // A volume without pixels says so ("Texture has no data").
    bool GetPixels(InstanceID id, ColorRGBAf* out) override
    {
        Texture3D* texture = Texture3DOfID(id);
        if (texture == nullptr)
            return false;
        texture->GetPixels(out, 0);
        // The read itself returns nothing, so the data pointer tells a real read from a volume
        // without pixels.
        return texture->GetImageData() != nullptr;
    }
};

VectorFieldTextures s_VectorFieldTextures;

void InstallVectorFieldTextures()
{
    Seam<ParticleVectorFieldTextures>::Install(&s_VectorFieldTextures);
}

void RemoveVectorFieldTextures()
{
    Seam<ParticleVectorFieldTextures>::Install(nullptr);
}
} // namespace

void RegisterTexture3DModule(ModuleRegistration& registration)
{
    registration.SetEngineModule("Core", nullptr, nullptr);
    registration.AddClass(VELTO_MODULE_CLASS(Texture3D));
    registration.FillSeam(&InstallVectorFieldTextures);
    registration.AtShutdown(&RemoveVectorFieldTextures);
}
