#version 100
// DeferredReflections.es300.glsl on OpenGL ES 2.0.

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
uniform highp vec4 _ScreenParams;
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
    highp float stored = texture2D(_CameraDepthTexture, uv).r;
    highp float ratio = _ProjectionParams.z / _ProjectionParams.y;
    highp float standard = (_ZBufferParams.x * stored + _ZBufferParams.y - ratio) / (1.0 - ratio);
    highp vec4 view = velto_CameraInvProjection * vec4(uv * 2.0 - 1.0, 2.0 * standard - 1.0, 1.0);
    highp vec3 world = (velto_CameraToWorld * vec4(vec3(view.x, view.y, -view.z) / view.w, 1.0)).xyz;
    mediump vec3 normal = normalize(texture2D(_CameraGBufferTexture2, uv).xyz * 2.0 - 1.0);
    mediump vec3 specular = texture2D(_CameraGBufferTexture1, uv).rgb;
    mediump vec3 ray = reflect(normalize(world - _WorldSpaceCameraPos), normal);
    mediump vec3 reflected = textureCube(velto_SpecCube0, ray).rgb * velto_SpecCube0_HDR.x;
    mediump float inside = 1.0;
    if (velto_SpecCube0_BoxMin.w > 0.0)
        inside = all(greaterThanEqual(world, velto_SpecCube0_BoxMin.xyz)) && all(lessThanEqual(world, velto_SpecCube0_BoxMax.xyz)) ? 1.0 : 0.0;
    gl_FragData[0] = vec4(reflected * specular, inside);
}
#else
uniform mediump sampler2D _CameraReflectionsTexture;

void main()
{
    mediump vec3 reflection = texture2D(_CameraReflectionsTexture, gl_FragCoord.xy / _ScreenParams.xy).rgb;
#ifdef VELTO_HDR_ON
    gl_FragData[0] = vec4(reflection, 0.0);
#else
    gl_FragData[0] = vec4(exp2(-reflection), 1.0);
#endif
}
#endif
#endif
