#include "Runtime/GfxDevice/DeviceStereoState.h"

#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

// Byte offsets in a constant block; each per-eye entry repeats at +64 (matrices)
// or +16 (vectors) for eye 1.
static constexpr uint32_t kStereoBlockProjection = 0;
static constexpr uint32_t kStereoBlockView = 128;
static constexpr uint32_t kStereoBlockInverseView = 256;
static constexpr uint32_t kStereoBlockViewProjection = 384;
static constexpr uint32_t kStereoBlockKind16 = 512;
static constexpr uint32_t kStereoBlockKind17 = 640;
static constexpr uint32_t kStereoBlockKind4 = 768;
static constexpr uint32_t kStereoBlockKind5 = 896;
static constexpr uint32_t kStereoBlockPosition = 1024;
static constexpr uint32_t kStereoBlockEyeConstants = 1056;

static DefaultGfxDeviceImpl s_DefaultStereoImplementation;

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

void DeviceStereoState::Initialize(ISinglePassStereoImpl* implementation, GfxDevice* device)
{
    if (implementation != nullptr)
        m_Implementation = implementation;
    m_Device = device;
    if (m_Device != nullptr)
    {
        m_Device->SetSinglePassStereo(0);
        m_Device->SetStereoEyeMask(3);
    }
    m_ActiveEye = kStereoEyeBoth;
    m_ConstantsSaved = false;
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
        if (m_Device != nullptr && m_Device->GetSinglePassStereo() == 1)
            m_Implementation->SetViewport(m_Device->GetViewport());
        m_ActiveEye = kStereoEyeBoth;
    }
    else
    {
        m_ActiveEye = 0;
    }
}

void DeviceStereoState::WriteMatrix(int block, uint32_t byteOffset, const Matrix4x4f& matrix)
{
    std::memcpy(m_ConstantBlocks[block] + byteOffset, matrix.m_Data, sizeof(matrix.m_Data));
    m_Implementation->SetConstantMatrix(block, byteOffset, matrix);
}

void DeviceStereoState::WriteVector(int block, uint32_t byteOffset, const Vector4f& vector)
{
    std::memcpy(m_ConstantBlocks[block] + byteOffset, &vector, sizeof(vector));
    m_Implementation->SetConstantVector(block, byteOffset, vector);
}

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
        m_Eyes[storedEye].projection = matrix;
        m_Eyes[storedEye].deviceProjection = deviceProjection;
        WriteMatrix(block, kStereoBlockProjection + matrixOffset, deviceProjection);
        break;
    }
    case kStereoMatrixView:
    {
        StoreEyeMatrix(storedEye, kind, matrix);
        Matrix4x4f inverse;
        Matrix4x4f::InvertAffine(matrix, inverse);
        WriteMatrix(block, kStereoBlockView + matrixOffset, matrix);
        WriteMatrix(block, kStereoBlockInverseView + matrixOffset, inverse);
        UpdateViewProjection(eye, true);
        if (eye == kStereoEyeBoth && m_SharedView)
        {
            StoreEyeMatrix(0, kind, matrix);
            StoreEyeMatrix(1, kind, matrix);
            UpdateViewProjection(0, false);
            UpdateViewProjection(1, false);
        }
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
        WriteVector(block, kStereoBlockPosition + 16u * storedEye, Vector4f(matrix.m_Data[12], matrix.m_Data[13], matrix.m_Data[14], 1.0f));
        break;
    default: ErrorString("Trying to set an unsupported stereo matrix."); break;
    }
}

void DeviceStereoState::GetStereoMatrix(int eye, int kind, Matrix4x4f& outMatrix) const
{
    if (!CheckStereoEye(eye, kStereoEyeBoth))
        return;
    const EyeMatrices& matrices = m_Eyes[eye == kStereoEyeBoth ? 0 : eye];
    switch (kind)
    {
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
    if (!storeOnly && m_Device != nullptr && m_Device->GetSinglePassStereo() == 1 && eye == m_ActiveEye)
        m_Implementation->SetViewport(rect);
}

RectInt DeviceStereoState::GetEyeViewport(int eye) const
{
    if (!CheckStereoEye(eye, 1))
        return RectInt(0, 0, 0, 0);
    return m_EyeViewports[eye];
}

void DeviceStereoState::SetEyeConstants(const Vector4f& leftEye, const Vector4f& rightEye)
{
    WriteVector(1, kStereoBlockEyeConstants, leftEye);
    WriteVector(1, kStereoBlockEyeConstants + 16u, rightEye);
}

void DeviceStereoState::SaveConstants()
{
    std::memcpy(m_ConstantBlocks[2], m_ConstantBlocks[1], kStereoConstantBlockSize);
    m_ConstantsSaved = true;
}

void DeviceStereoState::RestoreConstants()
{
    std::memcpy(m_ConstantBlocks[1], m_ConstantBlocks[2], kStereoConstantBlockSize);
    m_Implementation->UploadConstantBlock(1, m_ConstantBlocks[1]);
    m_ConstantsSaved = false;
}
