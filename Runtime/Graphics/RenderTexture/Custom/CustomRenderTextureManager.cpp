/*
 * Draws the contents of custom render textures once per frame, through a single manager that lives
 * between Create and Destroy. Requests collect in queues that one frame empties, while textures in
 * every-frame mode stay in standing lists. Update refreshes dependencies, lets each texture
 * prepare itself, runs the initialisations and then the updates, each update list in dependency
 * order. Work goes slice by slice: a slice becomes the active target, then InitializeSlice or
 * UpdateSlice draws into it. The lists hold bare pointers, so RemoveTexture has to run before a
 * texture is freed.
 */
#include "Runtime/Graphics/RenderTexture/Custom/CustomRenderTextureManager.h"

#include <algorithm>

#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Camera/Blit/Blit.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/Graphics/GraphicsHelper/ProceduralDraws.h"
#include "Runtime/Graphics/GraphicsHelper/RenderTargetClear.h"
#include "Runtime/Graphics/RenderTexture/Custom/CustomRenderTexture.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
// Null before Create and after Destroy, so callers of the getter have to expect null.
CustomRenderTextureManager* s_CustomRenderTextureManager = nullptr;

// Compare function "always", depth writes off.
constexpr uint8_t kCustomTextureDepthAlways = 8;
constexpr int kCustomTextureTopologyTriangles = 0;
constexpr int kCustomTextureCubeFaces = 6;

// Removes every occurrence, not just the first, because the update queue may hold the same texture
// several times. The remaining entries keep their order.
void EraseTextureEntries(dynamic_array<CustomRenderTexture*>& list, CustomRenderTexture* texture)
{
    list.erase(std::remove(list.begin(), list.end(), texture), list.end());
}

bool ListsTexture(const dynamic_array<CustomRenderTexture*>& list, const CustomRenderTexture* texture)
{
    return std::find(list.begin(), list.end(), texture) != list.end();
}

// The number of separate targets a full redraw needs: 6 for a cube, the volume depth for a 3D
// texture (32 for a depth of 32), otherwise 1.
int CustomTextureSliceCount(const CustomRenderTexture& texture)
{
    switch (texture.GetDimension())
    {
    case kTexDimCube:
        return kCustomTextureCubeFaces;
    case kTexDim3D:
        return texture.GetVolumeDepth();
    default:
        return 1;
    }
}

// Turns one slice index into the right kind of target: a face for cubes, a depth slice for 3D,
// neither for the rest (face -1, depth slice 0). The dimension comes from the texture, while the
// target may be its second buffer.
void ActivateCustomTextureSlice(RenderTexture* target, const CustomRenderTexture& texture, int slice)
{
    const TextureDimension dimension = texture.GetDimension();
    RenderTexture::SetActive(target, 0, dimension == kTexDimCube ? slice : -1, dimension == kTexDim3D ? slice : 0);
}

} // namespace

CustomRenderTextureManager* GetCustomRenderTextureManager()
{
    return s_CustomRenderTextureManager;
}

CustomRenderTextureManager::CustomRenderTextureManager()
    : m_Centers("CustomRenderTextureCenters"), m_SizesAndRotations("CustomRenderTextureSizesAndRotations"),
      m_PrimitiveIDs("CustomRenderTexturePrimitiveIDs"), m_Parameters("CustomRenderTextureParameters"), m_Info("_CustomRenderTextureInfo"),
      m_SelfTexture2D("_SelfTexture2D"), m_SelfTexture3D("_SelfTexture3D"), m_SelfTextureCube("_SelfTextureCube")
{
}

CustomRenderTextureManager::~CustomRenderTextureManager()
{
    // Looked up by id, so a material that was already destroyed elsewhere comes back as null and
    // is not deleted twice.
    if (Material* material = GetBlitMaterial())
        Object::DeleteInstance(material);
}

