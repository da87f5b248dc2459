#version 100
// Hidden/CubeCopy: copies the cube "_MainTex" into one face of a cube
// target (OpenGL ES 2.0 samples the level the sampler chooses; "_Level" is
// not read). Drawn as a face quad with the face corners' directions as
// texture coordinates.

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
uniform lowp samplerCube _MainTex;

void main()
{
    gl_FragData[0] = textureCube(_MainTex, xlv_TEXCOORD0);
}
#endif
