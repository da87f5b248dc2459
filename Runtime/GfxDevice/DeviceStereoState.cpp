/*
 * Holds the stereo matrices, viewports and scissors on the CPU, mirrors the shader-visible values
 * as bytes in constant blocks, and forwards changes to the back end's implementation. Block 0
 * carries the device's own matrices and those set for eye 2, block 1 carries eyes 0 and 1, and
 * block 2 is a saved copy of block 1. Setters change the mirror and the back end together, while
 * the overrides of a single draw go to the back end alone, so the mirror can undo them. The
 * device's stereo mode and eye mask are read afresh in BeforeDraw, Draw and AfterDraw, which
 * therefore must see the same values within one draw. Until Initialize supplies an implementation,
 * every call lands in a shared one that does nothing.
 */
#include "Runtime/GfxDevice/DeviceStereoState.h"

#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/PluginInterface.h"
#include "Runtime/GfxDevice/PropertyNameLookup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

// Byte offsets in a constant block; each per-eye entry repeats at +64 (matrices)
// or +16 (vectors) for eye 1.
static constexpr uint32_t kStereoBlockProjection = 0;
// A pair of 64-byte matrices takes 128 bytes, hence the step between the entries: eye 1's view
// lies at 128 + 64 = 192.
static constexpr uint32_t kStereoBlockView = 128;
static constexpr uint32_t kStereoBlockInverseView = 256;
static constexpr uint32_t kStereoBlockViewProjection = 384;
static constexpr uint32_t kStereoBlockKind16 = 512;
static constexpr uint32_t kStereoBlockKind17 = 640;
static constexpr uint32_t kStereoBlockKind4 = 768;
static constexpr uint32_t kStereoBlockKind5 = 896;
static constexpr uint32_t kStereoBlockPosition = 1024;
// The last entry: two 16-byte vectors from 1056 to 1087, which makes up the 1088 bytes of
// kStereoConstantBlockSize. An entry added after it needs a larger size, and shaders must declare
// the same layout.
static constexpr uint32_t kStereoBlockEyeConstants = 1056;

// One instance can serve all devices because it keeps no per-device state. It also means
// m_Implementation is not null after construction, so the methods call it unchecked.
static DefaultGfxDeviceImpl s_DefaultStereoImplementation;

// lastEye is inclusive: kStereoEyeBoth where eye 2 is accepted, 1 where a single eye must be
// named. Callers return at once on false, so a bad index never reaches the two-element arrays.
static bool CheckStereoEye(int eye, int lastEye)
{
    if (eye >= 0 && eye <= lastEye)
        return true;
    ErrorString(Format("Invalid stereo eye %d", eye).c_str());
    return false;
}

DeviceStereoState::DeviceStereoState() : m_Implementation(&s_DefaultStereoImplementation)
{
    std::memset(m_ConstantBlocks, 0, sizeof(m_ConstantBlocks));
    for (EyeMatrices& eye : m_Eyes)
    {
        eye.deviceProjection = Matrix4x4f::identity;
        eye.view = Matrix4x4f::identity;
        eye.viewProjection = Matrix4x4f::identity;
        eye.kind16 = Matrix4x4f::identity;
        eye.kind17 = Matrix4x4f::identity;
        eye.kind4 = Matrix4x4f::identity;
        eye.kind5 = Matrix4x4f::identity;
        eye.projection = Matrix4x4f::identity;
    }
    for (int i = 0; i < 2; ++i)
    {
        m_EyeViewports[i] = RectInt(0, 0, 0, 0);
        m_EyeScissorRects[i] = RectInt(0, 0, 0, 0);
    }
}

