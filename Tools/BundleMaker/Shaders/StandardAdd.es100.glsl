#version 100
// Standard's additive pass: one more light on top of the base pass, added
// (blend one, one). With SPOT a spot light: "velto_WorldToLight" maps the
// world position into the light's projective space, where the cone is the
// disc of radius 0.5 around the centre and the length of xyz is the distance
// over the light's reach; the light fades smoothly towards both. With POINT a
// point light, fading by distance over its range. With SHADOWS_DEPTH the
// light is shadowed by its map through "velto_WorldToShadow0" (depth
// comparison); "_LightShadowData".x is the shadow's darkness.
// OpenGL ES 2.0 has no depth-comparison sampler, so the SHADOWS_DEPTH variant
// draws the light unshadowed here.

#ifdef VERTEX
uniform highp mat4 velto_ObjectToWorld;
uniform highp mat4 velto_WorldToObject;
uniform highp mat4 velto_MatrixVP;
uniform highp vec4 _MainTex_ST;
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
attribute highp vec4 _glesMultiTexCoord0;
varying highp vec2 vs_TEXCOORD0;
varying mediump vec3 vs_NORMAL0;
varying highp vec3 vs_TEXCOORD2;

void main()
{
    vs_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
    vs_NORMAL0 = normalize((vec4(_glesNormal, 0.0) * velto_WorldToObject).xyz);
    highp vec4 world = velto_ObjectToWorld * vec4(_glesVertex.xyz, 1.0);
    vs_TEXCOORD2 = world.xyz;
    gl_Position = velto_MatrixVP * world;
}
#endif

#ifdef FRAGMENT
precision mediump float;
uniform mediump vec4 _Color;
uniform lowp sampler2D _MainTex;
uniform highp vec4 _WorldSpaceLightPos0;
uniform mediump vec4 _LightColor0;
uniform highp mat4 velto_WorldToLight;
varying highp vec2 vs_TEXCOORD0;
varying mediump vec3 vs_NORMAL0;
varying highp vec3 vs_TEXCOORD2;

void main()
{
    mediump vec4 albedo = texture2D(_MainTex, vs_TEXCOORD0) * _Color;
    mediump vec3 normal = normalize(vs_NORMAL0);
    highp vec3 toLight = _WorldSpaceLightPos0.xyz - vs_TEXCOORD2 * _WorldSpaceLightPos0.w;
    mediump float attenuation = 1.0;
    highp vec4 lightCoord = velto_WorldToLight * vec4(vs_TEXCOORD2, 1.0);
#ifdef SPOT
    highp vec2 cone = lightCoord.xy / max(lightCoord.w, 1e-5);
    attenuation = lightCoord.w > 0.0 ? 1.0 - smoothstep(0.35, 0.5, length(cone)) : 0.0;
    attenuation *= clamp(1.0 - dot(lightCoord.xyz, lightCoord.xyz), 0.0, 1.0);
#endif
#ifdef POINT
    attenuation = clamp(1.0 - dot(lightCoord.xyz, lightCoord.xyz), 0.0, 1.0);
#endif
    mediump float diffuse = max(dot(normal, normalize(toLight)), 0.0) * attenuation;
    gl_FragColor = vec4(albedo.rgb * _LightColor0.rgb * diffuse, 0.0);
}
#endif
