/*
 * Keeps a render texture that is drawn by a material up to date, together with the textures it
 * reads. Each frame UpdateFrame rebuilds the update zones if they changed, matches the second
 * buffer to the settings, and compares material checksums to decide whether a new update is
 * needed. Drawing itself is queued with the manager. Dependencies are stored as instance ids on
 * both sides of each link, and the two free functions at the end use them to put textures in an
 * order where the ones being read come first.
 */
#include "Runtime/Graphics/RenderTexture/Custom/CustomRenderTexture.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Graphics/CopyTexture/CopyTexture.h"
#include "Runtime/Graphics/RenderTexture/Custom/CustomRenderTextureManager.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Utilities/StringFormat.h"

VELTO_IMPLEMENT_OBJECT_CLASS(CustomRenderTexture, CustomRenderTexture::kPersistentTypeID, "")
VELTO_IMPLEMENT_OBJECT_TRANSFER(CustomRenderTexture)

namespace
{
// The flags a second buffer must share with its texture.
constexpr int32_t kCustomSecondBufferFlags = kRTFlagSRGB | kRTFlagMipMap | kRTFlagGenerateMips;

// The sets hold ids rather than pointers, so an entry may name a texture that is gone. Callers
// have to test the result for null.
CustomRenderTexture* ResolveCustomRenderTexture(InstanceID id)
{
    return PPtr<CustomRenderTexture>::FromInstanceID(id).Get();
}
} // namespace

CustomRenderTexture::CustomRenderTexture(MemLabelId label, ObjectCreationMode mode) : RenderTexture(label, mode)
{
    // Made in code on the main thread: in the lists at once; loaded objects
    // join when they are awoken.
    if (mode == kCreateObjectDefault)
        RegisterWithManager();
}

void CustomRenderTexture::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // Loading may have replaced the zones, so the built arrays no longer count. Registration comes
    // before the refresh because the standing lists concern textures the manager knows.
    m_ZonesDirty = true;
    RegisterWithManager();
    if (CustomRenderTextureManager* manager = GetCustomRenderTextureManager())
        manager->RefreshStandingLists(*this);
}

void CustomRenderTexture::RegisterWithManager()
{
    if (m_Registered)
        return;
    if (CustomRenderTextureManager* manager = GetCustomRenderTextureManager())
    {
        manager->AddTexture(*this);
        // Set only when a manager was there to take the texture, so a call made too early can be
        // repeated later.
        m_Registered = true;
    }
}

void CustomRenderTexture::PrepareForDestruction()
{
    // The textures that read this one lose it as a dependency.
    CustomRenderTextureManager* manager = GetCustomRenderTextureManager();
    for (InstanceID id : m_Dependents)
        if (CustomRenderTexture* dependent = ResolveCustomRenderTexture(id))
        {
            // Changes only the other texture's set, so the set being walked stays intact. The
            // dependent is queued for a refresh because its links were built with this texture in
            // them.
            dependent->m_Dependencies.erase(GetInstanceID());
            if (manager != nullptr)
                manager->QueueDependencyRefresh(*dependent);
        }
    m_Dependents.clear();
    // Clears the other direction: the textures this one reads drop it from their dependents. This
    // has to happen while the object and its id still exist.
    Unlink();
    if (m_Registered && manager != nullptr)
        manager->RemoveTexture(*this);
    m_Registered = false;
    DropSecondBuffer();
    Super::PrepareForDestruction();
}

Material* CustomRenderTexture::GetMaterial() const
{
    return m_Material.Get();
}

Material* CustomRenderTexture::GetInitializationMaterial() const
{
    return m_InitMaterial.Get();
}

void CustomRenderTexture::SetUpdateMode(int mode)
{
    m_UpdateMode = mode;
    // An unregistered texture only stores the mode; AwakeAfterLoad refreshes the lists once it
    // registers. The same holds for SetInitializationMode.
    if (CustomRenderTextureManager* manager = GetCustomRenderTextureManager(); manager != nullptr && m_Registered)
        manager->RefreshStandingLists(*this);
}

