#version 100
// Hidden/Internal-GUITexture: a texture drawn on screen (texture copies, the
// splash screen): the texture times the vertex colour, unclipped.

varying lowp vec4 xlv_COLOR0;
varying highp vec2 xlv_TEXCOORD0;
varying highp vec2 xlv_TEXCOORD1;

#ifdef VERTEX
uniform highp mat4 velto_ObjectToWorld;
uniform highp mat4 velto_MatrixVP;

attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
attribute highp vec4 _glesMultiTexCoord0;

void main()
{
    highp vec4 world = velto_ObjectToWorld * vec4(_glesVertex.xyz, 1.0);
    xlv_COLOR0 = _glesColor;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    xlv_TEXCOORD1 = _glesVertex.xy;
    gl_Position = velto_MatrixVP * world;
}
#endif

#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;



void main()
{
    gl_FragData[0] = texture2D(_MainTex, xlv_TEXCOORD0) * xlv_COLOR0;
}
#endif