// Resolves the stored id on each call instead of keeping a pointer, which could outlive the
// material. Returns null when no material was made, when it is gone, or when the id now belongs to
// an object of another type.
Material* CustomRenderTextureManager::GetBlitMaterial() const
{
    Object* object = m_BlitMaterial == kInstanceIDNone ? nullptr : InstanceIDToObjectNoLoad(m_BlitMaterial);
    return object != nullptr && object->IsDerivedFrom<Material>() ? static_cast<Material*>(object) : nullptr;
}

void CustomRenderTextureManager::Create()
{
    if (s_CustomRenderTextureManager != nullptr)
        return;
    s_CustomRenderTextureManager = new CustomRenderTextureManager();
    GetDeviceResourceCallbackLists().recreate.Register(&CustomRenderTextureManager::OnResourcesRecreated);
}

void CustomRenderTextureManager::Destroy()
{
    if (s_CustomRenderTextureManager == nullptr)
        return;
    // Unregistered before the delete, so that a device callback cannot reach a manager that is
    // being freed.
    GetDeviceResourceCallbackLists().recreate.Unregister(&CustomRenderTextureManager::OnResourcesRecreated);
    delete s_CustomRenderTextureManager;
    s_CustomRenderTextureManager = nullptr;
}

// May be called again for a texture that is already listed: it is not added twice, but its
// dependencies are queued again and its standing lists are brought in line with its modes.
void CustomRenderTextureManager::AddTexture(CustomRenderTexture& texture)
{
    if (!ListsTexture(m_Textures, &texture))
        m_Textures.push_back(&texture);
    QueueDependencyRefresh(texture);
    RefreshStandingLists(texture);
}

// Has to cover every list that can hold the texture, including both refresh arrays, since an entry
// left behind would be a dangling pointer. No new sort is needed, because erasing keeps the order
// of the others.
void CustomRenderTextureManager::RemoveTexture(CustomRenderTexture& texture)
{
    EraseTextureEntries(m_Textures, &texture);
    EraseTextureEntries(m_InitializationQueue, &texture);
    EraseTextureEntries(m_StandingInitializations, &texture);
    EraseTextureEntries(m_StandingUpdates, &texture);
    EraseTextureEntries(m_UpdateQueue, &texture);
    EraseTextureEntries(m_DependencyRefresh[0], &texture);
    EraseTextureEntries(m_DependencyRefresh[1], &texture);
}

// Compares the mode with the current membership and acts only on a difference, so repeated calls
// neither duplicate an entry nor force a sort. Only the update list is marked for sorting;
// standing initialisations run in the order they were added.
void CustomRenderTextureManager::RefreshStandingLists(CustomRenderTexture& texture)
{
    const bool updates = texture.GetUpdateMode() == kCustomRenderTextureModeEveryFrame;
    if (updates != ListsTexture(m_StandingUpdates, &texture))
    {
        if (updates)
            m_StandingUpdates.push_back(&texture);
        else
            EraseTextureEntries(m_StandingUpdates, &texture);
        m_StandingUpdatesNeedSort = 1;
    }
    const bool initializations = texture.GetInitializationMode() == kCustomRenderTextureModeEveryFrame;
    if (initializations != ListsTexture(m_StandingInitializations, &texture))
    {
        if (initializations)
            m_StandingInitializations.push_back(&texture);
        else
            EraseTextureEntries(m_StandingInitializations, &texture);
    }
}

void CustomRenderTextureManager::QueueDependencyRefresh(CustomRenderTexture& texture)
{
    dynamic_array<CustomRenderTexture*>& current = m_DependencyRefresh[m_CurrentRefresh];
    if (!ListsTexture(current, &texture))
        current.push_back(&texture);
    // The standing updates keep their dependency order.
    m_StandingUpdatesNeedSort = 1;
}