void CustomRenderTexture::SetInitializationMode(int mode)
{
    m_InitMode = mode;
    if (CustomRenderTextureManager* manager = GetCustomRenderTextureManager(); manager != nullptr && m_Registered)
        manager->RefreshStandingLists(*this);
}

void CustomRenderTexture::SetUpdateZones(const CustomRenderTextureUpdateZone* zones, size_t count)
{
    // Copies the zones, so the caller's array may go away. The draw arrays keep their old contents
    // until the next BuildUpdateZones.
    m_UpdateZones.assign(zones, zones + count);
    m_ZonesDirty = true;
}

void CustomRenderTexture::UpdateFrame(float deltaTime)
{
    m_AccumulatedTime += deltaTime;
    RenderTexture::GetCreatedOrNull(this);
    BuildUpdateZones();
    EnsureDoubleBuffer();
    if (MaterialsChanged())
    {
        // Also stores the new checksums, so one material change asks for one update and not for
        // another in each later frame.
        RefreshDependencies();
        RequestUpdate(1);
    }
}

void CustomRenderTexture::AddZone(const Vector3f& center, const Vector3f& size, float rotation, int pass, bool copyBackFirst,
                                  float primitiveID)
{
    // The three arrays run in parallel, with one entry per zone. A command covers a run of
    // consecutive entries, so zones must be added in drawing order.
    m_ZoneCenters.push_back(Vector4f(center, 0.0f));
    m_ZoneSizesAndRotations.push_back(Vector4f(size, rotation));
    m_ZonePrimitiveIDs.push_back(primitiveID);
    if (!m_UpdateCommands.empty())
    {
        CustomRenderTextureUpdateCommand& last = m_UpdateCommands.back();
        const bool passesMatch = last.pass == pass || (IsOwnPass(last.pass) && IsOwnPass(pass));
        // A zone joins the last command if there is room, it needs no copy back first, and the
        // passes agree. Of three zones with the same pass where the last sets copyBackFirst, the
        // first two share a command and the third starts its own, since the copy has to happen
        // between them. Zones without the flag may then join that new command.
        if (last.count < kCustomRenderTextureMaxZonesPerCommand && !copyBackFirst && passesMatch)
        {
            ++last.count;
            return;
        }
    }
    m_UpdateCommands.push_back({pass, 1, copyBackFirst});
}