// A null implementation leaves the current one in place, which after construction is the one that
// does nothing.
void DeviceStereoState::Initialize(ISinglePassStereoImpl* implementation, GfxDevice* device)
{
    if (implementation != nullptr)
        m_Implementation = implementation;
    m_Device = device;
    // Block 0 covers the whole target for both eyes; block 1 puts the eyes
    // side by side.
    StoreVector(0, kStereoBlockEyeConstants, Vector4f(1.0f, 1.0f, 0.0f, 0.0f));
    // These vectors are only stored, not uploaded, since the buffers do not exist yet;
    // CreateConstantBlock below receives them as part of the initial data. They must therefore
    // stay ahead of those calls.
    StoreVector(0, kStereoBlockEyeConstants + 16u, Vector4f(1.0f, 1.0f, 0.0f, 0.0f));
    StoreVector(1, kStereoBlockEyeConstants, Vector4f(0.5f, 1.0f, 0.0f, 0.0f));
    // Scale in x and y, offset in z and w: eye 1's horizontal position 0.5 becomes 0.5 * 0.5 + 0.5
    // = 0.75, the middle of the right half.
    StoreVector(1, kStereoBlockEyeConstants + 16u, Vector4f(0.5f, 1.0f, 0.5f, 0.0f));
    m_Implementation->CreateConstantBlock(0, "VeltoStereoGlobals", kStereoConstantBlockSize, m_ConstantBlocks[0], 1.0f, 0.0f);
    m_Implementation->CreateConstantBlock(1, "VeltoStereoGlobals_LeftRight", kStereoConstantBlockSize, m_ConstantBlocks[1], 0.5f, 0.5f);
    // The buffers are bound for a back end's own implementation; the
    // construction-time reset with none binds nothing.
    if (m_Device != nullptr && implementation != nullptr)
    {
        const uint32_t leftRight = static_cast<uint32_t>(PropertyNameTextToID("VeltoStereoGlobals_LeftRight"));
        m_Device->LinkObjectsByID(leftRight, leftRight, static_cast<uint32_t>(PropertyNameTextToID("VeltoStereoGlobals")),
                                  kStereoConstantBlockSize);
        BindEyeIndexBuffers();
    }
    if (m_Device != nullptr)
    {
        m_Device->SetSinglePassStereo(0);
        m_Device->SetStereoEyeMask(3);
    }
    // Set after the device calls above, so that the active eye ends as 2 whatever they do to this
    // state.
    m_ActiveEye = kStereoEyeBoth;
    m_ConstantsSaved = false;
}

// Needs a device, which Initialize checks before calling. The sizes given to LinkObjectsByID must
// match the data: eight floats are 32 bytes, four integers 16.
void DeviceStereoState::BindEyeIndexBuffers()
{
    void (*setData)(GfxDevice&, int32_t, const void*, uint32_t) = GetGfxDeviceServices().setConstantBufferData;
    auto set = [&](const char* name, const void* data, uint32_t size) {
        // A device service may be absent; the data is then skipped, but the names are still
        // linked.
        if (setData != nullptr)
            setData(*m_Device, PropertyNameTextToID(name), data, size);
    };
    auto id = [](const char* name) { return static_cast<uint32_t>(PropertyNameTextToID(name)); };
    if (m_Implementation->m_UsesEyeIndexArrays)
    {
        const float zeros[8] = {};
        // Four equal values per eye: the first 16 bytes belong to eye 0, the last 16 to eye 1.
        const float leftRight[8] = {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f};
        set("VeltoStereoEyeIndices", zeros, sizeof(zeros));
        set("VeltoStereoEyeIndices_LeftRight", leftRight, sizeof(leftRight));
        m_Device->LinkObjectsByID(id("VeltoStereoEyeIndices_LeftRight"), id("VeltoStereoEyeIndices_LeftRight"), id("VeltoStereoEyeIndices"), 32);
    }
    else if (m_Device->GetRenderer() != 21)
    {
        const int32_t zero[4] = {};
        const int32_t right[4] = {1, 0, 0, 0};
        set("VeltoStereoEyeIndex", zero, sizeof(zero));
        set("VeltoEyeIndex_Left", zero, sizeof(zero));
        set("VeltoEyeIndex_Right", right, sizeof(right));
        m_Device->LinkObjectsByID(id("VeltoEyeIndex_Left"), id("VeltoEyeIndex_Right"), id("VeltoStereoEyeIndex"), 16);
    }
}

