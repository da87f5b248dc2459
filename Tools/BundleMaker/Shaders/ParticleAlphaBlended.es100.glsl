#version 100
// Particles/Alpha Blended: the particle texture times the vertex colour,
// blended over what is drawn. Particle quads reach it in world space with
// the particle's colour (colour over lifetime applied) in the vertices; the
// normal of the quad layout is not read.

varying lowp vec4 xlv_COLOR0;
varying mediump vec2 xlv_TEXCOORD0;

#ifdef VERTEX
uniform highp mat4 velto_ObjectToWorld;
uniform highp mat4 velto_MatrixVP;
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
attribute highp vec4 _glesMultiTexCoord0;

void main()
{
    xlv_COLOR0 = _glesColor;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    gl_Position = velto_MatrixVP * (velto_ObjectToWorld * vec4(_glesVertex.xyz, 1.0));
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
