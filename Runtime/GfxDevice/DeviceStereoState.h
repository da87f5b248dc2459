#pragma once

#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector4.h"

class GfxBuffer;
class GfxDevice;
class VertexDeclaration;
struct DrawBuffersRange;
struct VertexStreamSource;

// What a device's draw hands to the stereo state, which passes it on to the
// back end's implementation once per eye.
struct StereoDrawArguments
{
    GfxBuffer* indexBuffer = nullptr;
    uint32_t indexStride = 2;
    const VertexStreamSource* streams = nullptr;
    int streamCount = 0;
    const DrawBuffersRange* ranges = nullptr;
    int rangeCount = 0;
    VertexDeclaration* vertexDecl = nullptr;
};

// How a back end takes the per-eye values of single-pass stereo: viewports,
// scissors, the active eye, the two constant blocks and the stereo draw.
class ISinglePassStereoImpl
{
public:
    virtual ~ISinglePassStereoImpl() = default;

    virtual void SetViewport(const RectInt& rect) = 0;
    virtual void SetEyeScissorRects(const RectInt& leftEye, const RectInt& rightEye) = 0;
    virtual void SetScissorRect(const RectInt& rect) = 0;
    virtual void SetActiveEye(int eye, bool flag) = 0;
    virtual void CreateConstantBlock(int block, const char* bufferName, uint32_t size, const void* data, float scale, float offset) = 0;
    virtual void UploadConstantBlock(int block, const void* data) = 0;
    virtual void SetConstantMatrix(int block, uint32_t byteOffset, const Matrix4x4f& matrix) = 0;
    virtual void SetConstantVector(int block, uint32_t byteOffset, const Vector4f& vector) = 0;
    virtual void Draw(const StereoDrawArguments& arguments, bool singleEye) = 0;

    // Whether the implementation reads the eye-index arrays.
    bool m_UsesEyeIndexArrays = false;
};

// The implementation of a device without single-pass stereo: does nothing.
class DefaultGfxDeviceImpl : public ISinglePassStereoImpl
{
public:
    void SetViewport(const RectInt&) override {}
    void SetEyeScissorRects(const RectInt&, const RectInt&) override {}
    void SetScissorRect(const RectInt&) override {}
    void SetActiveEye(int, bool) override {}
    void CreateConstantBlock(int, const char*, uint32_t, const void*, float, float) override {}
    void UploadConstantBlock(int, const void*) override {}
    void SetConstantMatrix(int, uint32_t, const Matrix4x4f&) override {}
    void SetConstantVector(int, uint32_t, const Vector4f&) override {}
    void Draw(const StereoDrawArguments&, bool) override {}
};

// Matrix kinds of the per-eye matrices.
enum StereoMatrixKind
{
    kStereoMatrixProjection = 0,
    kStereoMatrixView = 1,
    kStereoMatrixViewProjection = 3, // read only
    kStereoMatrixKind4 = 4,
    kStereoMatrixKind5 = 5,
    kStereoMatrixKind16 = 16,
    kStereoMatrixKind17 = 17,
};

// Eye 2 stands for both eyes (and for no single eye as the active eye).
constexpr int kStereoEyeBoth = 2;
constexpr uint32_t kStereoConstantBlockSize = 1088;

// The single-pass stereo state every device embeds: the per-eye matrices kept
// for reading back, their copies in the constant blocks that shaders read,
// the per-eye viewports and scissors, the active eye and the back end's
// implementation. Eyes are 0 and 1; operations that take eye 2 apply to both.
// An eye outside those is refused with the error "Invalid stereo eye %d".
class DeviceStereoState
{
public:
    DeviceStereoState();
    DeviceStereoState(const DeviceStereoState&) = delete;
    DeviceStereoState& operator=(const DeviceStereoState&) = delete;

    // Keeps the implementation (the do-nothing one when null) and the device;
    // writes the eyes' scale and offset vectors, has the implementation make
    // the two constant blocks ("VeltoStereoGlobals", "VeltoStereoGlobals_LeftRight"),
    // binds them and the eye-index buffers on the device, then sets the
    // device's stereo mode to 0, the active eye to 2 and the eye mask to 3.
    void Initialize(ISinglePassStereoImpl* implementation, GfxDevice* device);
    // Applies a single-pass stereo mode: 0 none, 1 alternating eyes, 2 both.
    void SetMode(int mode);

