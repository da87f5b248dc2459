#version 300 es
// Posing/Ground: the posing scenes' ground, a flat surface of one colour
// ("_Color", no texture) under the ambient light and, with the DIRECTIONAL
// keyword, one directional light (Lambert), shadowed as "Standard"'s base
// pass shadows it (SHADOWS_DEPTH, SHADOWS_SOFT, SHADOWS_SCREEN). Its normal
// is the same at every point of the plane, so the light's Lambert term is
// too: each vertex works it out and the fragment only adds the shadowed
// share of it to the ambient, with one read of the shadow. Position and
// normal, as a static mesh gives.

#ifdef VERTEX
uniform highp mat4 velto_ObjectToWorld;
uniform highp mat4 velto_WorldToObject;
uniform highp mat4 velto_MatrixVP;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
#ifdef DIRECTIONAL
uniform mediump vec4 _WorldSpaceLightPos0;
uniform mediump vec4 _LightColor0;
out mediump vec3 vs_COLOR0;
#endif
#ifdef SHADOWS_DEPTH
uniform highp mat4 velto_WorldToShadow0;
out highp vec4 vs_TEXCOORD1;
#endif
#ifdef SHADOWS_SCREEN
out highp vec4 vs_TEXCOORD1;
#endif

void main()
{
#ifdef DIRECTIONAL
    // The inverse transpose of the object-to-world matrix turns normals.
    mediump vec3 normal = normalize((vec4(in_NORMAL0, 0.0) * velto_WorldToObject).xyz);
    vs_COLOR0 = _LightColor0.rgb * max(dot(normal, _WorldSpaceLightPos0.xyz), 0.0);
#endif
    highp vec4 world = velto_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0);
#ifdef SHADOWS_DEPTH
    vs_TEXCOORD1 = velto_WorldToShadow0 * world;
#endif
    gl_Position = velto_MatrixVP * world;
#ifdef SHADOWS_SCREEN
    vs_TEXCOORD1 = gl_Position;
#endif
}
#endif

#ifdef FRAGMENT
precision mediump float;
uniform mediump vec4 _Color;
uniform mediump vec4 glstate_lightmodel_ambient;
#ifdef DIRECTIONAL
in mediump vec3 vs_COLOR0;
#endif
#ifdef SHADOWS_DEPTH
uniform highp sampler2DShadow _ShadowMapTexture;
uniform mediump vec4 _LightShadowData;
#ifdef SHADOWS_SOFT
uniform highp vec4 _ShadowOffsets3;
#endif
in highp vec4 vs_TEXCOORD1;
#endif
#ifdef SHADOWS_SCREEN
uniform lowp sampler2D _ShadowMapTexture;
in highp vec4 vs_TEXCOORD1;
#endif
layout(location = 0) out mediump vec4 SV_Target0;

void main()
{
    mediump vec3 light = glstate_lightmodel_ambient.rgb;
#ifdef DIRECTIONAL
    mediump float attenuation = 1.0;
#ifdef SHADOWS_DEPTH
    highp vec3 coord = vs_TEXCOORD1.xyz / vs_TEXCOORD1.w;
#ifdef SHADOWS_SOFT
    // The 2 x 2 texels about the point averaged in one bilinear read at the
    // corner they share, as "Standard" reads them.
    highp vec2 texels = vec2(textureSize(_ShadowMapTexture, 0));
    highp vec2 corner = floor((coord.xy + _ShadowOffsets3.xy) * texels) / texels;
    attenuation = mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, vec3(corner, coord.z)));
#else
    attenuation = mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, coord));
#endif
#endif
#ifdef SHADOWS_SCREEN
    attenuation = texture(_ShadowMapTexture, vs_TEXCOORD1.xy / vs_TEXCOORD1.w * 0.5 + 0.5).r;
#endif
    light += vs_COLOR0 * attenuation;
#endif
    SV_Target0 = vec4(_Color.rgb * light, _Color.a);
}
#endif