// Adds one entry per requested update, so a count of 3 gives three draws in the next frame that is
// served. Zero or a negative count adds nothing.
void CustomRenderTextureManager::QueueUpdate(CustomRenderTexture& texture, int count)
{
    if (texture.GetUpdateMode() == kCustomRenderTextureModeEveryFrame)
        return;
    for (int i = 0; i < count; ++i)
        m_UpdateQueue.push_back(&texture);
}

void CustomRenderTextureManager::QueueInitialize(CustomRenderTexture& texture)
{
    if (texture.GetInitializationMode() == kCustomRenderTextureModeEveryFrame)
        return;
    // Unlike updates, initialisations are not counted: several requests before the next frame
    // collapse into one.
    if (!ListsTexture(m_InitializationQueue, &texture))
        m_InitializationQueue.push_back(&texture);
}

// Runs on the first Update and again whenever the device resources are recreated. The blit
// material is kept if it still exists, but the depth state is made anew each time because it
// belongs to the device. Without the blit shader, initialising from a texture draws nothing.
void CustomRenderTextureManager::CreateResources()
{
    m_ResourcesCreated = 1;
    if (GetBlitMaterial() == nullptr)
        if (Shader* shader = GetScriptMapper().FindShader("Hidden/BlitCopy"))
            m_BlitMaterial = Material::CreateMaterial(shader, kHideFlagsHiddenObject)->GetInstanceID();
    GfxDepthState depth = {};
    depth.depthWrite = 0;
    depth.depthFunc = kCustomTextureDepthAlways;
    m_DepthState = GetGfxDevice().CreateDepthState(depth);
}

void CustomRenderTextureManager::OnResourcesRecreated()
{
    CustomRenderTextureManager* manager = s_CustomRenderTextureManager;
    if (manager == nullptr)
        return;
    manager->CreateResources();
    const Vector4f zeros[kCustomRenderTextureMaxZonesPerCommand] = {};
    const float zeroIDs[kCustomRenderTextureMaxZonesPerCommand] = {};
    // A copy: the requests below do not change the list, but a texture's
    // material may belong to another.
    const dynamic_array<CustomRenderTexture*> textures = manager->m_Textures;
    for (CustomRenderTexture* texture : textures)
    {
        if (Material* material = texture->GetMaterial())
        {
            material->SetVectorArray(manager->m_Centers, zeros, kCustomRenderTextureMaxZonesPerCommand);
            material->SetVectorArray(manager->m_SizesAndRotations, zeros, kCustomRenderTextureMaxZonesPerCommand);
            material->SetFloatArray(manager->m_PrimitiveIDs, zeroIDs, kCustomRenderTextureMaxZonesPerCommand);
        }
        // The contents have to be produced again, so the texture starts from its initial state and
        // gets one update. In every-frame mode these requests are ignored, as the standing lists
        // serve the texture anyway.
        texture->RequestInitialize();
        texture->RequestUpdate(1);
    }
}

void CustomRenderTextureManager::RunDependencyRefresh()
{
    // Entries added while a round runs land in the other array and are taken
    // in the next round.
    for (;;)
    {
        // The round is copied, its array cleared and the index flipped before any texture is
        // refreshed. A texture queued during the loop therefore cannot disturb the iteration or be
        // cleared unseen. The rounds stop once one of them queues nothing new.
        const dynamic_array<CustomRenderTexture*> round = m_DependencyRefresh[m_CurrentRefresh];
        m_DependencyRefresh[m_CurrentRefresh].clear();
        m_CurrentRefresh ^= 1;
        for (CustomRenderTexture* texture : round)
            texture->RefreshDependencies();
        if (m_DependencyRefresh[m_CurrentRefresh].empty())
            break;
    }
}

