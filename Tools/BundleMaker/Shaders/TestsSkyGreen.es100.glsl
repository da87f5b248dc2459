#version 100
// Hidden/Tests/SkyGreenAbove and Hidden/Tests/SkyGreenAside: one face of a
// six-sided test sky in plain green.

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

void main()
{
    gl_FragData[0] = vec4(0.0, 1.0, 0.0, 1.0);
}
#endif