void DeviceStereoState::SetMode(int mode)
{
    if (mode == 1)
    {
        m_Implementation->SetViewport(m_EyeViewports[0]);
        m_ActiveEye = 0;
    }
    else if (mode == 0)
    {
        // The device is asked for its mode during the change, so its full viewport comes back only
        // if it still reports mode 1 here. Storing the new mode in the device before this call
        // would leave an eye's viewport in force.
        if (m_Device != nullptr && m_Device->GetSinglePassStereo() == 1)
            m_Implementation->SetViewport(m_Device->GetViewport());
        m_ActiveEye = kStereoEyeBoth;
    }
    else
    {
        m_ActiveEye = 0;
    }
}

// Updates the mirror and the back end together. AfterDraw and SaveConstants read the mirror, so a
// lasting change must come through here and not go straight to the implementation.
void DeviceStereoState::WriteMatrix(int block, uint32_t byteOffset, const Matrix4x4f& matrix)
{
    std::memcpy(m_ConstantBlocks[block] + byteOffset, matrix.m_Data, sizeof(matrix.m_Data));
    m_Implementation->SetConstantMatrix(block, byteOffset, matrix);
}

void DeviceStereoState::StoreVector(int block, uint32_t byteOffset, const Vector4f& vector)
{
    std::memcpy(m_ConstantBlocks[block] + byteOffset, &vector, sizeof(vector));
}

void DeviceStereoState::WriteVector(int block, uint32_t byteOffset, const Vector4f& vector)
{
    std::memcpy(m_ConstantBlocks[block] + byteOffset, &vector, sizeof(vector));
    m_Implementation->SetConstantVector(block, byteOffset, vector);
}

// The projection is not handled here because it is kept in two forms, and the view-projection
// because it is derived; both kinds fall to the default and change nothing.
void DeviceStereoState::StoreEyeMatrix(int storedEye, int kind, const Matrix4x4f& matrix)
{
    EyeMatrices& eye = m_Eyes[storedEye];
    switch (kind)
    {
    case kStereoMatrixView: eye.view = matrix; break;
    case kStereoMatrixKind4: eye.kind4 = matrix; break;
    case kStereoMatrixKind5: eye.kind5 = matrix; break;
    case kStereoMatrixKind16: eye.kind16 = matrix; break;
    case kStereoMatrixKind17: eye.kind17 = matrix; break;
    default: break;
    }
}

