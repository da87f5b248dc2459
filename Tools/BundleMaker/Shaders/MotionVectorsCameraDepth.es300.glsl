#version 300 es
// Hidden/Internal-MotionVectors, camera pass with a depth of its own: the
// motion the camera's own movement gives the static world, over the whole
// screen. Each pixel's world position comes back from "_CameraDepthTexture"
// through the camera's inverse projection and its camera-to-world matrix,
// and is taken through the previous view-projection ("_PreviousVP") and this
// frame's non-jittered one ("_NonJitteredVP"); the pixel's depth goes into
// the motion texture's own depth, so that the moved objects drawn after it
// are hidden where the scene hides them. Drawn as the full-screen quad.

#ifdef VERTEX
uniform highp mat4 velto_MatrixVP;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
out highp vec2 vs_TEXCOORD0;

void main()
{
    vs_TEXCOORD0 = in_TEXCOORD0;
    gl_Position = velto_MatrixVP * vec4(in_POSITION0.xyz, 1.0);
}
#endif

#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform highp mat4 velto_CameraInvProjection;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ProjectionParams;
uniform highp mat4 velto_CameraToWorld;
uniform highp mat4 _PreviousVP;
uniform highp mat4 _NonJitteredVP;
in highp vec2 vs_TEXCOORD0;
layout(location = 0) out highp vec4 SV_Target0;

void main()
{
    highp float depth = texture(_CameraDepthTexture, vs_TEXCOORD0).r;
    // The standard 0..1 depth from what is stored, whatever the device's depth
    // convention ("_ZBufferParams" linearise it; r = far / near).
    highp float ratio = _ProjectionParams.z / _ProjectionParams.y;
    highp float standard = (_ZBufferParams.x * depth + _ZBufferParams.y - ratio) / (1.0 - ratio);
    highp vec4 view = velto_CameraInvProjection * vec4(vs_TEXCOORD0 * 2.0 - 1.0, 2.0 * standard - 1.0, 1.0);
    view /= view.w;
    view.z = -view.z;
    highp vec4 world = velto_CameraToWorld * vec4(view.xyz, 1.0);
    highp vec4 current = _NonJitteredVP * world;
    highp vec4 previous = _PreviousVP * world;
    SV_Target0 = vec4((current.xy / current.w - previous.xy / previous.w) * 0.5, 0.0, 1.0);
    gl_FragDepth = depth;
}
#endif
