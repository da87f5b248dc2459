/*
 * Builds the driver profiles that FakeGL::Install takes, each returned by value so that a test can
 * change its copy freely. All but the llvmpipe profile layer their limits: CommonLimits, then in
 * some ES3Limits on top, then single assignments for the driver. A limit left out reads 0 through
 * glGetIntegerv. The ES profiles copy kDesktopOnly into missing, while the two desktop ones leave
 * it empty and so export the whole table. Fields not set here keep their defaults, so compiling
 * and linking succeed and no uniforms or vendor variants are present.
 */
#include "Runtime/GfxDevice/opengles/Tests/Fake/FakeGL.h"

namespace fakegl
{
namespace
{
// The functions an ES driver does not export.
const std::set<std::string> kDesktopOnly = {"glDrawBuffer", "glPolygonMode", "glClearDepth", "glTexImage2DMultisample",
                                            "glGetTextureParameteriv", "glGetTextureLevelParameteriv",
                                            "glGetQueryObjectui64v", "glTexPageCommitment", "glTextureView"};

// Holds no GL_MAJOR_VERSION or GL_MINOR_VERSION, which ES 2.0 does not have. A profile built on
// this alone reads 0 for both and gives its version only in the version string.
std::map<GLenum, GLint> CommonLimits()
{
    // The vertex uniform limit appears in two units that must agree: 256 vectors of 4 components
    // make 1024. ES 2.0 knows only the vector form and older desktop GL only the component form.
    return {{GL_MAX_VERTEX_ATTRIBS, 16},
            {GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, 16},
            {GL_MAX_TEXTURE_SIZE, 4096},
            {GL_MAX_CUBE_MAP_TEXTURE_SIZE, 4096},
            {GL_MAX_RENDERBUFFER_SIZE, 4096},
            {GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, 16},
            {GL_MAX_VERTEX_UNIFORM_VECTORS, 256},
            {GL_MAX_VERTEX_UNIFORM_COMPONENTS, 1024},
            {GL_RED_BITS, 8},
            {GL_GREEN_BITS, 8},
            {GL_BLUE_BITS, 8},
            {GL_ALPHA_BITS, 8},
            {GL_DEPTH_BITS, 24},
            {GL_STENCIL_BITS, 8}};
}

// The major version is fixed at 3 and the caller gives the minor. The desktop profiles start from
// this too, so a change here reaches them as well.
std::map<GLenum, GLint> ES3Limits(int minor)
{
    // A fresh copy, so the assignments below add to this map without touching what the ES 2.0
    // profiles get.
    std::map<GLenum, GLint> limits = CommonLimits();
    limits[GL_MAJOR_VERSION] = 3;
    limits[GL_MINOR_VERSION] = minor;
    limits[GL_MAX_ARRAY_TEXTURE_LAYERS] = 256;
    limits[GL_MAX_COLOR_ATTACHMENTS] = 4;
    limits[GL_MAX_SAMPLES] = 4;
    // In bytes: 16384 holds 1024 vectors of four floats at 16 bytes each.
    limits[GL_MAX_UNIFORM_BLOCK_SIZE] = 16384;
    limits[GL_MAX_UNIFORM_BUFFER_BINDINGS] = 24;
    return limits;
}
} // namespace

DriverProfile MesaLlvmpipeES32()
{
    DriverProfile profile;
    profile.vendor = "Mesa/X.org";
    profile.renderer = "llvmpipe (LLVM 15.0.6, 256 bits)";
    // The version is told twice, here and in the major and minor integers below. Both say 3.2 and
    // must change together, since a caller may read either.
    profile.version = "OpenGL ES 3.2 Mesa 22.3.6";
    // The order is what glGetStringi answers by index. Install joins the names with spaces for
    // GL_EXTENSIONS, so a name must not contain one. Listing an extension does not export its
    // vendor functions; those also have to be named in variants.
    profile.extensions = {
        "GL_EXT_blend_minmax", "GL_EXT_multi_draw_arrays", "GL_EXT_texture_filter_anisotropic",
        "GL_EXT_texture_compression_s3tc", "GL_EXT_texture_compression_dxt1", "GL_EXT_texture_compression_rgtc",
        "GL_EXT_texture_format_BGRA8888", "GL_OES_compressed_ETC1_RGB8_texture", "GL_OES_depth24",
        "GL_OES_element_index_uint", "GL_OES_fbo_render_mipmap", "GL_OES_mapbuffer", "GL_OES_rgb8_rgba8",
        "GL_OES_standard_derivatives", "GL_OES_stencil8", "GL_OES_texture_3D", "GL_OES_texture_float",
        "GL_OES_texture_float_linear", "GL_OES_texture_half_float", "GL_OES_texture_half_float_linear",
        "GL_OES_texture_npot", "GL_OES_vertex_half_float", "GL_EXT_draw_instanced", "GL_EXT_texture_sRGB_decode",
        "GL_OES_EGL_image", "GL_OES_depth_texture", "GL_OES_packed_depth_stencil",
        "GL_EXT_texture_type_2_10_10_10_REV", "GL_NV_conditional_render", "GL_OES_get_program_binary",
        "GL_APPLE_texture_max_level", "GL_EXT_discard_framebuffer", "GL_EXT_read_format_bgra", "GL_NV_pack_subimage",
        "GL_EXT_frag_depth", "GL_NV_fbo_color_attachments", "GL_OES_EGL_image_external", "GL_OES_EGL_sync",
        "GL_OES_vertex_array_object", "GL_OES_viewport_array", "GL_ANGLE_pack_reverse_row_order",
        "GL_ANGLE_texture_compression_dxt3", "GL_ANGLE_texture_compression_dxt5", "GL_EXT_occlusion_query_boolean",
        "GL_EXT_robustness", "GL_EXT_texture_rg", "GL_EXT_unpack_subimage", "GL_NV_draw_buffers", "GL_NV_read_buffer",
        "GL_NV_read_depth", "GL_NV_read_depth_stencil", "GL_NV_read_stencil", "GL_EXT_draw_buffers",
        "GL_EXT_map_buffer_range", "GL_KHR_debug", "GL_KHR_robustness", "GL_KHR_texture_compression_astc_ldr",
        "GL_NV_pixel_buffer_object", "GL_OES_depth_texture_cube_map", "GL_OES_required_internalformat",
        "GL_OES_surfaceless_context", "GL_EXT_color_buffer_float", "GL_EXT_debug_label", "GL_EXT_sRGB_write_control",
        "GL_EXT_separate_shader_objects", "GL_EXT_shader_framebuffer_fetch", "GL_EXT_shader_group_vote",
        "GL_EXT_shader_implicit_conversions", "GL_EXT_shader_integer_mix", "GL_EXT_tessellation_point_size",
        "GL_EXT_tessellation_shader", "GL_ANDROID_extension_pack_es31a",
        "GL_ARM_shader_framebuffer_fetch_depth_stencil", "GL_EXT_base_instance",
        "GL_EXT_compressed_ETC1_RGB8_sub_texture", "GL_EXT_copy_image", "GL_EXT_draw_buffers_indexed",
        "GL_EXT_draw_elements_base_vertex", "GL_EXT_gpu_shader5", "GL_EXT_polygon_offset_clamp",
        "GL_EXT_primitive_bounding_box", "GL_EXT_render_snorm", "GL_EXT_shader_io_blocks",
        "GL_EXT_texture_border_clamp", "GL_EXT_texture_buffer", "GL_EXT_texture_cube_map_array",
        "GL_EXT_texture_norm16", "GL_EXT_texture_view", "GL_KHR_blend_equation_advanced",
        "GL_KHR_blend_equation_advanced_coherent", "GL_KHR_context_flush_control",
        "GL_KHR_robust_buffer_access_behavior", "GL_NV_image_formats", "GL_NV_shader_noperspective_interpolation",
        "GL_OES_copy_image", "GL_OES_draw_buffers_indexed", "GL_OES_draw_elements_base_vertex", "GL_OES_gpu_shader5",
        "GL_OES_primitive_bounding_box", "GL_OES_sample_shading", "GL_OES_sample_variables",
        "GL_OES_shader_io_blocks", "GL_OES_shader_multisample_interpolation", "GL_OES_tessellation_point_size",
        "GL_OES_tessellation_shader", "GL_OES_texture_border_clamp", "GL_OES_texture_buffer",
        "GL_OES_texture_cube_map_array", "GL_OES_texture_stencil8", "GL_OES_texture_storage_multisample_2d_array",
        "GL_OES_texture_view", "GL_EXT_blend_func_extended", "GL_EXT_buffer_storage", "GL_EXT_float_blend",
        "GL_EXT_geometry_point_size", "GL_EXT_geometry_shader", "GL_EXT_texture_filter_minmax",
        "GL_EXT_texture_sRGB_R8", "GL_EXT_texture_sRGB_RG8", "GL_KHR_no_error",
        "GL_KHR_texture_compression_astc_sliced_3d", "GL_OES_EGL_image_external_essl3", "GL_OES_geometry_point_size",
        "GL_OES_geometry_shader", "GL_OES_shader_image_atomic", "GL_EXT_clear_texture", "GL_EXT_clip_cull_distance",
        "GL_EXT_disjoint_timer_query", "GL_EXT_texture_compression_s3tc_srgb", "GL_MESA_shader_integer_functions",
        "GL_EXT_clip_control", "GL_EXT_color_buffer_half_float", "GL_EXT_memory_object", "GL_EXT_memory_object_fd",
        "GL_EXT_texture_compression_bptc", "GL_EXT_texture_mirror_clamp_to_edge", "GL_KHR_parallel_shader_compile",
        "GL_EXT_EGL_image_storage", "GL_EXT_shader_framebuffer_fetch_non_coherent", "GL_EXT_texture_shadow_lod",
        "GL_MESA_framebuffer_flip_y", "GL_EXT_depth_clamp", "GL_EXT_texture_query_lod", "GL_MESA_bgra",
    };
    // Written out in full instead of starting from CommonLimits, so parameters found only there,
    // such as GL_RED_BITS and GL_DEPTH_BITS, read 0 with this profile. The uniform limits again
    // agree: 4096 vectors of 4 components make 16384.
    profile.integers = {{GL_MAJOR_VERSION, 3},
                        {GL_MINOR_VERSION, 2},
                        {GL_MAX_VERTEX_ATTRIBS, 16},
                        {GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, 192},
                        {GL_MAX_TEXTURE_SIZE, 16384},
                        {GL_MAX_CUBE_MAP_TEXTURE_SIZE, 16384},
                        {GL_MAX_RENDERBUFFER_SIZE, 16384},
                        {GL_MAX_ARRAY_TEXTURE_LAYERS, 2048},
                        {GL_MAX_COLOR_ATTACHMENTS, 8},
                        {GL_MAX_SAMPLES, 4},
                        {GL_MAX_UNIFORM_BLOCK_SIZE, 65536},
                        {GL_MAX_UNIFORM_BUFFER_BINDINGS, 90},
                        {GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, 32},
                        {GL_MAX_VERTEX_UNIFORM_COMPONENTS, 16384},
                        {GL_MAX_VERTEX_UNIFORM_VECTORS, 4096},
                        {GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS, 80},
                        {GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS, 16},
                        {GL_MAX_IMAGE_UNITS, 192},
                        {GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, 16}};
    // A copy, so a test can add or erase names for its own profile. The set is filled during
    // static initialisation, so call this after that has finished and not from another file's
    // global initialiser.
    profile.missing = kDesktopOnly;
    return profile;
}

DriverProfile AdrenoES2()
{
    DriverProfile profile;
    profile.vendor = "Qualcomm";
    profile.renderer = "Adreno (TM) 205";
    // The ES format puts the number straight after "OpenGL ES " and vendor text behind it. A
    // parser has to take 2.0 here and not the 6.0 that follows.
    profile.version = "OpenGL ES 2.0 V@6.0 AU@ (CL@)";
    profile.extensions = {"GL_OES_element_index_uint", "GL_OES_depth_texture", "GL_OES_packed_depth_stencil",
                          "GL_OES_texture_npot", "GL_EXT_texture_filter_anisotropic", "GL_OES_vertex_array_object",
                          "GL_EXT_discard_framebuffer"};
    profile.integers = CommonLimits();
    // Goes with GL_EXT_texture_filter_anisotropic in the list above. The limit belongs to the
    // extension, so CommonLimits leaves it out.
    profile.integers[GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT] = 4;
    profile.missing = kDesktopOnly;
    return profile;
}

DriverProfile Adreno3xxES3()
{
    DriverProfile profile;
    profile.vendor = "Qualcomm";
    profile.renderer = "Adreno (TM) 330";
    profile.version = "OpenGL ES 3.0 V@53.0 AU@ (CL@3776187)";
    profile.extensions = {"GL_OES_element_index_uint", "GL_OES_depth_texture", "GL_EXT_texture_filter_anisotropic",
                          "GL_EXT_disjoint_timer_query", "GL_EXT_sRGB"};
    // Minor 0 matches the 3.0 in the version string. The major, the array layers, the uniform
    // blocks and the 4 colour attachments come with it.
    profile.integers = ES3Limits(0);
    profile.missing = kDesktopOnly;
    return profile;
}

DriverProfile MaliES3()
{
    DriverProfile profile;
    profile.vendor = "ARM";
    profile.renderer = "Mali-T760";
    profile.version = "OpenGL ES 3.0 v1.r12p0";
    profile.extensions = {"GL_EXT_disjoint_timer_query", "GL_OES_texture_3D", "GL_EXT_shadow_samplers"};
    // The same limits as the other ES 3.0 profile, so the two differ only in their strings and
    // extensions. No anisotropy extension is listed, and its limit reads 0 to match.
    profile.integers = ES3Limits(0);
    profile.missing = kDesktopOnly;
    return profile;
}

DriverProfile VivanteES2()
{
    DriverProfile profile;
    profile.vendor = "Vivante Corporation";
    profile.renderer = "Vivante GC1000";
    // Ends right after the number, with no vendor text, so a parser meets the end of the string
    // where other drivers have a space.
    profile.version = "OpenGL ES 2.0";
    profile.extensions = {"GL_OES_element_index_uint", "GL_APPLE_framebuffer_multisample", "GL_OES_depth24"};
    profile.integers = CommonLimits();
    // Core ES 2.0 has no sample limit, so CommonLimits omits it. GL_APPLE_framebuffer_multisample,
    // listed above, brings the query, and its parameter has the same value as GL_MAX_SAMPLES.
    profile.integers[GL_MAX_SAMPLES] = 4;
    profile.missing = kDesktopOnly;
    return profile;
}

DriverProfile Desktop41()
{
    DriverProfile profile;
    profile.vendor = "NVIDIA Corporation";
    profile.renderer = "NVIDIA GeForce GT 750M OpenGL Engine";
    // Starts with the number itself. The absence of "OpenGL ES" in front is what marks a desktop
    // context in this string.
    profile.version = "4.1 NVIDIA-10.4.2 310.41.35f01";
    profile.extensions = {"GL_ARB_ES2_compatibility", "GL_ARB_draw_buffers_blend", "GL_EXT_texture_filter_anisotropic",
                          "GL_ARB_timer_query", "GL_ARB_texture_swizzle"};
    // Gives 3.1 at first; the next line raises the major to 4 and keeps the minor, which makes
    // 4.1. The whole map is assigned here, so the single limits must come after it or they would
    // be lost.
    profile.integers = ES3Limits(1);
    profile.integers[GL_MAJOR_VERSION] = 4;
    // Replaces the 4 set by ES3Limits.
    profile.integers[GL_MAX_COLOR_ATTACHMENTS] = 8;
    profile.integers[GL_MAX_TRANSFORM_FEEDBACK_BUFFERS] = 4;
    profile.integers[GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT] = 16;
    // With missing left empty, the desktop functions that the ES profiles withhold resolve here.
    return profile;
}

DriverProfile Desktop31()
{
    DriverProfile profile;
    profile.vendor = "Intel Open Source Technology Center";
    profile.renderer = "Mesa DRI Intel(R) Sandybridge Mobile";
    profile.version = "3.1 Mesa 10.1.3";
    profile.extensions = {"GL_ARB_copy_buffer", "GL_ARB_uniform_buffer_object"};
    // Major 3 and minor 1 already make 3.1, so nothing is overridden. ES 3.1 would report the same
    // integers, so only the version string tells the two apart.
    profile.integers = ES3Limits(1);
    // Every function in the layer's table resolves, whatever GL version introduced it. A test on
    // this profile therefore sees the effect of version and extension checks, not of null function
    // pointers.
    return profile;
}

} // namespace fakegl