void DeviceStereoState::SetStereoMatrix(int eye, int kind, const Matrix4x4f& matrix)
{
    if (!CheckStereoEye(eye, kStereoEyeBoth))
        return;
    // Eye 2 shares the kept slot of eye 0 but not its block, so setting either replaces what
    // GetStereoMatrix returns for both. For example, the view of eye 1 goes to block 1 at 128 + 64
    // = 192, that of eye 2 to block 0 at 128.
    const int storedEye = eye == kStereoEyeBoth ? 0 : eye;
    const int block = eye == kStereoEyeBoth ? 0 : 1;
    const uint32_t matrixOffset = 64u * storedEye;

    switch (kind)
    {
    case kStereoMatrixProjection:
    {
        Matrix4x4f deviceProjection = matrix;
        if (m_Device != nullptr)
            m_Device->ConvertToDeviceProjection(deviceProjection);
        // Both forms are kept: the caller's for reading back, the converted one for shaders and
        // for the view-projection. The view-projection is not rebuilt in this case; setting the
        // view afterwards or calling UpdateViewProjection picks up the new projection.
        m_Eyes[storedEye].projection = matrix;
        m_Eyes[storedEye].deviceProjection = deviceProjection;
        WriteMatrix(block, kStereoBlockProjection + matrixOffset, deviceProjection);
        break;
    }
    case kStereoMatrixView:
    {
        // The view must be stored first, because UpdateViewProjection below multiplies the kept
        // copy, not the argument.
        StoreEyeMatrix(storedEye, kind, matrix);
        Matrix4x4f inverse;
        Matrix4x4f::InvertAffine(matrix, inverse);
        WriteMatrix(block, kStereoBlockView + matrixOffset, matrix);
        WriteMatrix(block, kStereoBlockInverseView + matrixOffset, inverse);
        UpdateViewProjection(eye, true);
        break;
    }
    case kStereoMatrixKind16:
    case kStereoMatrixKind17:
    case kStereoMatrixKind4:
    {
        StoreEyeMatrix(storedEye, kind, matrix);
        const uint32_t base = kind == kStereoMatrixKind16 ? kStereoBlockKind16 : kind == kStereoMatrixKind17 ? kStereoBlockKind17 : kStereoBlockKind4;
        WriteMatrix(block, base + matrixOffset, matrix);
        break;
    }
    case kStereoMatrixKind5:
        StoreEyeMatrix(storedEye, kind, matrix);
        WriteMatrix(block, kStereoBlockKind5 + matrixOffset, matrix);
        // Elements 12 to 14 also go out as a vector with w = 1, so both stay in step; eye 1's
        // lands at 1024 + 16 = 1040.
        WriteVector(block, kStereoBlockPosition + 16u * storedEye, Vector4f(matrix.m_Data[12], matrix.m_Data[13], matrix.m_Data[14], 1.0f));
        break;
    default:
        ErrorString("Trying to set an unsupported stereo matrix.");
        ErrorString("Invalid param to SetStereoMatrix()");
        // Kind 3 ends here too, since the view-projection can only be computed, not set. Returning
        // keeps the refused matrix out of the shared-view step below.
        return;
    }
    // With a shared view, what is set for both eyes is both eyes' view.
    if (eye == kStereoEyeBoth && m_SharedView)
    {
        StoreEyeMatrix(0, kStereoMatrixView, matrix);
        StoreEyeMatrix(1, kStereoMatrixView, matrix);
        UpdateViewProjection(0, false);
        UpdateViewProjection(1, false);
    }
}

void DeviceStereoState::GetStereoMatrix(int eye, int kind, Matrix4x4f& outMatrix) const
{
    if (!CheckStereoEye(eye, kStereoEyeBoth))
        return;
    const EyeMatrices& matrices = m_Eyes[eye == kStereoEyeBoth ? 0 : eye];
    switch (kind)
    {
    // Returns the projection as it was set, not the form converted for the device. A refused eye
    // or kind leaves outMatrix untouched.
    case kStereoMatrixProjection: outMatrix = matrices.projection; break;
    case kStereoMatrixView: outMatrix = matrices.view; break;
    case kStereoMatrixViewProjection: outMatrix = matrices.viewProjection; break;
    case kStereoMatrixKind4: outMatrix = matrices.kind4; break;
    case kStereoMatrixKind5: outMatrix = matrices.kind5; break;
    case kStereoMatrixKind16: outMatrix = matrices.kind16; break;
    case kStereoMatrixKind17: outMatrix = matrices.kind17; break;
    default: ErrorString("Trying to get an unsupported stereo matrix."); break;
    }
}

// Without upload only the kept matrix changes and the constant block goes on holding the earlier
// product. With it, eye 1's goes to block 1 at 384 + 64 = 448.
void DeviceStereoState::UpdateViewProjection(int eye, bool upload)
{
    if (!CheckStereoEye(eye, kStereoEyeBoth))
        return;
    const int storedEye = eye == kStereoEyeBoth ? 0 : eye;
    EyeMatrices& matrices = m_Eyes[storedEye];
    MultiplyMatrices4x4(&matrices.deviceProjection, &matrices.view, &matrices.viewProjection);
    if (upload)
        WriteMatrix(eye == kStereoEyeBoth ? 0 : 1, kStereoBlockViewProjection + 64u * storedEye, matrices.viewProjection);
}

// The three mono uploads fill the eye 0 entries of block 0 and leave the kept eye matrices alone,
// so GetStereoMatrix does not see these values.
void DeviceStereoState::UploadMonoProjection(const Matrix4x4f& deviceProjection)
{
    WriteMatrix(0, kStereoBlockProjection, deviceProjection);
}

