#version 100
// Unlit/Color: every fragment takes the material's colour.

#ifdef VERTEX
uniform highp mat4 velto_ObjectToWorld;
uniform highp mat4 velto_MatrixVP;
attribute highp vec4 _glesVertex;

void main()
{
    gl_Position = velto_MatrixVP * (velto_ObjectToWorld * vec4(_glesVertex.xyz, 1.0));
}
#endif

#ifdef FRAGMENT
precision mediump float;
uniform mediump vec4 _Color;

void main()
{
    gl_FragData[0] = _Color;
}
#endif
