#version 100
// DeferredLight.es300.glsl on OpenGL ES 2.0: the same light, unshadowed (there
// is no depth-comparison sampler here, as in Standard's text).

#ifdef VERTEX
uniform highp mat4 velto_ObjectToWorld;
uniform highp mat4 velto_MatrixVP;
attribute highp vec4 _glesVertex;

void main()
{
    gl_Position = velto_MatrixVP * (velto_ObjectToWorld * vec4(_glesVertex.xyz, 1.0));
}
#endif

#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform mediump sampler2D _CameraNormalsTexture;
#ifndef PREPASS_LIGHT
uniform lowp sampler2D _CameraGBufferTexture0;
#endif
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ProjectionParams;
uniform highp mat4 velto_CameraInvProjection;
uniform highp mat4 velto_CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform mediump vec4 _LightColor;
#ifdef SPOT
uniform highp mat4 velto_WorldToLight;
#endif

void main()
{
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp float stored = texture2D(_CameraDepthTexture, uv).r;
    // "_ZBufferParams" linearise what is stored, 1 / (x stored + y); the
    // standard 0..1 depth d gives 1 / ((1 - r) d + r) with r = far / near,
    // so d follows whatever the device's depth convention, and the
    // projection's normalised depth is 2 d - 1.
    highp float ratio = _ProjectionParams.z / _ProjectionParams.y;
    highp float standard = (_ZBufferParams.x * stored + _ZBufferParams.y - ratio) / (1.0 - ratio);
    highp vec4 view = velto_CameraInvProjection * vec4(uv * 2.0 - 1.0, 2.0 * standard - 1.0, 1.0);
    highp vec3 world = (velto_CameraToWorld * vec4(vec3(view.x, view.y, -view.z) / view.w, 1.0)).xyz;
    mediump vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);

    mediump float attenuation = 1.0;
#ifdef DIRECTIONAL
    highp vec3 toLight = -_LightDir.xyz;
#else
    highp vec3 toLight = _LightPos.xyz - world;
    attenuation = clamp(1.0 - dot(toLight, toLight) * _LightPos.w, 0.0, 1.0);
    toLight = normalize(toLight);
#endif
#ifdef SPOT
    highp vec4 lightCoord = velto_WorldToLight * vec4(world, 1.0);
    highp vec2 cone = lightCoord.xy / lightCoord.w - 0.5;
    attenuation *= lightCoord.w < 0.0 ? 1.0 - smoothstep(0.35, 0.5, length(cone)) : 0.0;
#endif
    mediump vec3 light = _LightColor.rgb * (max(dot(normal, toLight), 0.0) * attenuation);
#ifndef PREPASS_LIGHT
    light *= texture2D(_CameraGBufferTexture0, uv).rgb;
#endif
#ifdef VELTO_HDR_ON
    gl_FragData[0] = vec4(light, 0.0);
#else
#ifdef LIGHT_BUFFER_HDR
    gl_FragData[0] = vec4(light, 0.0);
#else
    gl_FragData[0] = vec4(exp2(-light), 1.0);
#endif
#endif
}
#endif