void DeviceStereoState::UploadMonoView(const Matrix4x4f& view, const Matrix4x4f& inverseView, const Matrix4x4f& viewProjection)
{
    WriteMatrix(0, kStereoBlockView, view);
    WriteMatrix(0, kStereoBlockInverseView, inverseView);
    WriteMatrix(0, kStereoBlockViewProjection, viewProjection);
}

void DeviceStereoState::UploadMonoViewProjection(const Matrix4x4f& viewProjection)
{
    WriteMatrix(0, kStereoBlockViewProjection, viewProjection);
}

void DeviceStereoState::SetEyeViewport(int eye, const RectInt& rect, bool storeOnly)
{
    if (!CheckStereoEye(eye, 1))
        return;
    m_EyeViewports[eye] = rect;
    // Only the eye being drawn in mode 1 takes effect at once; the other eye's rectangle waits in
    // m_EyeViewports until NextEye switches to it.
    if (!storeOnly && m_Device != nullptr && m_Device->GetSinglePassStereo() == 1 && eye == m_ActiveEye)
        m_Implementation->SetViewport(rect);
}

RectInt DeviceStereoState::GetEyeViewport(int eye) const
{
    if (!CheckStereoEye(eye, 1))
        return RectInt(0, 0, 0, 0);
    return m_EyeViewports[eye];
}

// Only block 1 changes; block 0 keeps the whole-target vectors from Initialize.
void DeviceStereoState::SetEyeConstants(const Vector4f& leftEye, const Vector4f& rightEye)
{
    WriteVector(1, kStereoBlockEyeConstants, leftEye);
    WriteVector(1, kStereoBlockEyeConstants + 16u, rightEye);
}

// There is a single save slot, so a second save replaces the first. Block 2 is CPU memory only and
// is never handed to the implementation.
void DeviceStereoState::SaveConstants()
{
    std::memcpy(m_ConstantBlocks[2], m_ConstantBlocks[1], kStereoConstantBlockSize);
    m_ConstantsSaved = true;
}

// Call it only after SaveConstants, which AreConstantsSaved tells; block 2 is all zeros before the
// first save. The kept eye matrices are not part of the save and stay as they are.
void DeviceStereoState::RestoreConstants()
{
    std::memcpy(m_ConstantBlocks[1], m_ConstantBlocks[2], kStereoConstantBlockSize);
    m_Implementation->UploadConstantBlock(1, m_ConstantBlocks[1]);
    m_ConstantsSaved = false;
}

bool DeviceStereoState::IsScissorOn() const
{
    return m_Device != nullptr && m_Device->IsScissorEnabled();
}

void DeviceStereoState::SetEyeScissorRects(const RectInt& leftEye, const RectInt& rightEye)
{
    m_Implementation->SetEyeScissorRects(leftEye, rightEye);
    m_EyeScissorRects[0] = leftEye;
    m_EyeScissorRects[1] = rightEye;
    // With active eye 2 no single rectangle applies, so the implementation has just the pair from
    // above.
    if (m_ActiveEye == 0 || m_ActiveEye == 1)
        m_Implementation->SetScissorRect(m_EyeScissorRects[m_ActiveEye]);
}

