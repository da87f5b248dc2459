#version 100
// Hidden/CubeBlend: the cube "_TexA" blended towards the cube "_TexB" by
// "_value" (0 all A, 1 all B), into one face of a cube target (OpenGL ES 2.0
// samples the level the sampler chooses). Drawn as a face quad with the face
// corners' directions as texture coordinates.

varying highp vec3 xlv_TEXCOORD0;

#ifdef VERTEX
uniform highp mat4 velto_MatrixVP;
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;

void main()
{
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xyz;
    gl_Position = velto_MatrixVP * vec4(_glesVertex.xyz, 1.0);
}
#endif

#ifdef FRAGMENT
precision mediump float;
uniform lowp samplerCube _TexA;
uniform lowp samplerCube _TexB;
uniform mediump float _value;

void main()
{
    gl_FragData[0] = mix(textureCube(_TexA, xlv_TEXCOORD0), textureCube(_TexB, xlv_TEXCOORD0), _value);
}
#endif
