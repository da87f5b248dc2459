#version 300 es
// Hidden/Recording/CameraCopy: copies the camera's image ("_MainTex") into a
// recording frame of another shape. "_FrameScale" (x, y) is the frame's size
// over the image's, at most one of them above 1: the image keeps its shape,
// centred, and the frame's rest is black. Drawn as the blit's quad.

#ifdef VERTEX
uniform highp mat4 velto_MatrixVP;
uniform highp vec4 _FrameScale;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
out highp vec2 vs_TEXCOORD0;

void main()
{
    vs_TEXCOORD0 = (in_TEXCOORD0 - 0.5) * _FrameScale.xy + 0.5;
    gl_Position = velto_MatrixVP * vec4(in_POSITION0.xyz, 1.0);
}
#endif

#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
in highp vec2 vs_TEXCOORD0;
layout(location = 0) out mediump vec4 SV_Target0;

void main()
{
    bool inside = all(greaterThanEqual(vs_TEXCOORD0, vec2(0.0))) && all(lessThanEqual(vs_TEXCOORD0, vec2(1.0)));
    SV_Target0 = inside ? texture(_MainTex, vs_TEXCOORD0) : vec4(0.0, 0.0, 0.0, 1.0);
}
#endif
