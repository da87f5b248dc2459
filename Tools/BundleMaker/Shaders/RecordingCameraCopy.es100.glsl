#version 100
// Hidden/Recording/CameraCopy: copies the camera's image ("_MainTex") into a
// recording frame of another shape. "_FrameScale" (x, y) is the frame's size
// over the image's, at most one of them above 1: the image keeps its shape,
// centred, and the frame's rest is black. Drawn as the blit's quad.

varying highp vec2 xlv_TEXCOORD0;

#ifdef VERTEX
uniform highp mat4 velto_MatrixVP;
uniform highp vec4 _FrameScale;
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;

void main()
{
    xlv_TEXCOORD0 = (_glesMultiTexCoord0.xy - 0.5) * _FrameScale.xy + 0.5;
    gl_Position = velto_MatrixVP * vec4(_glesVertex.xyz, 1.0);
}
#endif

#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;

void main()
{
    bool inside = all(greaterThanEqual(xlv_TEXCOORD0, vec2(0.0))) && all(lessThanEqual(xlv_TEXCOORD0, vec2(1.0)));
    gl_FragData[0] = inside ? texture2D(_MainTex, xlv_TEXCOORD0) : vec4(0.0, 0.0, 0.0, 1.0);
}
#endif
