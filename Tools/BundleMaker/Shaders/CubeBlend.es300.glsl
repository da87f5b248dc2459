#version 300 es
// Hidden/CubeBlend: level "_Level" of the cube "_TexA" blended towards the
// cube "_TexB" by "_value" (0 all A, 1 all B), into one face of a cube
// target. Drawn as a face quad with the face corners' directions as texture
// coordinates.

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
uniform lowp samplerCube _TexA;
uniform lowp samplerCube _TexB;
uniform highp float _Level;
uniform mediump float _value;
in highp vec3 vs_TEXCOORD0;
layout(location = 0) out mediump vec4 SV_Target0;

void main()
{
    SV_Target0 = mix(textureLod(_TexA, vs_TEXCOORD0, _Level), textureLod(_TexB, vs_TEXCOORD0, _Level), _value);
}
#endif
