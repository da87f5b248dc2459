#version 100
// Hidden/Internal-ScreenSpaceShadows on OpenGL ES 2.0: there is no
// depth-comparison sampler, so the resolved texture says "lit" everywhere
// and the light draws unshadowed, as Standard's SHADOWS_DEPTH variant does
// here. Every subshader (soft, explicit projection) shares this text.

#ifdef VERTEX
uniform highp mat4 velto_MatrixVP;
attribute highp vec4 _glesVertex;

void main()
{
    gl_Position = velto_MatrixVP * vec4(_glesVertex.xy, 0.0, 1.0);
}
#endif

#ifdef FRAGMENT
precision mediump float;

void main()
{
    gl_FragData[0] = vec4(1.0);
}
#endif