    // Kinds 0, 1, 4, 5, 16 and 17; eyes 0 to 2 (2 stands for eye 0 in the kept
    // matrices and for block 0 in the constants).
    void SetStereoMatrix(int eye, int kind, const Matrix4x4f& matrix);
    // Kinds 0, 1, 3, 4, 5, 16 and 17; an other kind logs "Trying to get an
    // unsupported stereo matrix." and leaves the output alone.
    void GetStereoMatrix(int eye, int kind, Matrix4x4f& outMatrix) const;
    // The eye's view-projection = device projection x view (eye 2: both), and
    // unless skipped, its upload into the eye's constant block.
    void UpdateViewProjection(int eye, bool upload);

    // The device's own matrices changed: block 0 gets the projection at 0;
    // the view at 128, its inverse at 256 and the view-projection at 384; or
    // the view-projection alone at 384.
    void UploadMonoProjection(const Matrix4x4f& deviceProjection);
    void UploadMonoView(const Matrix4x4f& view, const Matrix4x4f& inverseView, const Matrix4x4f& viewProjection);
    void UploadMonoViewProjection(const Matrix4x4f& viewProjection);

    void SetEyeViewport(int eye, const RectInt& rect, bool storeOnly);
    RectInt GetEyeViewport(int eye) const;
    int GetActiveEye() const { return m_ActiveEye; }

    // Hands both rectangles to the implementation and keeps them; the active
    // eye's becomes the implementation's scissor.
    void SetEyeScissorRects(const RectInt& leftEye, const RectInt& rightEye);

    // Around every draw of the device: BeforeDraw (per-draw constants), Draw
    // (once per targeted eye in mode 1, once otherwise), AfterDraw.
    void BeforeDraw();
    void Draw(const StereoDrawArguments& arguments);
    void NextEye();
    void AfterDraw();
    bool IsSingleEye() const { return m_SingleEye; }

    // Set while single-pass stereo is active: the device's own view and
    // projection changes go to both eyes.
    void SetSharedViewFlag(bool shared) { m_SharedView = shared; }
    bool GetSharedViewFlag() const { return m_SharedView; }

    // The two per-eye vectors of the device's stereo constants.
    void SetEyeConstants(const Vector4f& leftEye, const Vector4f& rightEye);
    // Block 1 aside into block 2 and back (uploaded).
    void SaveConstants();
    void RestoreConstants();
    bool AreConstantsSaved() const { return m_ConstantsSaved; }

    const uint8_t* GetConstantBlock(int block) const { return m_ConstantBlocks[block]; }
    ISinglePassStereoImpl* GetImplementation() const { return m_Implementation; }

private:
    struct EyeMatrices
    {
        Matrix4x4f deviceProjection;
        Matrix4x4f view;
        Matrix4x4f viewProjection;
        Matrix4x4f kind16;
        Matrix4x4f kind17;
        Matrix4x4f kind4;
        Matrix4x4f kind5;
        Matrix4x4f projection;
    };

    void WriteMatrix(int block, uint32_t byteOffset, const Matrix4x4f& matrix);
    void WriteVector(int block, uint32_t byteOffset, const Vector4f& vector);
    void StoreVector(int block, uint32_t byteOffset, const Vector4f& vector);
    void BindEyeIndexBuffers();
    bool IsScissorOn() const;
    void StoreEyeMatrix(int storedEye, int kind, const Matrix4x4f& matrix);

    alignas(16) uint8_t m_ConstantBlocks[3][kStereoConstantBlockSize];
    EyeMatrices m_Eyes[2];
    RectInt m_EyeViewports[2];
    RectInt m_EyeScissorRects[2];
    int m_ActiveEye = kStereoEyeBoth;
    ISinglePassStereoImpl* m_Implementation;
    GfxDevice* m_Device = nullptr;
    bool m_SharedView = false;
    bool m_ConstantsSaved = false;
    bool m_SingleEye = true;
};
