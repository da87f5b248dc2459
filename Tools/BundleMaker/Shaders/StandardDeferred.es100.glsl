#version 100
// StandardDeferred.es300.glsl on OpenGL ES 2.0: the G-buffer's four targets
// through the draw-buffers extension.
#ifdef GBUFFER
#extension GL_EXT_draw_buffers : enable
#endif

varying mediump vec2 xlv_TEXCOORD0;
varying mediump vec3 xlv_NORMAL0;

#ifdef VERTEX
uniform highp mat4 velto_ObjectToWorld;
uniform highp mat4 velto_WorldToObject;
uniform highp mat4 velto_MatrixVP;
uniform highp vec4 _MainTex_ST;
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
attribute highp vec4 _glesMultiTexCoord0;

void main()
{
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
    xlv_NORMAL0 = normalize((vec4(_glesNormal, 0.0) * velto_WorldToObject).xyz);
    gl_Position = velto_MatrixVP * (velto_ObjectToWorld * vec4(_glesVertex.xyz, 1.0));
}
#endif

#ifdef FRAGMENT
precision mediump float;
uniform mediump vec4 _Color;
uniform lowp sampler2D _MainTex;
uniform mediump vec4 glstate_lightmodel_ambient;
#ifdef PREPASS_FINAL
uniform mediump sampler2D _LightBuffer;
uniform highp vec4 _ScreenParams;
#endif

void main()
{
    mediump vec3 normal = normalize(xlv_NORMAL0);
#ifdef PREPASS_BASE
    gl_FragData[0] = vec4(normal * 0.5 + 0.5, 0.0);
#else
    mediump vec4 albedo = texture2D(_MainTex, xlv_TEXCOORD0) * _Color;
    mediump vec3 ambient = albedo.rgb * glstate_lightmodel_ambient.rgb;
#ifdef GBUFFER
    gl_FragData[0] = vec4(albedo.rgb, 1.0);
    gl_FragData[1] = vec4(0.0);
    gl_FragData[2] = vec4(normal * 0.5 + 0.5, 1.0);
#ifdef VELTO_HDR_ON
    gl_FragData[3] = vec4(ambient, 1.0);
#else
    gl_FragData[3] = vec4(exp2(-ambient), 1.0);
#endif
#endif
#ifdef PREPASS_FINAL
    mediump vec3 stored = texture2D(_LightBuffer, gl_FragCoord.xy / _ScreenParams.xy).rgb;
#ifdef VELTO_HDR_ON
    mediump vec3 light = stored;
#else
    mediump vec3 light = -log2(max(stored, vec3(1e-6)));
#endif
    gl_FragData[0] = vec4(ambient + albedo.rgb * light, albedo.a);
#endif
#endif
}
#endif
