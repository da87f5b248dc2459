/*
 * Sizes and places root canvases drawn in screen space. DriveCanvasRectTransform picks the roots
 * to drive and walks down through the nested canvases, while DriveRootRectTransform turns a
 * camera's view or a display's size into a rect size, a scale and, for overlays, a world position.
 * Camera canvases get their position separately from PlaceCameraCanvas, which follows the camera's
 * pose. Both jobs are entered through UpdateCanvasRectTransform and PlaceCanvasInFrontOfCamera,
 * which first offer the work to a CanvasServices slot. GetCanvasGeometryBounds stands apart and
 * caches the merged bounds of a canvas tree.
 */
#include "Runtime/UI/CanvasPlacement.h"

#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasServices.h"

namespace
{
RectTransform* CanvasRectTransform(Canvas& canvas)
{
    GameObject* gameObject = canvas.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryComponent<RectTransform>() : nullptr;
}

// Compares exactly, so a canvas whose scale has not changed is not written again.
bool SetLocalScaleWhenDifferent(Transform& transform, float scale)
{
    const Vector3f current = transform.GetLocalScale();
    if (current.x == scale && current.y == scale && current.z == scale)
        return false;
    transform.SetLocalScale(Vector3f(scale, scale, scale));
    return true;
}

// The direction from the camera through the centre of its viewport, in the
// camera's own space: straight ahead, unless a physical camera's lens shift
// moves the centre off the axis.
Vector3f ViewportCentreDirection(Camera& camera)
{
    if (camera.GetOrthographic() || !camera.GetUsePhysicalProperties())
        return Vector3f(0.0f, 0.0f, 1.0f);
    // The ratios give the sideways offset at depth 1: with (0,0) = 1.5 and (0,2) = 0.3, dx is 0.2,
    // so a plane distance of 10 puts the centre 2 units aside. A zero diagonal gives no offset
    // instead of a division by zero. Since z stays 1, the plane distance is a depth and not a
    // length along the ray.
    const Matrix4x4f& projection = camera.GetProjectionMatrix();
    const float dx = projection(0, 0) != 0.0f ? projection(0, 2) / projection(0, 0) : 0.0f;
    const float dy = projection(1, 1) != 0.0f ? projection(1, 2) / projection(1, 1) : 0.0f;
    return Vector3f(dx, dy, 1.0f);
}

void DriveRootRectTransform(Canvas& canvas, RectTransform& rect, bool placeCamera)
{
    rect.SetAnchorMin(Vector2f(0.0f, 0.0f));
    rect.SetAnchorMax(Vector2f(0.0f, 0.0f));
    rect.SetPivot(Vector2f(0.5f, 0.5f));

    const float scaleFactor = canvas.GetScaleFactor();
    const int32_t mode = canvas.GetRenderMode();
    Vector2f size(0.0f, 0.0f);
    float scale = scaleFactor;
    // Entry was decided on the canvas's own render mode, but the branches follow GetRenderMode. A
    // camera canvas without a camera keeps a zero size and the plain scale factor.
    Camera* camera = mode == Canvas::kScreenSpaceCamera ? canvas.GetCamera() : nullptr;
    if (mode == Canvas::kScreenSpaceCamera && camera != nullptr)
    {
        const Rectf pixelRect = camera->GetPixelRect(true);
        const float height = pixelRect.height;
        const Vector2f frustum = camera->GetFrustumSize(canvas.GetPlaneDistance());
        float unitFactor = 1.0f;
        if (height == 0.0f || std::isnan(height))
            size = Vector2f(pixelRect.width, pixelRect.height);
        else
        {
            // World units per pixel at the plane distance. A frustum of 16 x 9 over 1080 pixels
            // gives 0.00833 and a size of 1920 x 1080. With a scale factor of 2 the rect becomes
            // 960 x 540 at scale 0.01667, which spans 16 x 9 units again.
            unitFactor = frustum.y / height;
            size = unitFactor == 0.0f ? Vector2f(0.0f, 0.0f) : Vector2f(frustum.x / unitFactor, frustum.y / unitFactor);
        }
        scale = unitFactor * scaleFactor;
    }
    else if (mode == Canvas::kScreenSpaceOverlay)
        size = GetDisplaySize(canvas.GetTargetDisplay());

    // Both anchors sit at the same point, so the size delta is the rect's whole size. It is
    // divided by the scale factor because the scale multiplies it back.
    const Vector2f sizeDelta(size.x / scaleFactor, size.y / scaleFactor);
    const Vector2f currentDelta = rect.GetSizeDelta();
    if (currentDelta.x != sizeDelta.x || currentDelta.y != sizeDelta.y)
        rect.SetSizeDelta(sizeDelta);

    if (mode == Canvas::kScreenSpaceCamera)
    {
        SetLocalScaleWhenDifferent(rect, scale);
        if (placeCamera)
            PlaceCanvasInFrontOfCamera(canvas);
        return;
    }

    // With a centred pivot, half the display size puts the lower left corner at the world origin:
    // 1920 x 1080 is centred at (960, 540).
    const Vector3f centre(size.x * 0.5f, size.y * 0.5f, 0.0f);
    Vector3f centreInParent = centre;
    if (Transform* parent = rect.GetParent())
        centreInParent = parent->InverseTransformPoint(centre);
    const Vector2f anchored = rect.GetAnchoredPosition();
    const float dx = anchored.x - centreInParent.x;
    const float dy = anchored.y - centreInParent.y;
    // The limit applies to a squared distance, so it ignores offsets up to 0.0001.
    if (dx * dx + dy * dy > 0.00000001f)
        rect.SetAnchoredPosition(Vector2f(centre.x, centre.y));
    Matrix3x3f worldScale = Matrix3x3f::identity;
    worldScale(0, 0) = scale;
    worldScale(1, 1) = scale;
    worldScale(2, 2) = scale;
    rect.SetWorldTRS(centre, Quaternionf::identity(), worldScale);
}

} // namespace

