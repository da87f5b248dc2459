#version 100
// DeferredFinal.es300.glsl on OpenGL ES 2.0.

varying highp vec2 xlv_TEXCOORD0;

#ifdef VERTEX
uniform highp mat4 velto_MatrixVP;
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;

void main()
{
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    gl_Position = velto_MatrixVP * vec4(_glesVertex.xyz, 1.0);
}
#endif

#ifdef FRAGMENT
precision highp float;
uniform mediump sampler2D _LightBuffer;

void main()
{
    highp vec4 stored = texture2D(_LightBuffer, xlv_TEXCOORD0);
#ifdef VELTO_HDR_ON
    gl_FragData[0] = vec4(stored.rgb, 1.0);
#else
    gl_FragData[0] = vec4(-log2(max(stored.rgb, vec3(1e-6))), 1.0);
#endif
}
#endif