void CustomRenderTexture::BuildUpdateZones()
{
    if (!m_ZonesDirty)
        return;
    m_ZoneCenters.clear();
    m_ZoneSizesAndRotations.clear();
    m_ZonePrimitiveIDs.clear();
    m_UpdateCommands.clear();

    const bool pixels = m_UpdateZoneSpace == kCustomRenderTextureZoneSpacePixel;
    const float width = static_cast<float>(GetDataWidth());
    const float height = static_cast<float>(GetDataHeight());
    const float depth = static_cast<float>(GetVolumeDepth());
    if (m_UpdateZones.empty())
    {
        // No zones means one zone over the whole texture, with pass -1 and id 0. In pixel space a
        // 256 by 128 texture of depth 1 gets centre (128, 64, 0.5) and size (256, 128, 1).
        if (pixels)
            AddZone(Vector3f(width * 0.5f, height * 0.5f, depth * 0.5f), Vector3f(width, height, depth), 0.0f, -1, false, 0.0f);
        else
            AddZone(Vector3f(0.5f, 0.5f, 0.5f), Vector3f(1.0f, 1.0f, 1.0f), 0.0f, -1, false, 0.0f);
        m_ZonesDirty = false;
        return;
    }

    // Wrapped copies: the tests run on normalised units (centre and radius
    // divided by the size in pixel space); the shifts are one texture.
    const float shiftX = pixels ? width : 1.0f;
    const float shiftY = pixels ? height : 1.0f;
    // Falls back to 1 for a zero width, which avoids a division by zero.
    const float toUnitX = pixels && width > 0.0f ? 1.0f / width : 1.0f;
    const float toUnitY = pixels && height > 0.0f ? 1.0f / height : 1.0f;
    for (size_t i = 0; i < m_UpdateZones.size(); ++i)
    {
        const CustomRenderTextureUpdateZone& zone = m_UpdateZones[i];
        const float id = static_cast<float>(i);
        AddZone(zone.center, zone.size, zone.rotation, zone.pass, zone.copyBackFirst, id);
        if (!m_WrapUpdateZones)
            continue;
        // Half the diagonal is the radius of a circle around the zone, so the edge tests hold for
        // any rotation. They may add a copy that turns out to lie outside, but miss none.
        const float radius = 0.5f * std::sqrt(zone.size.x * zone.size.x + zone.size.y * zone.size.y);
        const float x = zone.center.x * toUnitX;
        const float y = zone.center.y * toUnitY;
        const float rx = radius * toUnitX;
        const float ry = radius * toUnitY;
        // The names give the direction the copy moves, not the edge that is crossed. A normalised
        // zone of 0.3 by 0.4 has radius 0.25; centred at (0.9, 0.5) it reaches 1.15 in x, so left
        // is set and one copy goes to (-0.1, 0.5).
        const bool left = x + rx > 1.0f;
        const bool right = x - rx < 0.0f;
        const bool down = y + ry > 1.0f;
        const bool up = y - ry < 0.0f;
        // Copies keep the id, pass and flag of their zone, so the shader sees them as the same
        // zone. With copyBackFirst set, each copy also starts a command of its own.
        auto copy = [&](float dx, float dy)
        {
            const Vector3f center(zone.center.x + dx, zone.center.y + dy, zone.center.z);
            AddZone(center, zone.size, zone.rotation, zone.pass, zone.copyBackFirst, id);
        };
        if (left)
            copy(-shiftX, 0.0f);
        if (right)
            copy(shiftX, 0.0f);
        if (down)
            copy(0.0f, -shiftY);
        if (up)
            copy(0.0f, shiftY);
        // A zone over a corner needs the diagonal copy as well: from (0.9, 0.9) the copies go to
        // (-0.1, 0.9), (0.9, -0.1) and (-0.1, -0.1). A zone large enough to cross all four edges
        // gets eight copies.
        if (left && down)
            copy(-shiftX, -shiftY);
        if (left && up)
            copy(-shiftX, shiftY);
        if (right && down)
            copy(shiftX, -shiftY);
        if (right && up)
            copy(shiftX, shiftY);
    }
    m_ZonesDirty = false;
}

void CustomRenderTexture::DropSecondBuffer()
{
    if (m_SecondBuffer == nullptr)
        return;
    RenderTexture* buffer = m_SecondBuffer;
    // Cleared first, so that GetTarget and CopyBackBuffer no longer see the buffer while it is
    // being released.
    m_SecondBuffer = nullptr;
    if (buffer->IsCreated())
        buffer->Release();
    // No render texture object outlives its use: the dropped buffer goes.
    Object::DeleteInstance(buffer);
}

void CustomRenderTexture::EnsureDoubleBuffer()
{
    if (!m_DoubleBuffered)
    {
        DropSecondBuffer();
        return;
    }
    if (m_SecondBuffer != nullptr)
    {
        const RenderTextureDesc& mine = GetDescriptor();
        const RenderTextureDesc& theirs = m_SecondBuffer->GetDescriptor();
        // Compares the fields that CreateDoubleBuffer copies, and of the flags only the three in
        // the mask. Other flags may differ between the two textures without forcing a new buffer.
        // A field added to one place belongs in the other too.
        const bool same = mine.width == theirs.width && mine.height == theirs.height && mine.volumeDepth == theirs.volumeDepth &&
                          mine.colorFormat == theirs.colorFormat && mine.dimension == theirs.dimension &&
                          mine.depthFormat == theirs.depthFormat && (mine.flags & kCustomSecondBufferFlags) == (theirs.flags & kCustomSecondBufferFlags);
        if (same)
            return;
        DropSecondBuffer();
    }
    CreateDoubleBuffer();
}

