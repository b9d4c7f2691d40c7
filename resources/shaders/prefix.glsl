// prefix.glsl: the prologue every program of the engine includes first.
// It maps the texture functions onto what the GLSL level offers, enables
// the optional extensions, and gives old levels a mat3 from a mat4.
#ifndef HAS_CORE
#define HAS_CORE 0
#endif

#if HAS_CORE
#define texture2D texture
#define texture2DGradARB textureGrad
#define shadow2DGradARB shadowGrad
#elif __VERSION__ >= 130
#define texture2DGradARB textureGrad
#define shadow2DGradARB(s, c, dx, dy) vec4(textureGrad(s, c, dx, dy))
#define shadow2DArrayGradARB(s, c, dx, dy) vec4(textureGrad(s, c, dx, dy))
#define shadow2DArrayARB(s, c) vec4(texture(s, c))
#elif defined(GL_EXT_gpu_shader4)
#extension GL_EXT_gpu_shader4 : enable
#define texture2DGradARB texture2DGrad
#define shadow2DGradARB shadow2DGrad
#define shadow2DArrayGradARB shadow2DArrayGrad
#define shadow2DArrayARB shadow2DArray
#elif HAS_SHADER_LOD
// the capability, not the driver's macro: some drivers define that without
// supporting the extension
#extension GL_ARB_shader_texture_lod : enable
#else
// no gradients at this level: plain lookups
#define texture2DGradARB(s, c, dx, dy) texture2D(s, c)
#define shadow2DArrayGradARB(s, c, dx, dy) shadow2DArray(s, c)
#define shadow2DArrayARB shadow2DArray
#endif

#if defined(GL_ARB_gpu_shader5)
#extension GL_ARB_gpu_shader5 : enable
#endif
#if HAS_UBO
#extension GL_ARB_uniform_buffer_object : enable
#endif

// GLSL 1.10 has no mat3(mat4): every later mat3(X) goes through this
mat3 mat3_cast(mat4 m)
{
	return mat3(m[0].xyz, m[1].xyz, m[2].xyz);
}
#define mat3(X) mat3_cast(X)
