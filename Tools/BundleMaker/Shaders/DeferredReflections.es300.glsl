#version 300 es
// Hidden/Internal-DeferredReflections. Pass 0 (REFLECTION_PROBE): a probe's
// reflection of the G-buffer's pixels into the reflection buffer, drawn as a
// full-screen quad or the probe's box: the view ray reflected about the
// normal ("_CameraGBufferTexture2") looks up "velto_SpecCube0" (decoded by
// "velto_SpecCube0_HDR".x), times the specular colour
// ("_CameraGBufferTexture1"); alpha 1 inside the box ("velto_SpecCube0_BoxMin"
// and "BoxMax", w above 0), 0 outside, for the probes' blending. Pass 1
// (otherwise): the reflection buffer ("_CameraReflectionsTexture")
// into the light buffer, 2^-reflection in LDR (multiplied in), as it stands
// with VELTO_HDR_ON (added).

#ifdef VERTEX
uniform highp mat4 velto_ObjectToWorld;
uniform highp mat4 velto_MatrixVP;
in highp vec4 in_POSITION0;

void main()
{
    gl_Position = velto_MatrixVP * (velto_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0));
}
#endif

#ifdef FRAGMENT
precision highp float;
uniform highp vec4 _ScreenParams;
layout(location = 0) out mediump vec4 SV_Target0;
#ifdef REFLECTION_PROBE
uniform highp sampler2D _CameraDepthTexture;
uniform lowp sampler2D _CameraGBufferTexture1;
uniform mediump sampler2D _CameraGBufferTexture2;
uniform mediump samplerCube velto_SpecCube0;
uniform mediump vec4 velto_SpecCube0_HDR;
uniform highp vec4 velto_SpecCube0_BoxMin;
uniform highp vec4 velto_SpecCube0_BoxMax;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ProjectionParams;
uniform highp vec3 _WorldSpaceCameraPos;
uniform highp mat4 velto_CameraInvProjection;
uniform highp mat4 velto_CameraToWorld;

void main()
{
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp float stored = texture(_CameraDepthTexture, uv).r;
    highp float ratio = _ProjectionParams.z / _ProjectionParams.y;
    highp float standard = (_ZBufferParams.x * stored + _ZBufferParams.y - ratio) / (1.0 - ratio);
    highp vec4 view = velto_CameraInvProjection * vec4(uv * 2.0 - 1.0, 2.0 * standard - 1.0, 1.0);
    highp vec3 world = (velto_CameraToWorld * vec4(vec3(view.x, view.y, -view.z) / view.w, 1.0)).xyz;
    mediump vec3 normal = normalize(texture(_CameraGBufferTexture2, uv).xyz * 2.0 - 1.0);
    mediump vec3 specular = texture(_CameraGBufferTexture1, uv).rgb;
    mediump vec3 ray = reflect(normalize(world - _WorldSpaceCameraPos), normal);
    mediump vec3 reflected = texture(velto_SpecCube0, ray).rgb * velto_SpecCube0_HDR.x;
    mediump float inside = 1.0;
    if (velto_SpecCube0_BoxMin.w > 0.0)
        inside = all(greaterThanEqual(world, velto_SpecCube0_BoxMin.xyz)) && all(lessThanEqual(world, velto_SpecCube0_BoxMax.xyz)) ? 1.0 : 0.0;
    SV_Target0 = vec4(reflected * specular, inside);
}
#else
uniform mediump sampler2D _CameraReflectionsTexture;

void main()
{
    mediump vec3 reflection = texture(_CameraReflectionsTexture, gl_FragCoord.xy / _ScreenParams.xy).rgb;
#ifdef VELTO_HDR_ON
    SV_Target0 = vec4(reflection, 0.0);
#else
    SV_Target0 = vec4(exp2(-reflection), 1.0);
#endif
}
#endif
#endif