void CustomRenderTexture::CreateDoubleBuffer()
{
    // An existing buffer is kept even if it no longer matches; EnsureDoubleBuffer drops it before
    // calling.
    if (!m_DoubleBuffered || m_SecondBuffer != nullptr)
        return;
    RenderTexture* buffer = CreateObjectFromCode<RenderTexture>();
    buffer->SetHideFlags(kHideFlagsHiddenObject);
    buffer->SetName(Format("%s_2", GetName()).c_str());
    // The whole description is set before Create, which makes the surface from it.
    const RenderTextureDesc& desc = GetDescriptor();
    buffer->SetColorFormat(desc.colorFormat);
    buffer->SetWidth(desc.width);
    buffer->SetHeight(desc.height);
    buffer->SetVolumeDepth(desc.volumeDepth);
    buffer->SetSRGBReadWrite((desc.flags & kRTFlagSRGB) != 0);
    buffer->SetMipMap((desc.flags & kRTFlagMipMap) != 0);
    buffer->SetGenerateMips((desc.flags & kRTFlagGenerateMips) != 0);
    buffer->SetDepthFormat(desc.depthFormat);
    buffer->SetDimension(desc.dimension);
    m_SecondBuffer = buffer;
    buffer->Create();
}

void CustomRenderTexture::CopyBackBuffer()
{
    // Drawing goes to the second buffer, so its result has to be copied here before readers of
    // this texture see it. Without double buffering there is nothing to copy.
    if (m_DoubleBuffered && m_SecondBuffer != nullptr)
        CopyTexture(m_SecondBuffer, this);
}

RenderTexture* CustomRenderTexture::GetTarget()
{
    return m_DoubleBuffered && m_SecondBuffer != nullptr ? m_SecondBuffer : this;
}

bool CustomRenderTexture::InitializesFromMaterial() const
{
    return m_InitSource == kCustomRenderTextureInitFromMaterial && GetInitializationMaterial() != nullptr;
}

bool CustomRenderTexture::MaterialsChanged()
{
    // A missing material counts as unchanged. The initialization material is compared only while
    // it is the source in use.
    if (Material* material = GetMaterial(); material != nullptr && material->ComputeCRC() != m_MaterialHash)
        return true;
    if (InitializesFromMaterial() && GetInitializationMaterial()->ComputeCRC() != m_InitMaterialHash)
        return true;
    return false;
}

void CustomRenderTexture::Unlink()
{
    // Removes this texture from the other side first, because the ids needed for that are lost
    // once the own set is cleared.
    for (InstanceID id : m_Dependencies)
        if (CustomRenderTexture* dependency = ResolveCustomRenderTexture(id))
            dependency->m_Dependents.erase(GetInstanceID());
    m_Dependencies.clear();
}

void CustomRenderTexture::Link(Texture* texture)
{
    // Textures of other kinds need no ordering, and a texture that reads itself must not become
    // its own dependency. Since both sides are sets, linking the same texture twice changes
    // nothing.
    if (texture == nullptr || texture == this || !texture->IsDerivedFrom<CustomRenderTexture>())
        return;
    CustomRenderTexture& other = static_cast<CustomRenderTexture&>(*texture);
    m_Dependencies.insert(other.GetInstanceID());
    other.m_Dependents.insert(GetInstanceID());
}

void CustomRenderTexture::LinkTexturesOf(Material& material)
{
    // The saved properties are walked next, so the material has to be built by then.
    material.BuildIfNeeded();
    for (const auto& entry : material.GetSavedProperties().m_TexEnvs)
        Link(material.GetTexture(entry.first));
}

