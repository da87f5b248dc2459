#version 300 es
// The deferred shading path's last step: the light buffer ("_LightBuffer",
// 2^-light in LDR) resolved into the camera's target, drawn as the blit's
// quad where the stencil marks a drawn pixel. VELTO_HDR_ON copies a linear
// buffer as it stands.

#ifdef VERTEX
uniform highp mat4 velto_MatrixVP;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
out highp vec2 vs_TEXCOORD0;

void main()
{
    vs_TEXCOORD0 = in_TEXCOORD0;
    gl_Position = velto_MatrixVP * vec4(in_POSITION0.xyz, 1.0);
}
#endif

#ifdef FRAGMENT
precision highp float;
uniform mediump sampler2D _LightBuffer;
in highp vec2 vs_TEXCOORD0;
layout(location = 0) out mediump vec4 SV_Target0;

void main()
{
    highp vec4 stored = texture(_LightBuffer, vs_TEXCOORD0);
#ifdef VELTO_HDR_ON
    SV_Target0 = vec4(stored.rgb, 1.0);
#else
    SV_Target0 = vec4(-log2(max(stored.rgb, vec3(1e-6))), 1.0);
#endif
}
#endif
