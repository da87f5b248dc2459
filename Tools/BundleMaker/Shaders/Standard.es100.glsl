#version 100
// Standard: simple lit. The albedo ("_MainTex" times "_Color") under the
// ambient light, and with the DIRECTIONAL keyword one directional light
// (Lambert). Position, normal and one UV, as static and skinned meshes give.
// OpenGL ES 2.0 has no depth-comparison sampler, so the SHADOWS_DEPTH variant
// (with SHADOWS_SOFT too) draws the light unshadowed here, and so does SHADOWS_SCREEN (the resolved
// texture is never shadowed on this platform). OpenGL ES 2.0 draws no
// instances: INSTANCING_ON changes nothing here. With DYNAMICLIGHTMAP_ON the
// realtime lightmap ("velto_DynamicLightmap", RGBM decoded by
// "velto_DynamicLightmap_HDR") adds its light, read at the second UV set
// placed by "velto_DynamicLightmapST".

varying mediump vec2 xlv_TEXCOORD0;
varying mediump vec3 xlv_NORMAL0;
#ifdef DYNAMICLIGHTMAP_ON
varying highp vec2 xlv_TEXCOORD2;
#endif

#ifdef VERTEX
uniform highp mat4 velto_ObjectToWorld;
uniform highp mat4 velto_WorldToObject;
uniform highp mat4 velto_MatrixVP;
uniform highp vec4 _MainTex_ST;
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
attribute highp vec4 _glesMultiTexCoord0;
#ifdef DYNAMICLIGHTMAP_ON
uniform highp vec4 velto_DynamicLightmapST;
attribute highp vec4 _glesMultiTexCoord1;
#endif

void main()
{
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
#ifdef DYNAMICLIGHTMAP_ON
    xlv_TEXCOORD2 = _glesMultiTexCoord1.xy * velto_DynamicLightmapST.xy + velto_DynamicLightmapST.zw;
#endif
    // The inverse transpose of the object-to-world matrix turns normals.
    xlv_NORMAL0 = normalize((vec4(_glesNormal, 0.0) * velto_WorldToObject).xyz);
    gl_Position = velto_MatrixVP * (velto_ObjectToWorld * vec4(_glesVertex.xyz, 1.0));
}
#endif

#ifdef FRAGMENT
precision mediump float;
uniform mediump vec4 _Color;
uniform lowp sampler2D _MainTex;
uniform mediump vec4 glstate_lightmodel_ambient;
#ifdef DIRECTIONAL
uniform mediump vec4 _WorldSpaceLightPos0;
uniform mediump vec4 _LightColor0;
#endif
#ifdef DYNAMICLIGHTMAP_ON
uniform mediump sampler2D velto_DynamicLightmap;
uniform mediump vec4 velto_DynamicLightmap_HDR;
#endif

void main()
{
    mediump vec4 albedo = texture2D(_MainTex, xlv_TEXCOORD0) * _Color;
    mediump vec3 light = glstate_lightmodel_ambient.rgb;
#ifdef DYNAMICLIGHTMAP_ON
    mediump vec4 realtime = texture2D(velto_DynamicLightmap, xlv_TEXCOORD2);
    light += (velto_DynamicLightmap_HDR.x * pow(realtime.a, velto_DynamicLightmap_HDR.y)) * realtime.rgb;
#endif
#ifdef DIRECTIONAL
    mediump vec3 normal = normalize(xlv_NORMAL0);
    light += _LightColor0.rgb * max(dot(normal, _WorldSpaceLightPos0.xyz), 0.0);
#endif
    gl_FragData[0] = vec4(albedo.rgb * light, albedo.a);
}
#endif