void CustomRenderTexture::RefreshDependencies()
{
    Material* material = GetMaterial();
    Material* initMaterial = GetInitializationMaterial();
    m_MaterialHash = material != nullptr ? material->ComputeCRC() : 0;
    // True only when the material exists, so the pointer needs no test of its own here.
    if (InitializesFromMaterial())
        m_InitMaterialHash = initMaterial->ComputeCRC();

    // Old links go first, so textures the materials no longer use do not stay behind as
    // dependencies.
    Unlink();
    Link(GetInitializationTexture());
    if (material != nullptr)
        LinkTexturesOf(*material);
    if (initMaterial != nullptr)
        LinkTexturesOf(*initMaterial);
}

void CustomRenderTexture::RequestUpdate(int count)
{
    // Without a manager the request is dropped, not kept for later.
    if (CustomRenderTextureManager* manager = GetCustomRenderTextureManager())
        manager->QueueUpdate(*this, count);
}

void CustomRenderTexture::RequestInitialize()
{
    if (CustomRenderTextureManager* manager = GetCustomRenderTextureManager())
        manager->QueueInitialize(*this);
}

std::set<InstanceID> CollectDependencyClosure(const CustomRenderTexture& texture)
{
    std::set<InstanceID> closure;
    const InstanceID self = texture.GetInstanceID();
    // Depth first from each direct dependency in ascending order.
    auto visit = [&](auto& visitSelf, const CustomRenderTexture& from) -> void
    {
        for (InstanceID id : from.GetDependencies())
        {
            // The id is inserted before the walk goes deeper, which ends cycles and visits shared
            // textures once. If A reads B and B reads both A and C, the closure of A is B and C; A
            // itself is left out.
            if (id == self || !closure.insert(id).second)
                continue;
            // An id whose texture is gone stays in the closure but leads no further.
            if (const CustomRenderTexture* next = ResolveCustomRenderTexture(id))
                visitSelf(visitSelf, *next);
        }
    };
    visit(visit, texture);
    return closure;
}

void SortByDependencies(dynamic_array<CustomRenderTexture*>& textures)
{
    const size_t count = textures.size();
    if (count < 2)
        return;
    struct Entry
    {
        CustomRenderTexture* texture;
        std::set<InstanceID> closure;
    };
    std::vector<Entry> left;
    left.reserve(count);
    // Closures are computed once up front, so the comparisons below are plain set lookups.
    for (CustomRenderTexture* texture : textures)
        left.push_back({texture, CollectDependencyClosure(*texture)});
    // Textures without dependencies first, in their order.
    std::stable_partition(left.begin(), left.end(), [](const Entry& entry) { return entry.closure.empty(); });

    // Then repeatedly the first texture that reads none of the textures still
    // waiting (a texture in a cycle with it does not hold it back).
    size_t out = 0;
    while (!left.empty())
    {
        // Stays 0 if every entry is blocked, so each round removes one entry and the loop ends.
        size_t pick = 0;
        for (size_t i = 0; i < left.size(); ++i)
        {
            bool blocked = false;
            const InstanceID id = left[i].texture->GetInstanceID();
            for (size_t j = 0; j < left.size() && !blocked; ++j)
            {
                if (j == i)
                    continue;
                const InstanceID other = left[j].texture->GetInstanceID();
                // Entry i waits for j if it reads j, directly or through others, and j does not
                // read it back. Take A reading B, B reading C, in the order A, B, C. The partition
                // gives C, A, B; C is taken, A waits for B, B is taken, then A, so the result is
                // C, B, A.
                blocked = other != id && left[i].closure.count(other) != 0 && left[j].closure.count(id) == 0;
            }
            if (!blocked)
            {
                pick = i;
                break;
            }
        }
        // Overwrites the caller's array in place, which works because the pointers were all copied
        // into the entries beforehand.
        textures[out++] = left[pick].texture;
        left.erase(left.begin() + static_cast<std::ptrdiff_t>(pick));
    }
}
