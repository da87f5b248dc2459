#version 300 es
// Hidden/Tests/SkyGreenAbove and Hidden/Tests/SkyGreenAside: one face of a
// six-sided test sky in plain red.

#ifdef VERTEX
uniform highp mat4 velto_ObjectToWorld;
uniform highp mat4 velto_MatrixVP;
in highp vec4 in_POSITION0;

void main()
{
    gl_Position = velto_MatrixVP * (velto_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0));
}
#endif

#ifdef FRAGMENT
precision mediump float;
layout(location = 0) out mediump vec4 SV_Target0;

void main()
{
    SV_Target0 = vec4(1.0, 0.0, 0.0, 1.0);
}
#endif
