#version 100
// Hidden/Internal-MotionVectors, camera passes: the motion the camera's own
// movement gives the static world, over the whole screen, from
// "_CameraDepthTexture" through the previous view-projection ("_PreviousVP")
// and this frame's non-jittered one ("_NonJitteredVP").

varying highp vec2 xlv_TEXCOORD0;

#ifdef VERTEX
uniform highp mat4 velto_MatrixVP;
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;

void main()
{
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    gl_Position = velto_MatrixVP * vec4(_glesVertex.xyz, 1.0);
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

void main()
{
    highp float depth = texture2D(_CameraDepthTexture, xlv_TEXCOORD0).r;
    // The standard 0..1 depth from what is stored, whatever the device's depth
    // convention ("_ZBufferParams" linearise it; r = far / near).
    highp float ratio = _ProjectionParams.z / _ProjectionParams.y;
    highp float standard = (_ZBufferParams.x * depth + _ZBufferParams.y - ratio) / (1.0 - ratio);
    highp vec4 view = velto_CameraInvProjection * vec4(xlv_TEXCOORD0 * 2.0 - 1.0, 2.0 * standard - 1.0, 1.0);
    view /= view.w;
    view.z = -view.z;
    highp vec4 world = velto_CameraToWorld * vec4(view.xyz, 1.0);
    highp vec4 current = _NonJitteredVP * world;
    highp vec4 previous = _PreviousVP * world;
    gl_FragData[0] = vec4((current.xy / current.w - previous.xy / previous.w) * 0.5, 0.0, 1.0);
}
#endif
