#version 300 es
// Standard's passes for the deferred paths, one text through the passes'
// defines. GBUFFER (light mode "Deferred"): the surface into the G-buffer:
// albedo ("_MainTex" times "_Color") with occlusion 1, no specular, the
// world normal at 0..1 per axis, and the ambient light on the albedo as the
// light buffer's start (2^-light in LDR, linear with VELTO_HDR_ON).
// PREPASS_BASE ("PrePassBase"): the world normal at 0..1 and specular power
// 0. PREPASS_FINAL ("PrePassFinal"): the albedo under the ambient light plus
// the light buffer ("_LightBuffer" at the pixel; 2^-light in LDR, linear
// with VELTO_HDR_ON).

#ifdef VERTEX
uniform highp mat4 velto_ObjectToWorld;
uniform highp mat4 velto_WorldToObject;
uniform highp mat4 velto_MatrixVP;
uniform highp vec4 _MainTex_ST;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec2 in_TEXCOORD0;
out highp vec2 vs_TEXCOORD0;
out mediump vec3 vs_NORMAL0;

void main()
{
    vs_TEXCOORD0 = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    vs_NORMAL0 = normalize((vec4(in_NORMAL0, 0.0) * velto_WorldToObject).xyz);
    gl_Position = velto_MatrixVP * (velto_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0));
}
#endif

#ifdef FRAGMENT
precision highp float;
uniform mediump vec4 _Color;
uniform lowp sampler2D _MainTex;
uniform mediump vec4 glstate_lightmodel_ambient;
#ifdef PREPASS_FINAL
uniform mediump sampler2D _LightBuffer;
uniform highp vec4 _ScreenParams;
#endif
in highp vec2 vs_TEXCOORD0;
in mediump vec3 vs_NORMAL0;
layout(location = 0) out mediump vec4 SV_Target0;
#ifdef GBUFFER
layout(location = 1) out mediump vec4 SV_Target1;
layout(location = 2) out mediump vec4 SV_Target2;
layout(location = 3) out mediump vec4 SV_Target3;
#endif

void main()
{
    mediump vec3 normal = normalize(vs_NORMAL0);
#ifdef PREPASS_BASE
    SV_Target0 = vec4(normal * 0.5 + 0.5, 0.0);
#else
    mediump vec4 albedo = texture(_MainTex, vs_TEXCOORD0) * _Color;
    mediump vec3 ambient = albedo.rgb * glstate_lightmodel_ambient.rgb;
#ifdef GBUFFER
    SV_Target0 = vec4(albedo.rgb, 1.0);
    SV_Target1 = vec4(0.0);
    SV_Target2 = vec4(normal * 0.5 + 0.5, 1.0);
#ifdef VELTO_HDR_ON
    SV_Target3 = vec4(ambient, 1.0);
#else
    SV_Target3 = vec4(exp2(-ambient), 1.0);
#endif
#endif
#ifdef PREPASS_FINAL
    mediump vec3 stored = texture(_LightBuffer, gl_FragCoord.xy / _ScreenParams.xy).rgb;
#ifdef VELTO_HDR_ON
    mediump vec3 light = stored;
#else
    mediump vec3 light = -log2(max(stored, vec3(1e-6)));
#endif
    SV_Target0 = vec4(ambient + albedo.rgb * light, albedo.a);
#endif
#endif
}
#endif