void DeviceStereoState::BeforeDraw()
{
    const int mask = m_Device != nullptr ? m_Device->GetStereoEyeMask() : 3;
    const int mode = m_Device != nullptr ? m_Device->GetSinglePassStereo() : 0;
    if (mask != 3 && (mode == 2 || mode == 3))
    {
        // The eye not targeted gets a zero projection, so its copy of the
        // geometry collapses; the kept block still holds the real one.
        m_SingleEye = mask != 1;
        const Matrix4x4f zero = Matrix4x4f::zero;
        // Mask bit 0 stands for eye 0 and bit 1 for eye 1. Mask 1 thus zeroes eye 1's matrices at
        // bytes 64 and 448, mask 2 those of eye 0 at 0 and 384. Using WriteMatrix here would
        // overwrite the mirror and leave AfterDraw nothing to restore from.
        m_Implementation->SetConstantMatrix(1, mask == 1 ? kStereoBlockProjection + 64u : kStereoBlockProjection, zero);
        m_Implementation->SetConstantMatrix(1, mask == 1 ? kStereoBlockViewProjection + 64u : kStereoBlockViewProjection, zero);
        if (mask == 2)
        {
            // Drawing for eye 1 alone needs its own viewport and scissor; AfterDraw puts those of
            // eye 0 back.
            m_Implementation->SetViewport(m_EyeViewports[1]);
            if (IsScissorOn())
                m_Implementation->SetScissorRect(m_EyeScissorRects[1]);
        }
    }
    if (mode == 1 && m_Device != nullptr && m_Device->GetRenderer() == 21 && (m_ActiveEye == 0 || m_ActiveEye == 1))
        m_Implementation->SetViewport(m_EyeViewports[m_ActiveEye]);
    // The flag is false at the start of a draw and true when NextEye switches eyes within one.
    m_Implementation->SetActiveEye(m_ActiveEye, false);
}

void DeviceStereoState::Draw(const StereoDrawArguments& arguments)
{
    const int mask = m_Device != nullptr ? m_Device->GetStereoEyeMask() : 3;
    const int mode = m_Device != nullptr ? m_Device->GetSinglePassStereo() : 0;
    if (mode == 1)
    {
        // With both eyes targeted, a true answer to this query means that neither of the draws
        // below is issued.
        if (mask == 3 && QueryRenderingExtensions(8, kRenderingExtensionQueryAnyTrue))
            return;
        // Starting with the eye already active saves a switch: with mask 3 one draw goes 0 then 1,
        // and the next goes 1 then 0. With mask 1 and eye 1 active, the first test fails and
        // NextEye moves to eye 0 before the only draw.
        const int eye = m_ActiveEye == 1 ? 1 : 0;
        const int bit = eye == 0 ? 1 : 2;
        if ((mask & bit) != 0)
            m_Implementation->Draw(arguments, false);
        if ((mask & (3 ^ bit)) != 0)
        {
            NextEye();
            m_Implementation->Draw(arguments, false);
        }
        return;
    }
    m_Implementation->Draw(arguments, mode == 2 ? m_SingleEye : false);
}

void DeviceStereoState::NextEye()
{
    // Anything but 1 leads to eye 1, so the following calls always index a real eye.
    m_ActiveEye = m_ActiveEye == 1 ? 0 : 1;
    m_Implementation->SetViewport(m_EyeViewports[m_ActiveEye]);
    if (IsScissorOn())
        m_Implementation->SetScissorRect(m_EyeScissorRects[m_ActiveEye]);
    m_Implementation->SetActiveEye(m_ActiveEye, true);
}

void DeviceStereoState::AfterDraw()
{
    const int mask = m_Device != nullptr ? m_Device->GetStereoEyeMask() : 3;
    const int mode = m_Device != nullptr ? m_Device->GetSinglePassStereo() : 0;
    // The same condition as in BeforeDraw, so this runs just when matrices were zeroed. If mask or
    // mode changed in between, the zeros would stay in the back end's buffer.
    if (mask == 3 || (mode != 2 && mode != 3))
        return;
    m_SingleEye = true;
    const uint32_t eyeOffset = mask == 1 ? 64u : 0u;
    for (uint32_t base : {kStereoBlockProjection, kStereoBlockViewProjection})
    {
        Matrix4x4f kept;
        std::memcpy(kept.m_Data, m_ConstantBlocks[1] + base + eyeOffset, sizeof(kept.m_Data));
        // Goes straight to the implementation, as the mirror already holds this value.
        m_Implementation->SetConstantMatrix(1, base + eyeOffset, kept);
    }
    if (mask == 2)
    {
        m_Implementation->SetViewport(m_EyeViewports[0]);
        if (IsScissorOn())
            m_Implementation->SetScissorRect(m_EyeScissorRects[0]);
    }
}