void CustomRenderTextureManager::Update(bool force)
{
    TimeManager* time = GetTimeManager();
    const int32_t frame = time != nullptr ? time->GetFrameCount() : 0;
    // Several calls in one frame do the work once, unless a call is forced.
    if (frame == m_LastFrame && !force)
        return;
    m_LastFrame = frame;
    if (!m_ResourcesCreated)
        CreateResources();
    // Comes before the lists run, because their sorting relies on current dependencies.
    RunDependencyRefresh();

    const float deltaTime = time != nullptr ? time->GetDeltaTime() : 0.0f;
    // Iterates over a copy, so a texture added to the manager during UpdateFrame does not
    // invalidate the loop.
    const dynamic_array<CustomRenderTexture*> textures = m_Textures;
    for (CustomRenderTexture* texture : textures)
        texture->UpdateFrame(deltaTime);

    // Initialisations go before updates, so a texture asked for both in one frame is updated from
    // its fresh initial contents rather than having the update overwritten.
    InitializeList(m_InitializationQueue);
    InitializeList(m_StandingInitializations);
    // The queue is filled in request order each frame and so is always sorted. The standing list
    // is sorted in place and keeps that order, so it needs sorting only after its members or
    // dependencies changed.
    UpdateList(m_UpdateQueue, true);
    UpdateList(m_StandingUpdates, m_StandingUpdatesNeedSort != 0);

    m_UpdateQueue.clear();
    m_InitializationQueue.clear();
    m_StandingUpdatesNeedSort = 0;
}

void CustomRenderTextureManager::SetSliceProperties(Material& material, CustomRenderTexture& texture, int slice) const
{
    const float depth = static_cast<float>(texture.GetVolumeDepth());
    const bool is3D = texture.GetDimension() == kTexDim3D;
    material.SetVector(m_Info, Vector4f(static_cast<float>(texture.GetDataWidth()), static_cast<float>(texture.GetDataHeight()), depth,
                                        static_cast<float>(slice)));
    const float pixels = texture.GetUpdateZoneSpace() == kCustomRenderTextureZoneSpacePixel ? 1.0f : 0.0f;
    // The second component is where the slice starts within the depth: slice 1 of 4 gives 0.25. A
    // depth of zero gives 0 instead of a division by zero.
    material.SetVector(m_Parameters, Vector4f(pixels, depth != 0.0f ? static_cast<float>(slice) / depth : 0.0f, is3D ? 1.0f : 0.0f, 0.0f));
}

