// Fuzz target of the stored sprite, sprite render data and sprite atlas
// reads, followed by what uses a loaded sprite: its awake, the bounds, UV and
// padding queries, the three array copies the script getters return, the UV
// regeneration and an upload to a recording device.
//
// Input: a record stored with its tree (TreeAndBytesInput.h's form); bits 1
// and 2 of the flag byte choose the record (0 sprite, 1 render data, 2 atlas,
// 3 sprite again). VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus
// there and exits.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Common/SpritesRegistration.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlasManager.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/Fuzz/ObjectFuzzSupport.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Serialize/Fuzz/TreeAndBytesInput.h"
#include "Runtime/Utilities/Fuzz/FuzzSupport.h"

namespace
{
// Made once in LLVMFuzzerInitialize and shared by the inputs that follow, so the functions below
// use the device and the texture but must not delete them.
RecordingGfxDevice* s_Device;
Texture2D* s_Texture;

// Buffers the recording device hands out: real objects, gone on delete.
void CreateFuzzBuffer(void*, RecordingGfxDevice&, const GfxRecordedCall& call, void* result)
{
    // The descriptor is the recorded call's first argument. The result is untyped memory that
    // receives the new pointer itself, so its bytes are copied there.
    GfxBuffer* buffer = new GfxBuffer(call.Get<const GfxBufferDesc&>(0));
    std::memcpy(result, &buffer, sizeof(buffer));
}

void DeleteFuzzBuffer(void*, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    delete call.Get<GfxBuffer*>(0);
}

// The values of bits 1 and 2 after the flag byte is shifted right once. The seeds shift them back,
// so the atlas goes in as 2 << 1 = 4 and bit 0 stays free.
enum StoredSpriteRecord
{
    kStoredSprite = 0,
    kStoredRenderData = 1,
    kStoredAtlas = 2,
};

// Used for render data read alone and, through UseSprite, for a loaded sprite's. The three array
// copies run on the data as it was read, before DropInconsistentMesh can change it; the UV
// regeneration and the upload follow.
void UseRenderData(SpriteRenderData& renderData)
{
    dynamic_array<Vector2f> points(kMemTempAlloc);
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    renderData.GetVertexPositions(points);
    renderData.GetTexCoords(points);
    renderData.GetIndices(indices);
    renderData.DropInconsistentMesh();
    // Puts the shared 4 by 4 texture in place of the record's own reference, so that GenerateUVs
    // has a texture; the rectangle passed to it covers that texture whole.
    renderData.texture = s_Texture;
    renderData.GenerateUVs(true, Vector2f(0.5f, 0.5f), Rectf(0, 0, 4, 4));
    renderData.UploadIfDirty();
    // The device outlives the input. Without these two steps, buffers and recorded calls would
    // pile up from one input to the next.
    renderData.ReleaseGPUBuffers();
    s_Device->ClearLog();
}

// The awake comes first, so the queries see the sprite as a load leaves it. Clearing the atlas
// manager at the end keeps one input's state from reaching the next.
void UseSprite(Sprite& sprite)
{
    sprite.AwakeAfterLoad(kAwakeLoadedFromDisk);
    sprite.GetBounds(true, false, true);
    sprite.GetBounds();
    sprite.GetOuterUVs();
    sprite.GetInnerUVs();
    sprite.GetPadding();
    sprite.PrepareRenderData(true);
    UseRenderData(sprite.GetRenderData());
    GetSpriteAtlasManager().Clear();
}

// Ties a fresh sprite to the loaded atlas by key and tag and registers the atlas, all before the
// sprite's awake, so that the awake can meet a matching atlas.
void UseAtlas(SpriteAtlas& atlas)
{
    Sprite* sprite = CreateObjectFromCode<Sprite>();
    // Takes the first key and stops; with an empty map the sprite keeps the key it was created
    // with.
    for (const auto& entry : atlas.GetRenderDataMap())
    {
        sprite->SetRenderDataKey(entry.key);
        break;
    }
    sprite->GetAtlasTags().push_back(atlas.GetTag());
    GetSpriteAtlasManager().Register(atlas.GetInstanceID());
    sprite->AwakeAfterLoad(kAwakeLoadedFromDisk);
    sprite->GetOuterUVs();
    // Deleted before the manager's update, so that the update runs with the sprite already gone.
    Object::DeleteInstance(sprite);
    GetSpriteAtlasManager().Update();
    GetSpriteAtlasManager().Clear();
}

void WriteSpriteSeeds(const char* folder)
{
    Sprite* sprite = CreateObjectFromCode<Sprite>();
    sprite->SetName("Seed");
    sprite->Initialize(*s_Texture, Rectf(0, 0, 4, 4), Vector2f(0.5f, 0.5f), 0, kSpriteMeshTypeFullRect, Vector4f(1, 1, 1, 1), false, 100, -1,
                       nullptr, nullptr, false);
    // Tag, bone and weights give the seed's arrays at least one element to start from.
    sprite->GetAtlasTags().push_back(core::string("ui"));
    SpriteBone bone;
    bone.name = "root";
    sprite->GetBones().push_back(bone);
    BoneWeights4 weights[4] = {};
    sprite->GetRenderData().SetBoneWeights(weights, 4);
    TypeTree tree;
    GenerateTypeTree(*sprite, tree, kNoTransferFlags);
    const std::vector<uint8_t> bytes = WriteBinaryWith([sprite](StreamBinaryWriter& writer) { sprite->DispatchTransferWrite(writer); });
    WriteFuzzSeed(folder, "sprite", MakeTreeAndBytesSeed(kStoredSprite << 1, tree, bytes));
    // The same tree and bytes, passed with bit 0 of the flag set: 0 << 1 | 1 is 1.
    WriteFuzzSeed(folder, "sprite-swapped", MakeTreeAndBytesSeed(kStoredSprite << 1 | 1, tree, bytes));

    SpriteRenderData& renderData = sprite->GetRenderData();
    TypeTree renderDataTree;
    BuildTypeTree(renderData, renderDataTree);
    const std::vector<uint8_t> renderDataBytes = WriteBinary(renderData);
    WriteFuzzSeed(folder, "render-data", MakeTreeAndBytesSeed(kStoredRenderData << 1, renderDataTree, renderDataBytes));
    // Versions 1 and 2 read the older layouts.
    for (int version : {1, 2})
    {
        // The version changes in a copy of the tree; the bytes remain those of the current layout.
        TypeTree older = renderDataTree;
        older.GetNode(0).m_Version = version;
        WriteFuzzSeed(folder, "render-data-version-" + std::to_string(version), MakeTreeAndBytesSeed(kStoredRenderData << 1, older, renderDataBytes));
    }

    SpriteAtlas* atlas = CreateObjectFromCode<SpriteAtlas>();
    atlas->SetTag("ui");
    atlas->AddPackedSprite(sprite, "Seed");
    SpriteAtlasData packed;
    packed.textureRect = Rectf(0, 0, 2, 2);
    // Stored under the sprite's own key, so the map has an entry for UseAtlas to take.
    atlas->AddRenderData(sprite->GetRenderDataKey(), packed);
    TypeTree atlasTree;
    GenerateTypeTree(*atlas, atlasTree, kNoTransferFlags);
    const std::vector<uint8_t> atlasBytes = WriteBinaryWith([atlas](StreamBinaryWriter& writer) { atlas->DispatchTransferWrite(writer); });
    WriteFuzzSeed(folder, "atlas", MakeTreeAndBytesSeed(kStoredAtlas << 1, atlasTree, atlasBytes));
    Object::DeleteInstance(atlas);
    Object::DeleteInstance(sprite);
}
} // namespace