// A root canvas in another mode keeps its rect as it is. Nested canvases are visited in either
// case, with camera placement on whatever the caller passed.
void DriveCanvasRectTransform(Canvas& canvas, bool placeCamera)
{
    if (canvas.IsRootCanvas() && (canvas.GetOwnRenderMode() == Canvas::kScreenSpaceOverlay ||
                                  canvas.GetOwnRenderMode() == Canvas::kScreenSpaceCamera))
    {
        if (RectTransform* rect = CanvasRectTransform(canvas))
            DriveRootRectTransform(canvas, *rect, placeCamera);
    }
    // A nested canvas is laid out by its parent's toolkit; its own nested
    // canvases may still hold something to drive.
    for (Canvas* nested : canvas.GetNestedCanvases())
        UpdateCanvasRectTransform(*nested, true);
}

void PlaceCameraCanvas(Canvas& canvas)
{
    if (!canvas.IsRootCanvas() || canvas.GetRenderMode() != Canvas::kScreenSpaceCamera)
        return;
    Camera* camera = canvas.GetCamera();
    GameObject* gameObject = canvas.GetGameObjectPtr();
    if (camera == nullptr || gameObject == nullptr || camera->GetGameObjectPtr() == nullptr)
        return;
    Transform& transform = gameObject->GetTransform();
    Transform& cameraTransform = camera->GetGameObject().GetTransform();
    // With the camera below the canvas, moving the canvas would carry the camera along, and each
    // placement would chase the last one.
    if (cameraTransform.IsChildOf(transform))
        return;

    Vector3f cameraPosition;
    Quaternionf cameraRotation;
    cameraTransform.GetPositionAndRotation(cameraPosition, cameraRotation);
    const Vector3f target =
        cameraPosition + RotateVectorByQuat(cameraRotation, ViewportCentreDirection(*camera) * canvas.GetPlaneDistance());
    bool moved = false;
    // Squared again: a shift of up to 0.00001 units leaves the position alone.
    if (SqrMagnitude(target - transform.GetPosition()) > 0.0000000001f)
    {
        transform.SetPosition(target);
        moved = true;
    }
    const Quaternionf rotation = transform.GetRotation();
    if (rotation.x != cameraRotation.x || rotation.y != cameraRotation.y || rotation.z != cameraRotation.z ||
        rotation.w != cameraRotation.w)
    {
        transform.SetRotation(cameraRotation);
        moved = true;
    }
    // The rect is refreshed only after a real move, once position and rotation are both in place.
    if (moved)
        if (RectTransform* rect = CanvasRectTransform(canvas))
            rect->UpdateRectTransform(false);
}

Vector2f GetDisplaySize(int displayIndex)
{
    const PlayerShellServices& shell = GetPlayerShellServices();
    const int displayCount = shell.displayCount != nullptr ? shell.displayCount() : 1;
    // With two displays, index 1 asks the shell and index 2 falls through to the screen. A known
    // display whose size cannot be read yields zero, not the screen's size.
    if (displayIndex > 0 && displayIndex < displayCount)
    {
        int32_t width = 0;
        int32_t height = 0;
        if (shell.displaySize != nullptr && shell.displaySize(displayIndex, &width, &height))
            return Vector2f(static_cast<float>(width), static_cast<float>(height));
        return Vector2f(0.0f, 0.0f);
    }
    ScreenManager* screen = GetScreenManager();
    if (screen == nullptr)
        return Vector2f(0.0f, 0.0f);
    return Vector2f(static_cast<float>(screen->GetWidth()), static_cast<float>(screen->GetHeight()));
}

const MinMaxAABB& GetCanvasGeometryBounds(Canvas& canvas)
{
    // While the flag is clear the cached box is returned without a look at the nested canvases, so
    // a change in one of them shows here only if this canvas is marked dirty too.
    if (canvas.IsBoundsDirty())
    {
        SyncCanvasBatchFence(canvas);
        MinMaxAABB bounds = canvas.GetBatchData().bounds;
        for (Canvas* nested : canvas.GetNestedCanvases())
        {
            // An empty box has no real corners, so encapsulating them would distort the result.
            const MinMaxAABB& inner = GetCanvasGeometryBounds(*nested);
            if (inner.IsEmpty())
                continue;
            bounds.Encapsulate(inner.m_Min);
            bounds.Encapsulate(inner.m_Max);
        }
        canvas.GetGeometryBounds() = bounds;
        canvas.SetBoundsDirty(false);
    }
    return canvas.GetGeometryBounds();
}

// A replacement that wants the default work has to call DriveCanvasRectTransform, because calling
// this function would enter the slot again.
void UpdateCanvasRectTransform(Canvas& canvas, bool placeCamera)
{
    const CanvasServices& seams = GetCanvasServices();
    if (seams.updateRectTransform != nullptr)
    {
        seams.updateRectTransform(canvas, placeCamera);
        return;
    }
    DriveCanvasRectTransform(canvas, placeCamera);
}

// Here too, the default behind the slot is PlaceCameraCanvas, which a replacement may call without
// coming back here.
void PlaceCanvasInFrontOfCamera(Canvas& canvas)
{
    const CanvasServices& seams = GetCanvasServices();
    if (seams.placeInFrontOfCamera != nullptr)
    {
        seams.placeInFrontOfCamera(canvas);
        return;
    }
    PlaceCameraCanvas(canvas);
}
