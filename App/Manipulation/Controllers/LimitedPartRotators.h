#pragma once

#include <cstdint>

#include "App/Manipulation/Controllers/PartDragController.h"

// The limited rotators and toggles: smaller parts of the figure that bend
// only within fixed angles, or flip between two angles at each press. They
// keep no undo history, answer no frame change, show no selection display or
// feedback alpha and read no app mode; the part is tinted from press to
// release and the handle's visible children are hidden meanwhile.
namespace Manipulation
{
// What one limited rotator does, as data.
struct LimitedRotatorSpec
{
    enum class Handle
    {
        ByName,
        ByPair,
        SetInScene,
    };
    enum class Hidden
    {
        // The renderers of the handle's children 0 and 1.
        TwoRenderers,
        // The renderer of child 0.
        FirstRenderer,
        // Nothing at the press; the release activates child 0 (and 1).
        ActivatedAtRelease,
    };
    enum class Total
    {
        None,
        Yaw,
        Pitch,
        Roll,
    };
    // One axis's step: the total it adds to, the test on total + factor x
    // step within (low, high), no test when unlimited.
    struct Axis
    {
        Total total;
        float factor;
        float low;
        float high;
        bool unlimited;
    };

    int partLevel;
    Handle handle;
    const char* handleName;
    const char* pairSecond;
    const char* pairTest;
    Hidden hidden;
    // Entries 0 and 1 tinted, or the first material.
    bool arrayHighlight;
    bool marksEditor;
    float gain;
    Axis horizontal;
    Axis vertical;
    // The local Euler angle set to 0 after each drag frame: 0 x, 1 y, 2 z.
    int zeroed;
    // The roll totals and steps that turn with the part's name (31, 45, 46).
    const char* signName;
    // Release log lines of the fixed text.
    int releaseLogs;
};

class LimitedPartRotator : public PartDragController
{
    MANAGED_CLASS(LimitedPartRotator, PartDragController)

public:
    static constexpr float kGain = 1.1f;

    // The signed angle of an engine Euler angle (0 <= v < 360); answers
    // false for exactly 180, whose total keeps its value.
    static bool SignedAngle(float v, float& signedAngle);

    void Start();
    void OnPress();
    void OnDrag();
    void OnRelease();
    // Euler angles in degrees in the part's own space.
    virtual void RotateBy(float x, float y, float z);

    managed::Ref<VeltoEngine::GameObject> partObject;
    managed::Ref<VeltoEngine::GameObject> rendererObject;
    managed::Ref<MaterialArray> savedMaterials;
    float rollTotal = 0.0f;
    float pitchTotal = 0.0f;
    float yawTotal = 0.0f;

protected:
    LimitedPartRotator() = default;

    virtual const LimitedRotatorSpec& Spec() const = 0;
    // After the totals' drag steps, before the zeroing.
    virtual void Drive(float c, float d);
    virtual void AfterStart() {}
    virtual void MarkEditor();
    virtual void BeforeShowingChildren() {}