// Order matters: classes are registered before the type registry is initialized, and the hooks and
// the device are in place before the texture is created.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterObjectModelClasses();
    RegisterClass_Texture("Core");
    RegisterClass_Texture2D("Core");
    RegisterSpriteClasses();
    InitializeTypeRegistry();
    RegisterDefaultSafeReadConverters();
    s_Device = new RecordingGfxDevice();
    s_Device->SetHook(kGfxOpCreateBuffer, &CreateFuzzBuffer, nullptr);
    s_Device->SetHook(kGfxOpDeleteBuffer, &DeleteFuzzBuffer, nullptr);
    SetGfxDevice(s_Device);
    Texture::InitializeClass();
    Texture2D::InitializeClass();
    s_Texture = CreateObjectFromCode<Texture2D>();
    s_Texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1, nullptr, 0);
    // Comes after the texture, which the seeds' sprite needs, and before the console is silenced.
    WriteFuzzSeedsAndExitWhenAsked(&WriteSpriteSeeds);
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // Bit 0 is shifted out: a flag byte of 5 gives 2, the atlas. The value 3 has no name and falls
    // to the default, the sprite.
    switch ((data[0] >> 1) & 3)
    {
        case kStoredRenderData:
            ReadTreeAndBytesInput<SpriteRenderData>(data, size, [](SpriteRenderData& renderData) { UseRenderData(renderData); });
            break;
        case kStoredAtlas:
            ReadObjectTreeAndBytesInput<SpriteAtlas>(data, size, &UseAtlas);
            break;
        default:
            ReadObjectTreeAndBytesInput<Sprite>(data, size, &UseSprite);
            break;
    }
    return 0;
}
