#pragma once

#include "App/Shared/ContentNames.h"

// Every text the screens and cameras write to the log or show of their own,
// in one place.
namespace Screens::ScreensTexts
{
// The orbit camera's lines: at a press, when it places itself, and the
// warning of a frame in which it may not move.
inline constexpr const char* kOrbitPressed = "Orbit camera: press offset taken";
inline constexpr const char* kOrbitPlaced = "Orbit camera: placed at its press offset";
inline constexpr const char* kOrbitHeld = "Orbit camera: no target, or a two-finger pan is in progress; the camera stands still";

// The pinch-and-pan camera's diagnostics, and the drag camera's.
inline constexpr const char* kPinchPanPan = "Pinch-and-pan camera: two fingers pan";
inline constexpr const char* kPinchPanDeltas = "Pinch-and-pan camera: finger deltas ";
inline constexpr const char* kMouseDragPan = "Mouse drag camera: pan";

// The tag of the object whose camera the pinch zooms (its first child holds
// the second camera).
inline constexpr const char* kPinchCameraTag = "MainCamera";
// The camera options panel: the reload button, the group headings, the row
// captions and the format of the value labels.
inline constexpr const char* kPanelReload = "Reload";
inline constexpr const char* kPanelMainGroup = "Orbit";
inline constexpr const char* kPanelInputGroup = "Input";
inline constexpr const char* kPanelThirdGroup = "More input";
inline constexpr const char* kPanelAutoRotationGroup = "Auto-rotate";
inline constexpr const char* kPanelSpinGroup = "Hold to spin";
inline constexpr const char* kPanelCollisionGroup = "Collision";
inline constexpr const char* kPanelXSpeed = "X speed";
inline constexpr const char* kPanelYSpeed = "Y speed";
inline constexpr const char* kPanelZoomSpeed = "Zoom speed";
inline constexpr const char* kPanelXDamping = "X damping";
inline constexpr const char* kPanelYDamping = "Y damping";
inline constexpr const char* kPanelValue = "Value";
inline constexpr const char* kPanelMinDistance = "Min distance";
inline constexpr const char* kPanelMaxDistance = "Max distance";
inline constexpr const char* kPanelYawLimit = "Limit yaw";
inline constexpr const char* kPanelYawMin = "Yaw min";
inline constexpr const char* kPanelYawMax = "Yaw max";
inline constexpr const char* kPanelYawOffset = "Yaw offset";
inline constexpr const char* kPanelPitchLimit = "Limit pitch";
inline constexpr const char* kPanelPitchMin = "Pitch min";
inline constexpr const char* kPanelPitchMax = "Pitch max";
inline constexpr const char* kPanelPitchOffset = "Pitch offset";
inline constexpr const char* kPanelInvertX = "Invert X";
inline constexpr const char* kPanelInvertY = "Invert Y";
inline constexpr const char* kPanelInvertZoom = "Invert zoom";
inline constexpr const char* kPanelPermitA = "Spin gate A";
inline constexpr const char* kPanelPermitB = "Spin gate B";
inline constexpr const char* kPanelToggleD = "Option D";
inline constexpr const char* kPanelToggleE = "Option E";
inline constexpr const char* kPanelPermitC = "Spin gate C";
inline constexpr const char* kPanelAutoRotate = "Rotate";
inline constexpr const char* kPanelInvertAutoRotate = "Reverse";
inline constexpr const char* kPanelAutoRotateSpeed = "Rotate speed";
inline constexpr const char* kPanelSpinCaption = "Hold the spin key to spin";
inline constexpr const char* kPanelHoldToSpin = "Spin on";
inline constexpr const char* kPanelSpinSpeedCap = "Spin cap";
inline constexpr const char* kPanelCollision = "Collide";
inline constexpr const char* kPanelCollisionRadius = "Radius";
// printf format of the value labels.
inline constexpr const char* kPanelValueFormat = "%.2f";

// The main menu: the object names of its two loading indicators and its two
// web addresses (the first goes through the engine, the second through the
// app's own bridge).
inline constexpr const char* kLoadingIndicatorA = ContentNames::kLoadingIndicatorAName;
inline constexpr const char* kLoadingIndicatorB = ContentNames::kLoadingIndicatorBName;
inline constexpr const char* kMenuFirstLink = "https://velto3d.example/";
inline constexpr const char* kMenuSecondLink = "https://velto3d.example/app";

// The image-sequence player: its error line for a rate of 0 or less, the
// suffix of the lighter images' folder on small-memory devices, the texture
// property it shows the images in.
inline constexpr const char* kSequenceBadRate = "Image sequence player: frames per second must be above 0";
inline constexpr const char* kSequenceLowMemorySuffix = "_small";
inline constexpr const char* kSequenceTextureProperty = "_MainTex";

// The swipe carousel: its start-up lines (index, position, step between
// positions) and one line per button.
inline constexpr const char* kCarouselSnapPosition = "Swipe carousel: snap position ";
inline constexpr const char* kCarouselSnapStep = ", step ";
inline constexpr const char* kCarouselButtonLines[] = {"Swipe carousel: first page chosen", "Swipe carousel: second page chosen",
                                                       "Swipe carousel: third page chosen", "Swipe carousel: fourth page chosen",
                                                       "Swipe carousel: fifth page chosen"};

// The posing cameras' lines: a one-finger orbit and a pinch.
inline constexpr const char* kRigOrbit = "Camera rig: one finger orbits";
inline constexpr const char* kRigPinch = "Camera rig: two fingers pinch";

// The view turn-back's lines: the tap, the chosen directions, each step's
// yaw and pitch line (six parts each) and the hand-back; the view-drag
// rotator's press and release.
inline constexpr const char* kTurnBackTapped = "View turn-back: tapped";
inline constexpr const char* kTurnBackYawChoice = "View turn-back: distance after +10 ";
inline constexpr const char* kTurnBackYawChoiceMinus = ", after -10 ";
inline constexpr const char* kTurnBackYawDirection = ", yaw direction ";
inline constexpr const char* kTurnBackPitchDirection = "View turn-back: pitch direction ";
inline constexpr const char* kTurnBackYawLine = "View turn-back: yaw ";
inline constexpr const char* kTurnBackPitchLine = "View turn-back: pitch ";
inline constexpr const char* kTurnBackTarget = " target ";
inline constexpr const char* kTurnBackDistance = " distance ";
inline constexpr const char* kTurnBackDone = "View turn-back: done, the orbit cameras take over";
inline constexpr const char* kViewDragPressed = "View drag: pressed, view angle ";
inline constexpr const char* kViewDragReleased = "View drag: released";

// The guided sequences' caption panels, one text per panel index of each
// member's captions (the data maker writes them into the panels of the frame
// editors' scenes; the scripts show and hide the panels by index).
inline constexpr const char* kSequence1Captions[] = {
    "Drag one finger across the screen to turn the camera around the figure.",
    "Drag two fingers to move the camera sideways.",
    "Pinch two fingers together or apart to zoom.",
    "Tap a body part to select it.",
    "The handle buttons switch between the part's two sets of handles.",
    "Drag the selected part to pose it.",
    "Tap the next-frame button to go on to the next frame.",
    "Pose the new frame the same way.",
    "The camera is back in its place: play the frames again.",
    "The animation panel and the frame strip choose the frames to play.",
    "The play button plays the frames back.",
    "The panel button opens the panel that resets the pose.",
    "The side panel shows the frame numbers and the frame count.",
};
inline constexpr const char* kSequence2Captions[] = {
    "Tap a body part to select it.",
    "Drag the part to pose it; drag empty space to turn the camera.",
    "Tap the next-frame button to go on to the next frame.",
    "Pose the new frame: drag the parts.",
    "Each part moves in its own way as you drag it.",
    "A limb bends at its joint as you drag it.",
    "Tap play to watch your frames.",
};
inline constexpr const char* kSequence3Captions[] = {
    "Drag a part to move it.",
    "Drag across a part to turn it.",
    "Tap the next-frame button and confirm.",
    "Pose the next frames the same way.",
    "Tap play to watch your frames.",
};
inline constexpr const char* kSequence4Captions[] = {
    "This is how a figure is posed, frame by frame.",
    "Drag a part to move it.",
    "Switch to the second set of handles to turn a part.",
    "Confirm, then go on to the next frame.",
    "Drag the parts to pose each frame.",
    "Tap play to watch your frames.",
};
inline constexpr const char* kSequence5Captions[] = {
    "Drag a part to move it.",
    "Drag empty space to turn the camera.",
    "Go on to the next frame and confirm.",
    "Drag the parts again to pose this frame.",
    "Drag a part, then step one frame back.",
    "Tap play to watch your frames.",
};
} // namespace Screens::ScreensTexts
