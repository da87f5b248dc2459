#version 300 es
// Hidden/CubeCopy: copies level "_Level" of the cube "_MainTex" into one face
// of a cube target. Drawn as a face quad: positions over [0, 1] under the
// full-screen orthographic projection, each corner carrying the direction of
// the face corner it covers as its texture coordinate.

#ifdef VERTEX
uniform highp mat4 velto_MatrixVP;
in highp vec4 in_POSITION0;
in highp vec3 in_TEXCOORD0;
out highp vec3 vs_TEXCOORD0;

void main()
{
    vs_TEXCOORD0 = in_TEXCOORD0;
    gl_Position = velto_MatrixVP * vec4(in_POSITION0.xyz, 1.0);
}
#endif

#ifdef FRAGMENT
precision mediump float;
uniform lowp samplerCube _MainTex;
uniform highp float _Level;
in highp vec3 vs_TEXCOORD0;
layout(location = 0) out mediump vec4 SV_Target0;

void main()
{
    SV_Target0 = textureLod(_MainTex, vs_TEXCOORD0, _Level);
}
#endif