// Chooses between three sources: the initialisation material, a plain clear when there is no
// texture, or a blit of the texture with the colour. The clear acts on whatever target is active,
// so the caller has to activate the slice first. Without a shader pass context only the clear can
// run.
void CustomRenderTextureManager::InitializeSlice(CustomRenderTexture& texture, RenderTexture* target, int slice)
{
    ShaderPassContext* context = GetGlobalShaderPassContext();
    const TextureDimension dimension = texture.GetDimension();
    const int face = dimension == kTexDimCube ? slice : -1;
    const int depthSlice = dimension == kTexDim3D ? slice : 0;
    if (texture.InitializesFromMaterial())
    {
        if (context == nullptr)
            return;
        // Dereferenced without a check, so InitializesFromMaterial may return true only when the
        // material exists.
        Material& material = *texture.GetInitializationMaterial();
        SetSliceProperties(material, texture, slice);
        BlitTextureWithMaterial(*context, nullptr, target, depthSlice, material, 0, 0, face, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
    }
    else if (Texture* source = texture.GetInitializationTexture(); source == nullptr)
    {
        GetGfxDevice().Clear(kClearTargetColor, texture.GetInitializationColor(), 1.0f, 0);
    }
    else if (Material* blit = context != nullptr ? GetBlitMaterial() : nullptr)
    {
        static const FastPropertyName kColor("_Color");
        static const FastPropertyName kMainTex("_MainTex");
        blit->SetColor(kColor, texture.GetInitializationColor());
        blit->SetTexture(kMainTex, source);
        BlitTextureWithMaterial(*context, nullptr, target, depthSlice, *blit, 0, 0, face, Vector2f(1.0f, 1.0f),
                                Vector2f(0.0f, 0.0f));
    }
}

void CustomRenderTextureManager::InitializeList(const dynamic_array<CustomRenderTexture*>& textures)
{
    RenderTexture* previous = RenderTexture::GetActive(0);
    bool initialized = false;
    for (CustomRenderTexture* texture : textures)
    {
        const int slices = CustomTextureSliceCount(*texture);
        for (int slice = 0; slice < slices; ++slice)
        {
            RenderTexture* target = texture->GetTarget();
            ActivateCustomTextureSlice(target, *texture, slice);
            InitializeSlice(*texture, target, slice);
            // GetTarget gave the second buffer here, so the texture itself is initialised too.
            // Both need it: UpdateList copies the second buffer over the texture before drawing,
            // which would otherwise replace the initial contents with old ones.
            if (texture->IsDoubleBuffered())
            {
                ActivateCustomTextureSlice(texture, *texture, slice);
                InitializeSlice(*texture, texture, slice);
            }
            initialized = true;
        }
    }
    if (initialized)
        RenderTexture::SetActive(previous, 0, -1, 0);
}

// Expects the slice to be the active target already. Without a material or a pass context nothing
// is drawn, though UpdateList still counts the update and restarts the period.
void CustomRenderTextureManager::UpdateSlice(CustomRenderTexture& texture, int slice)
{
    Material* material = texture.GetMaterial();
    ShaderPassContext* context = GetGlobalShaderPassContext();
    if (material == nullptr || context == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetViewport(RectInt{0, 0, texture.GetDataWidth(), texture.GetDataHeight()});

    // A pass can read the previous state only when it draws into the second buffer. With a single
    // buffer the texture is the target itself, so null is bound instead of sampling what is being
    // written.
    Texture* self = texture.IsDoubleBuffered() ? &texture : nullptr;
    const TextureDimension dimension = texture.GetDimension();
    // All three properties are set each time, so that only the one matching the dimension holds a
    // texture and nothing stays bound from another texture that shares the material.
    material->SetTexture(m_SelfTexture2D, dimension == kTexDim2D ? self : nullptr);
    material->SetTexture(m_SelfTexture3D, dimension == kTexDim3D ? self : nullptr);
    material->SetTexture(m_SelfTextureCube, dimension == kTexDimCube ? self : nullptr);
    SetSliceProperties(*material, texture, slice);
    device.SetDepthState(m_DepthState);

    const dynamic_array<CustomRenderTextureUpdateCommand>& commands = texture.GetUpdateCommands();
    const dynamic_array<Vector4f>& centers = texture.GetZoneCenters();
    const dynamic_array<Vector4f>& sizes = texture.GetZoneSizesAndRotations();
    const dynamic_array<float>& ids = texture.GetZonePrimitiveIDs();
    // Index of the command's first zone in the shared zone arrays. With commands of 16 and 4
    // zones, the second starts at 16.
    size_t first = 0;
    for (size_t i = 0; i < commands.size(); ++i)
    {
        const CustomRenderTextureUpdateCommand& command = commands[i];
        // The first command needs no copy of its own, since UpdateList has copied the buffer back
        // before the first slice.
        if (i > 0 && command.copyBackFirst)
            texture.CopyBackBuffer();
        const int pass = command.pass == -1 ? texture.GetShaderPass() : command.pass;
        // The arrays hold 16 entries: the command's zones, then zeros.
        Vector4f runCenters[kCustomRenderTextureMaxZonesPerCommand] = {};
        Vector4f runSizes[kCustomRenderTextureMaxZonesPerCommand] = {};
        float runIDs[kCustomRenderTextureMaxZonesPerCommand] = {};
        const size_t count = std::min<size_t>(static_cast<size_t>(command.count), kCustomRenderTextureMaxZonesPerCommand);
        for (size_t z = 0; z < count && first + z < centers.size(); ++z)
        {
            runCenters[z] = centers[first + z];
            runSizes[z] = sizes[first + z];
            runIDs[z] = ids[first + z];
        }
        material->SetVectorArray(m_Centers, runCenters, kCustomRenderTextureMaxZonesPerCommand);
        material->SetVectorArray(m_SizesAndRotations, runSizes, kCustomRenderTextureMaxZonesPerCommand);
        material->SetFloatArray(m_PrimitiveIDs, runIDs, kCustomRenderTextureMaxZonesPerCommand);
        // Comes after the property writes, since setting the pass is what hands the material's
        // values to the draw.
        material->SetPass(pass, *context);
        // Two triangles, thus six vertices, for each zone: a command with 3 zones draws 18.
        DrawProcedural(kCustomTextureTopologyTriangles, 6 * command.count, 1);
        first += static_cast<size_t>(command.count);
    }
}

void CustomRenderTextureManager::UpdateList(dynamic_array<CustomRenderTexture*>& textures, bool sort)
{
    if (sort)
        SortByDependencies(textures);
    RenderTexture* previous = RenderTexture::GetActive(0);
    bool drawn = false;
    for (CustomRenderTexture* texture : textures)
    {
        // With a period of 0.5, a texture at 0.3 accumulated seconds is skipped and one at 0.5 is
        // drawn. A period of zero draws every time. Queued updates of textures in other modes
        // ignore the period.
        if (texture->GetUpdateMode() == kCustomRenderTextureModeEveryFrame && texture->GetUpdatePeriod() > texture->GetAccumulatedTime())
            continue;
        // Restarts from zero rather than subtracting the period, so any overshoot is dropped: 0.6
        // against a period of 0.5 does not carry 0.1 over.
        texture->SetAccumulatedTime(0.0f);
        // Brings the last result into the texture so the pass can read it. When double buffered,
        // the new result then stays in the second buffer until a later copy.
        texture->CopyBackBuffer();

        const TextureDimension dimension = texture->GetDimension();
        int begin = 0;
        int end = 1;
        if (dimension == kTexDimCube)
        {
            end = kCustomTextureCubeFaces;
        }
        else if (dimension == kTexDim3D)
        {
            const int depth = texture->GetVolumeDepth();
            end = depth;
            const dynamic_array<CustomRenderTextureUpdateZone>& zones = texture->GetUpdateZones();
            if (!zones.empty())
            {
                // Normalised zones are scaled by the depth, while pixel zones already count in
                // slices. With depth 8, centre 0.5 and size 0.5, the start is 0.25, begin is 2 and
                // end is 6, so slices 2 to 5 are drawn.
                const float scale = texture->GetUpdateZoneSpace() == kCustomRenderTextureZoneSpacePixel ? 1.0f : static_cast<float>(depth);
                // Starts as an inverted range that the first zone replaces. The result spans all
                // zones, so slices lying between two separate zones are visited as well.
                begin = INT32_MAX;
                end = INT32_MIN;
                for (const CustomRenderTextureUpdateZone& zone : zones)
                {
                    const float start = zone.center.z - zone.size.z * 0.5f;
                    begin = std::min(begin, static_cast<int>(start * scale));
                    end = std::max(end, static_cast<int>((start + zone.size.z) * scale));
                }
                // Slices outside the texture are skipped.
                begin = std::max(begin, 0);
                end = std::min(end, depth);
            }
        }
        for (int slice = begin; slice < end; ++slice)
        {
            // Bit n of the mask enables face n: 0x3F draws all six faces, 0x05 only faces 0 and 2.
            if (dimension == kTexDimCube && (texture->GetCubemapFaceMask() & (1u << slice)) == 0)
                continue;
            ActivateCustomTextureSlice(texture->GetTarget(), *texture, slice);
            UpdateSlice(*texture, slice);
            drawn = true;
        }
        texture->CountUpdate();
    }
    // The previous target is restored only if a slice was activated; when every texture was
    // skipped, the active target was never changed.
    if (drawn)
        RenderTexture::SetActive(previous, 0, -1, 0);
}