    VeltoEngine::Transform& Part();
    bool RollFollowsName();
    float& TotalOf(LimitedRotatorSpec::Total total);
    // The step passes the axis's test; the total then grows by it.
    bool TakeStep(const LimitedRotatorSpec::Axis& axis, float step);
    void ShowChildren(bool shown);
    void WriteLog(const char* text);
};

// Limited rotators by the member table.
#define MANIPULATION_LIMITED_ROTATOR(Name)                                                                                                 \
    class Name final : public LimitedPartRotator                                                                                          \
    {                                                                                                                                      \
        MANAGED_CLASS(Name, LimitedPartRotator)                                                                                            \
                                                                                                                                           \
    public:                                                                                                                                \
        Name() = default;                                                                                                                  \
                                                                                                                                           \
    private:                                                                                                                               \
        const LimitedRotatorSpec& Spec() const override;                                                                                   \
    };
// Turns its grandparent: yaw within (-80, 80) by the horizontal drag, roll within (-35, 70) by the vertical.
MANIPULATION_LIMITED_ROTATOR(PartDragController31)
// Turns its grandparent: roll within (-30, 30) by the horizontal drag, pitch within (-40, 40) by the vertical; marks the second editor.
MANIPULATION_LIMITED_ROTATOR(PartDragController34)
// Turns its grandparent as PartDragController34 does, marking no editor.
MANIPULATION_LIMITED_ROTATOR(PartDragController35)
// Turns its grandparent as PartDragController34 does, by another handle; marks the second editor.
MANIPULATION_LIMITED_ROTATOR(PartDragController36)
// Turns its grandparent: roll within (-30, 30) by the horizontal drag, pitch within (-30, 30) by the vertical; marks the second editor.
MANIPULATION_LIMITED_ROTATOR(PartDragController38)
// Turns its grandparent as PartDragController38 does, marking no editor.
MANIPULATION_LIMITED_ROTATOR(PartDragController39)
// Turns its grandparent: yaw within (-25, 40) by the horizontal drag, pitch within (-70, 45) by the vertical.
MANIPULATION_LIMITED_ROTATOR(PartDragController42)
// Turns its parent: yaw within (-40, 40) by the horizontal drag, pitch within (-50, 50) by the vertical.
MANIPULATION_LIMITED_ROTATOR(PartDragController44)
// Turns its parent: yaw within (-50, 50) by the horizontal drag, roll within (-55, 55) by the vertical.
MANIPULATION_LIMITED_ROTATOR(PartDragController46)
#undef MANIPULATION_LIMITED_ROTATOR

// Writes the part's starting z and x angles to the log at Start.
class PartDragController37 final : public LimitedPartRotator
{
    MANAGED_CLASS(PartDragController37, LimitedPartRotator)

public:
    PartDragController37() = default;

private:
    const LimitedRotatorSpec& Spec() const override;
    void AfterStart() override;
};

// Reads only the vertical axis and logs the part's name every drag frame.
class PartDragController45 final : public LimitedPartRotator
{
    MANAGED_CLASS(PartDragController45, LimitedPartRotator)

public:
    PartDragController45() = default;

private:
    const LimitedRotatorSpec& Spec() const override;
    void Drive(float c, float d) override;
};

// Turns its part about the view camera's right and up vectors without
// limits; the handle is set in the scene, and the editor whose
// captureOnLeave it sets is chosen by the first editor-A scene name.
class PartDragController33 final : public LimitedPartRotator
{
    MANAGED_CLASS(PartDragController33, LimitedPartRotator)

public:
    static constexpr float kCameraGain = 1.45f;

    PartDragController33() = default;

    // About the camera's right vector by a, then its up vector by b, each
    // taken in the part's own space; two log lines.
    void RotateAbout(float a, float b);

    managed::Ref<VeltoEngine::Camera> camera;

private:
    const LimitedRotatorSpec& Spec() const override;
    void AfterStart() override;
    void Drive(float c, float d) override;
    void MarkEditor() override;
    void BeforeShowingChildren() override;
};

// Flips its part (the parent of its object) between x angle 0 and the open
// angle at each press.
class PartToggle : public PartDragController
{
    MANAGED_CLASS(PartToggle, PartDragController)

public:
    void Start();
    void OnPress();
    void OnRelease();

    managed::Ref<VeltoEngine::GameObject> partObject;
    managed::Ref<VeltoEngine::GameObject> rendererObject;
    managed::Ref<MaterialArray> savedMaterials;

protected:
    PartToggle() = default;

    virtual float OpenAngle() const = 0;
    // 32 has the handle (its drag behaviour and first child); 41 marks the
    // second editor.
    virtual bool HasHandle() const = 0;
};

// A toggle: flips its parent's x angle between 0 and 50 degrees at each press, hiding its handle's first child until the release.
class PartDragController32 final : public PartToggle
{
    MANAGED_CLASS(PartDragController32, PartToggle)

public:
    static constexpr float kOpenAngle = 50.0f;
    PartDragController32() = default;

private:
    float OpenAngle() const override { return kOpenAngle; }
    bool HasHandle() const override { return true; }
};

// A toggle: flips its parent's x angle between 0 and 10 degrees at each press; marks the second editor.
class PartDragController41 final : public PartToggle
{
    MANAGED_CLASS(PartDragController41, PartToggle)

public:
    static constexpr float kOpenAngle = 10.0f;
    PartDragController41() = default;

private:
    float OpenAngle() const override { return kOpenAngle; }
    bool HasHandle() const override { return false; }
};
} // namespace Manipulation
