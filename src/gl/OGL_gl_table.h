// OGL_gl_table: the one table through which the engine calls GL. It holds
// the GL 1.x functions the engine uses (taken from the GL library when the
// program starts) and the 193 newer entry points the capability probe looks
// up. Tests swap the whole table for a recording one (tests/common/
// gl_recorder.h), so drawing code runs without a display.
// The lists below are X-macros: X(name, pointer type). A GL 1.x function the
// engine starts to use is added to OGL_GL1_FUNCS; nothing calls GL directly.
// [SECTION] the function lists
// [SECTION] the table
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

// ---------------------------------------------------------------------------
// [SECTION] the function lists
// Entry-point groups in the record's order; the probe loads them group by
// group, each under its own condition.
#define OGL_GL1_FUNCS(X) \
    X(glActiveTexture, decltype(&::glActiveTexture)) \
    X(glAlphaFunc, decltype(&::glAlphaFunc)) \
    X(glBindTexture, decltype(&::glBindTexture)) \
    X(glBlendColor, decltype(&::glBlendColor)) \
    X(glBlendEquation, decltype(&::glBlendEquation)) \
    X(glBlendFunc, decltype(&::glBlendFunc)) \
    X(glClear, decltype(&::glClear)) \
    X(glClearColor, decltype(&::glClearColor)) \
    X(glClearDepth, decltype(&::glClearDepth)) \
    X(glClearStencil, decltype(&::glClearStencil)) \
    X(glColorMask, decltype(&::glColorMask)) \
    X(glColorMaterial, decltype(&::glColorMaterial)) \
    X(glCopyTexImage2D, decltype(&::glCopyTexImage2D)) \
    X(glCopyTexSubImage2D, decltype(&::glCopyTexSubImage2D)) \
    X(glCullFace, decltype(&::glCullFace)) \
    X(glDeleteTextures, decltype(&::glDeleteTextures)) \
    X(glDepthFunc, decltype(&::glDepthFunc)) \
    X(glDepthMask, decltype(&::glDepthMask)) \
    X(glDepthRange, decltype(&::glDepthRange)) \
    X(glDisable, decltype(&::glDisable)) \
    X(glDisableClientState, decltype(&::glDisableClientState)) \
    X(glDrawArrays, decltype(&::glDrawArrays)) \
    X(glDrawBuffer, decltype(&::glDrawBuffer)) \
    X(glDrawElements, decltype(&::glDrawElements)) \
    X(glEnable, decltype(&::glEnable)) \
    X(glEnableClientState, decltype(&::glEnableClientState)) \
    X(glFinish, decltype(&::glFinish)) \
    X(glFlush, decltype(&::glFlush)) \
    X(glFogf, decltype(&::glFogf)) \
    X(glFogfv, decltype(&::glFogfv)) \
    X(glFogi, decltype(&::glFogi)) \
    X(glFrontFace, decltype(&::glFrontFace)) \
    X(glGenTextures, decltype(&::glGenTextures)) \
    X(glGetBooleanv, decltype(&::glGetBooleanv)) \
    X(glGetDoublev, decltype(&::glGetDoublev)) \
    X(glGetError, decltype(&::glGetError)) \
    X(glGetFloatv, decltype(&::glGetFloatv)) \
    X(glGetIntegerv, decltype(&::glGetIntegerv)) \
    X(glGetString, decltype(&::glGetString)) \
    X(glGetTexImage, decltype(&::glGetTexImage)) \
    X(glGetTexLevelParameteriv, decltype(&::glGetTexLevelParameteriv)) \
    X(glGetTexParameteriv, decltype(&::glGetTexParameteriv)) \
    X(glHint, decltype(&::glHint)) \
    X(glIsEnabled, decltype(&::glIsEnabled)) \
    X(glIsTexture, decltype(&::glIsTexture)) \
    X(glLightModelfv, decltype(&::glLightModelfv)) \
    X(glLightModeli, decltype(&::glLightModeli)) \
    X(glLightf, decltype(&::glLightf)) \
    X(glLightfv, decltype(&::glLightfv)) \
    X(glLighti, decltype(&::glLighti)) \
    X(glLightiv, decltype(&::glLightiv)) \
    X(glLineWidth, decltype(&::glLineWidth)) \
    X(glLoadIdentity, decltype(&::glLoadIdentity)) \
    X(glLoadMatrixf, decltype(&::glLoadMatrixf)) \
    X(glMatrixMode, decltype(&::glMatrixMode)) \
    X(glPixelStorei, decltype(&::glPixelStorei)) \
    X(glPointSize, decltype(&::glPointSize)) \
    X(glPolygonMode, decltype(&::glPolygonMode)) \
    X(glPolygonOffset, decltype(&::glPolygonOffset)) \
    X(glReadBuffer, decltype(&::glReadBuffer)) \
    X(glReadPixels, decltype(&::glReadPixels)) \
    X(glScissor, decltype(&::glScissor)) \
    X(glShadeModel, decltype(&::glShadeModel)) \
    X(glStencilFunc, decltype(&::glStencilFunc)) \
    X(glStencilMask, decltype(&::glStencilMask)) \
    X(glStencilOp, decltype(&::glStencilOp)) \
    X(glTexEnvf, decltype(&::glTexEnvf)) \
    X(glTexEnvi, decltype(&::glTexEnvi)) \
    X(glTexImage1D, decltype(&::glTexImage1D)) \
    X(glTexImage2D, decltype(&::glTexImage2D)) \
    X(glTexImage3D, decltype(&::glTexImage3D)) \
    X(glTexParameterf, decltype(&::glTexParameterf)) \
    X(glTexParameterfv, decltype(&::glTexParameterfv)) \
    X(glTexParameteri, decltype(&::glTexParameteri)) \
    X(glTexSubImage1D, decltype(&::glTexSubImage1D)) \
    X(glTexSubImage2D, decltype(&::glTexSubImage2D)) \
    X(glTexSubImage3D, decltype(&::glTexSubImage3D)) \
    X(glViewport, decltype(&::glViewport))

// The base group holds 126 entry points: draw buffers, vertex attributes, shaders and programs,
// uniforms, separate stencil and blend state, compressed textures, buffer objects and queries.
// Some of them date from GL 1.3 to 1.5, yet their slots start null like the rest of the group, so
// a function being GL 1.x does not mean that OGL_fill_gl1_from_library sets it. glDrawBuffers must
// stay the first line: ogl_entry_point_count measures from its index, and a line put above it
// would drop out of that count.
#define OGL_EP_BASE(X) \
    X(glDrawBuffers, PFNGLDRAWBUFFERSPROC) \
    X(glVertexAttrib1d, PFNGLVERTEXATTRIB1DPROC) \
    X(glVertexAttrib1dv, PFNGLVERTEXATTRIB1DVPROC) \
    X(glVertexAttrib1f, PFNGLVERTEXATTRIB1FPROC) \
    X(glVertexAttrib1fv, PFNGLVERTEXATTRIB1FVPROC) \
    X(glVertexAttrib1s, PFNGLVERTEXATTRIB1SPROC) \
    X(glVertexAttrib1sv, PFNGLVERTEXATTRIB1SVPROC) \
    X(glVertexAttrib2d, PFNGLVERTEXATTRIB2DPROC) \
    X(glVertexAttrib2dv, PFNGLVERTEXATTRIB2DVPROC) \
    X(glVertexAttrib2f, PFNGLVERTEXATTRIB2FPROC) \
    X(glVertexAttrib2fv, PFNGLVERTEXATTRIB2FVPROC) \
    X(glVertexAttrib2s, PFNGLVERTEXATTRIB2SPROC) \
    X(glVertexAttrib2sv, PFNGLVERTEXATTRIB2SVPROC) \
    X(glVertexAttrib3d, PFNGLVERTEXATTRIB3DPROC) \
    X(glVertexAttrib3dv, PFNGLVERTEXATTRIB3DVPROC) \
    X(glVertexAttrib3f, PFNGLVERTEXATTRIB3FPROC) \
    X(glVertexAttrib3fv, PFNGLVERTEXATTRIB3FVPROC) \
    X(glVertexAttrib3s, PFNGLVERTEXATTRIB3SPROC) \
    X(glVertexAttrib3sv, PFNGLVERTEXATTRIB3SVPROC) \
    X(glVertexAttrib4Nbv, PFNGLVERTEXATTRIB4NBVPROC) \
    X(glVertexAttrib4Niv, PFNGLVERTEXATTRIB4NIVPROC) \
    X(glVertexAttrib4Nsv, PFNGLVERTEXATTRIB4NSVPROC) \
    X(glVertexAttrib4Nub, PFNGLVERTEXATTRIB4NUBPROC) \
    X(glVertexAttrib4Nubv, PFNGLVERTEXATTRIB4NUBVPROC) \
    X(glVertexAttrib4Nuiv, PFNGLVERTEXATTRIB4NUIVPROC) \
    X(glVertexAttrib4Nusv, PFNGLVERTEXATTRIB4NUSVPROC) \
    X(glVertexAttrib4bv, PFNGLVERTEXATTRIB4BVPROC) \
    X(glVertexAttrib4d, PFNGLVERTEXATTRIB4DPROC) \
    X(glVertexAttrib4dv, PFNGLVERTEXATTRIB4DVPROC) \
    X(glVertexAttrib4f, PFNGLVERTEXATTRIB4FPROC) \
    X(glVertexAttrib4fv, PFNGLVERTEXATTRIB4FVPROC) \
    X(glVertexAttrib4iv, PFNGLVERTEXATTRIB4IVPROC) \
    X(glVertexAttrib4s, PFNGLVERTEXATTRIB4SPROC) \
    X(glVertexAttrib4sv, PFNGLVERTEXATTRIB4SVPROC) \
    X(glVertexAttrib4ubv, PFNGLVERTEXATTRIB4UBVPROC) \
    X(glVertexAttrib4uiv, PFNGLVERTEXATTRIB4UIVPROC) \
    X(glVertexAttrib4usv, PFNGLVERTEXATTRIB4USVPROC) \
    X(glVertexAttribPointer, PFNGLVERTEXATTRIBPOINTERPROC) \
    X(glEnableVertexAttribArray, PFNGLENABLEVERTEXATTRIBARRAYPROC) \
    X(glDisableVertexAttribArray, PFNGLDISABLEVERTEXATTRIBARRAYPROC) \
    X(glGetVertexAttribdv, PFNGLGETVERTEXATTRIBDVPROC) \
    X(glGetVertexAttribfv, PFNGLGETVERTEXATTRIBFVPROC) \
    X(glGetVertexAttribiv, PFNGLGETVERTEXATTRIBIVPROC) \
    X(glGetVertexAttribPointerv, PFNGLGETVERTEXATTRIBPOINTERVPROC) \
    X(glDeleteShader, PFNGLDELETESHADERPROC) \
    X(glDetachShader, PFNGLDETACHSHADERPROC) \
    X(glCreateShader, PFNGLCREATESHADERPROC) \
    X(glShaderSource, PFNGLSHADERSOURCEPROC) \
    X(glCompileShader, PFNGLCOMPILESHADERPROC) \
    X(glCreateProgram, PFNGLCREATEPROGRAMPROC) \
    X(glAttachShader, PFNGLATTACHSHADERPROC) \
    X(glLinkProgram, PFNGLLINKPROGRAMPROC) \
    X(glUseProgram, PFNGLUSEPROGRAMPROC) \
    X(glDeleteProgram, PFNGLDELETEPROGRAMPROC) \
    X(glValidateProgram, PFNGLVALIDATEPROGRAMPROC) \
    X(glUniform1f, PFNGLUNIFORM1FPROC) \
    X(glUniform2f, PFNGLUNIFORM2FPROC) \
    X(glUniform3f, PFNGLUNIFORM3FPROC) \
    X(glUniform4f, PFNGLUNIFORM4FPROC) \
    X(glUniform1i, PFNGLUNIFORM1IPROC) \
    X(glUniform2i, PFNGLUNIFORM2IPROC) \
    X(glUniform3i, PFNGLUNIFORM3IPROC) \
    X(glUniform4i, PFNGLUNIFORM4IPROC) \
    X(glUniform1fv, PFNGLUNIFORM1FVPROC) \
    X(glUniform2fv, PFNGLUNIFORM2FVPROC) \
    X(glUniform3fv, PFNGLUNIFORM3FVPROC) \
    X(glUniform4fv, PFNGLUNIFORM4FVPROC) \
    X(glUniform1iv, PFNGLUNIFORM1IVPROC) \
    X(glUniform2iv, PFNGLUNIFORM2IVPROC) \
    X(glUniform3iv, PFNGLUNIFORM3IVPROC) \
    X(glUniform4iv, PFNGLUNIFORM4IVPROC) \
    X(glUniformMatrix2fv, PFNGLUNIFORMMATRIX2FVPROC) \
    X(glUniformMatrix3fv, PFNGLUNIFORMMATRIX3FVPROC) \
    X(glUniformMatrix4fv, PFNGLUNIFORMMATRIX4FVPROC) \
    X(glIsShader, PFNGLISSHADERPROC) \
    X(glIsProgram, PFNGLISPROGRAMPROC) \
    X(glGetShaderiv, PFNGLGETSHADERIVPROC) \
    X(glGetProgramiv, PFNGLGETPROGRAMIVPROC) \
    X(glGetAttachedShaders, PFNGLGETATTACHEDSHADERSPROC) \
    X(glGetShaderInfoLog, PFNGLGETSHADERINFOLOGPROC) \
    X(glGetProgramInfoLog, PFNGLGETPROGRAMINFOLOGPROC) \
    X(glGetUniformLocation, PFNGLGETUNIFORMLOCATIONPROC) \
    X(glGetActiveUniform, PFNGLGETACTIVEUNIFORMPROC) \
    X(glGetUniformfv, PFNGLGETUNIFORMFVPROC) \
    X(glGetUniformiv, PFNGLGETUNIFORMIVPROC) \
    X(glGetShaderSource, PFNGLGETSHADERSOURCEPROC) \
    X(glBindAttribLocation, PFNGLBINDATTRIBLOCATIONPROC) \
    X(glGetActiveAttrib, PFNGLGETACTIVEATTRIBPROC) \
    X(glGetAttribLocation, PFNGLGETATTRIBLOCATIONPROC) \
    X(glStencilFuncSeparate, PFNGLSTENCILFUNCSEPARATEPROC) \
    X(glStencilOpSeparate, PFNGLSTENCILOPSEPARATEPROC) \
    X(glStencilMaskSeparate, PFNGLSTENCILMASKSEPARATEPROC) \
    X(glCompressedTexImage3D, PFNGLCOMPRESSEDTEXIMAGE3DPROC) \
    X(glCompressedTexImage2D, PFNGLCOMPRESSEDTEXIMAGE2DPROC) \
    X(glCompressedTexImage1D, PFNGLCOMPRESSEDTEXIMAGE1DPROC) \
    X(glCompressedTexSubImage3D, PFNGLCOMPRESSEDTEXSUBIMAGE3DPROC) \
    X(glCompressedTexSubImage2D, PFNGLCOMPRESSEDTEXSUBIMAGE2DPROC) \
    X(glCompressedTexSubImage1D, PFNGLCOMPRESSEDTEXSUBIMAGE1DPROC) \
    X(glGetCompressedTexImage, PFNGLGETCOMPRESSEDTEXIMAGEPROC) \
    X(glBlendFuncSeparate, PFNGLBLENDFUNCSEPARATEPROC) \
    X(glBindBuffer, PFNGLBINDBUFFERPROC) \
    X(glDeleteBuffers, PFNGLDELETEBUFFERSPROC) \
    X(glGenBuffers, PFNGLGENBUFFERSPROC) \
    X(glIsBuffer, PFNGLISBUFFERPROC) \
    X(glBufferData, PFNGLBUFFERDATAPROC) \
    X(glBufferSubData, PFNGLBUFFERSUBDATAPROC) \
    X(glGetBufferSubData, PFNGLGETBUFFERSUBDATAPROC) \
    X(glMapBuffer, PFNGLMAPBUFFERPROC) \
    X(glUnmapBuffer, PFNGLUNMAPBUFFERPROC) \
    X(glGetBufferParameteriv, PFNGLGETBUFFERPARAMETERIVPROC) \
    X(glGetBufferPointerv, PFNGLGETBUFFERPOINTERVPROC) \
    X(glGenQueries, PFNGLGENQUERIESPROC) \
    X(glDeleteQueries, PFNGLDELETEQUERIESPROC) \
    X(glIsQuery, PFNGLISQUERYPROC) \
    X(glBeginQuery, PFNGLBEGINQUERYPROC) \
    X(glEndQuery, PFNGLENDQUERYPROC) \
    X(glGetQueryiv, PFNGLGETQUERYIVPROC) \
    X(glGetQueryObjectiv, PFNGLGETQUERYOBJECTIVPROC) \
    X(glGetQueryObjectuiv, PFNGLGETQUERYOBJECTUIVPROC) \
    X(glBlendEquationSeparate, PFNGLBLENDEQUATIONSEPARATEPROC) \
    X(glUniformMatrix2x3fv, PFNGLUNIFORMMATRIX2X3FVPROC) \
    X(glUniformMatrix3x2fv, PFNGLUNIFORMMATRIX3X2FVPROC) \
    X(glUniformMatrix2x4fv, PFNGLUNIFORMMATRIX2X4FVPROC) \
    X(glUniformMatrix4x2fv, PFNGLUNIFORMMATRIX4X2FVPROC) \
    X(glUniformMatrix3x4fv, PFNGLUNIFORMMATRIX3X4FVPROC) \
    X(glUniformMatrix4x3fv, PFNGLUNIFORMMATRIX4X3FVPROC)

// Vertex array objects, 4 functions. They have no suffix because the ARB extension and core GL
// share these names; the name written here is also the slot name and the string that
// OGL_for_each_gl_slot hands out, so a changed spelling changes all three.
#define OGL_EP_VAO(X) \
    X(glBindVertexArray, PFNGLBINDVERTEXARRAYPROC) \
    X(glDeleteVertexArrays, PFNGLDELETEVERTEXARRAYSPROC) \
    X(glGenVertexArrays, PFNGLGENVERTEXARRAYSPROC) \
    X(glIsVertexArray, PFNGLISVERTEXARRAYPROC)

// A group of one, used to set geometry shader parameters on a program. GL applies such parameters
// at the next link, so the call belongs between attaching the shaders and glLinkProgram.
#define OGL_EP_GSHADER(X) \
    X(glProgramParameteriEXT, PFNGLPROGRAMPARAMETERIEXTPROC)

// Uniform buffers, 9 functions. glUniformBlockBinding ties a program's block to a numbered binding
// point, and glBindBufferRange or glBindBufferBase ties a buffer to the same number; a block reads
// the buffer only when both sides agree. The buffers themselves are made with glGenBuffers and
// glBufferData of the base group, so this group is of no use without that one.
#define OGL_EP_UBO(X) \
    X(glGetUniformIndices, PFNGLGETUNIFORMINDICESPROC) \
    X(glGetActiveUniformsiv, PFNGLGETACTIVEUNIFORMSIVPROC) \
    X(glGetActiveUniformName, PFNGLGETACTIVEUNIFORMNAMEPROC) \
    X(glGetUniformBlockIndex, PFNGLGETUNIFORMBLOCKINDEXPROC) \
    X(glGetActiveUniformBlockiv, PFNGLGETACTIVEUNIFORMBLOCKIVPROC) \
    X(glGetActiveUniformBlockName, PFNGLGETACTIVEUNIFORMBLOCKNAMEPROC) \
    X(glUniformBlockBinding, PFNGLUNIFORMBLOCKBINDINGPROC) \
    X(glBindBufferRange, PFNGLBINDBUFFERRANGEPROC) \
    X(glBindBufferBase, PFNGLBINDBUFFERBASEPROC)

// Framebuffer and renderbuffer objects, 17 functions, all under their EXT names. The slots are
// named with the suffix too, so callers write table.glBindFramebufferEXT; the core name without
// EXT has no slot. Mipmap generation sits here because the same extension brought it in, so it is
// missing whenever this group is not loaded.
#define OGL_EP_FBO(X) \
    X(glIsRenderbufferEXT, PFNGLISRENDERBUFFEREXTPROC) \
    X(glBindRenderbufferEXT, PFNGLBINDRENDERBUFFEREXTPROC) \
    X(glDeleteRenderbuffersEXT, PFNGLDELETERENDERBUFFERSEXTPROC) \
    X(glGenRenderbuffersEXT, PFNGLGENRENDERBUFFERSEXTPROC) \
    X(glRenderbufferStorageEXT, PFNGLRENDERBUFFERSTORAGEEXTPROC) \
    X(glGetRenderbufferParameterivEXT, PFNGLGETRENDERBUFFERPARAMETERIVEXTPROC) \
    X(glIsFramebufferEXT, PFNGLISFRAMEBUFFEREXTPROC) \
    X(glBindFramebufferEXT, PFNGLBINDFRAMEBUFFEREXTPROC) \
    X(glDeleteFramebuffersEXT, PFNGLDELETEFRAMEBUFFERSEXTPROC) \
    X(glGenFramebuffersEXT, PFNGLGENFRAMEBUFFERSEXTPROC) \
    X(glCheckFramebufferStatusEXT, PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC) \
    X(glFramebufferTexture1DEXT, PFNGLFRAMEBUFFERTEXTURE1DEXTPROC) \
    X(glFramebufferTexture2DEXT, PFNGLFRAMEBUFFERTEXTURE2DEXTPROC) \
    X(glFramebufferTexture3DEXT, PFNGLFRAMEBUFFERTEXTURE3DEXTPROC) \
    X(glFramebufferRenderbufferEXT, PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC) \
    X(glGetFramebufferAttachmentParameterivEXT, PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVEXTPROC) \
    X(glGenerateMipmapEXT, PFNGLGENERATEMIPMAPEXTPROC)

// Copying between framebuffers came as an extension of its own, apart from framebuffer objects. A
// filled glBindFramebufferEXT slot therefore says nothing about this one, and it needs its own
// null check.
#define OGL_EP_BLIT(X) \
    X(glBlitFramebufferEXT, PFNGLBLITFRAMEBUFFEREXTPROC)

// Colour mask and enable state for a single draw buffer, 6 functions. The plain glColorMask,
// glEnable and glDisable of the GL 1.x list set the state for all draw buffers at once, so a call
// to one of those overwrites what was set here per buffer.
#define OGL_EP_DRAWBUF2(X) \
    X(glColorMaskIndexedEXT, PFNGLCOLORMASKINDEXEDEXTPROC) \
    X(glGetBooleanIndexedvEXT, PFNGLGETBOOLEANINDEXEDVEXTPROC) \
    X(glGetIntegerIndexedvEXT, PFNGLGETINTEGERINDEXEDVEXTPROC) \
    X(glEnableIndexedEXT, PFNGLENABLEINDEXEDEXTPROC) \
    X(glDisableIndexedEXT, PFNGLDISABLEINDEXEDEXTPROC) \
    X(glIsEnabledIndexedEXT, PFNGLISENABLEDINDEXEDEXTPROC)

// Instanced drawing, 3 functions. A divisor set with glVertexAttribDivisorARB stays with the
// attribute until it is changed: with a divisor of 1 the attribute advances once per instance,
// with 0 once per vertex. Later draws that use the same attribute per vertex need it back at 0.
#define OGL_EP_INSTANCE(X) \
    X(glVertexAttribDivisorARB, PFNGLVERTEXATTRIBDIVISORARBPROC) \
    X(glDrawArraysInstancedARB, PFNGLDRAWARRAYSINSTANCEDARBPROC) \
    X(glDrawElementsInstancedARB, PFNGLDRAWELEMENTSINSTANCEDARBPROC)

// Unsigned integer uniforms and the placing of fragment outputs, 11 functions. An unsigned uniform
// has to be set through the ui forms, as GL rejects the float and signed setters of the base group
// for it. glBindFragDataLocationEXT takes effect when the program is next linked, so it has to
// come before glLinkProgram. Integer vertex attributes (the glVertexAttribI functions) have no
// slot in these lists.
#define OGL_EP_GPUSHAD4(X) \
    X(glGetUniformuivEXT, PFNGLGETUNIFORMUIVEXTPROC) \
    X(glBindFragDataLocationEXT, PFNGLBINDFRAGDATALOCATIONEXTPROC) \
    X(glGetFragDataLocationEXT, PFNGLGETFRAGDATALOCATIONEXTPROC) \
    X(glUniform1uiEXT, PFNGLUNIFORM1UIEXTPROC) \
    X(glUniform2uiEXT, PFNGLUNIFORM2UIEXTPROC) \
    X(glUniform3uiEXT, PFNGLUNIFORM3UIEXTPROC) \
    X(glUniform4uiEXT, PFNGLUNIFORM4UIEXTPROC) \
    X(glUniform1uivEXT, PFNGLUNIFORM1UIVEXTPROC) \
    X(glUniform2uivEXT, PFNGLUNIFORM2UIVEXTPROC) \
    X(glUniform3uivEXT, PFNGLUNIFORM3UIVEXTPROC) \
    X(glUniform4uivEXT, PFNGLUNIFORM4UIVEXTPROC)

// Fences, 7 functions. glClientWaitSync blocks the calling thread, while glWaitSync makes the GL
// server wait and returns at once. A fence whose commands were never flushed may never signal, so
// a client wait needs a flush first or the flush bit in its flags. glGetInteger64v is loaded with
// this group, so 64-bit queries depend on it as well.
#define OGL_EP_SYNC(X) \
    X(glFenceSync, PFNGLFENCESYNCPROC) \
    X(glIsSync, PFNGLISSYNCPROC) \
    X(glDeleteSync, PFNGLDELETESYNCPROC) \
    X(glClientWaitSync, PFNGLCLIENTWAITSYNCPROC) \
    X(glWaitSync, PFNGLWAITSYNCPROC) \
    X(glGetInteger64v, PFNGLGETINTEGER64VPROC) \
    X(glGetSynciv, PFNGLGETSYNCIVPROC)

// Copies a range from one buffer object to another without passing the data through client memory.
// Source and destination ranges must not overlap when both lie in the same buffer.
#define OGL_EP_COPYBUF(X) \
    X(glCopyBufferSubData, PFNGLCOPYBUFFERSUBDATAPROC)

// Driver debug messages, 4 functions. Unless synchronous output is enabled, the driver may run the
// callback from another thread and after the GL call that caused the message has returned, so a
// callback must not count on the main thread's state.
#define OGL_EP_DEBUG(X) \
    X(glDebugMessageControlARB, PFNGLDEBUGMESSAGECONTROLARBPROC) \
    X(glDebugMessageInsertARB, PFNGLDEBUGMESSAGEINSERTARBPROC) \
    X(glDebugMessageCallbackARB, PFNGLDEBUGMESSAGECALLBACKARBPROC) \
    X(glGetDebugMessageLogARB, PFNGLGETDEBUGMESSAGELOGARBPROC)

// Attaches one layer of an array or 3D texture to a framebuffer. It works on framebuffer objects,
// so it is useful only together with the OGL_EP_FBO group, though it is listed and loaded apart
// from it.
#define OGL_EP_ARRAYTEX(X) \
    X(glFramebufferTextureLayerEXT, PFNGLFRAMEBUFFERTEXTURELAYEREXTPROC)

// Mapped buffer ranges: the draw context's streams live in GL buffers
// where the driver has them.
#define OGL_EP_MAPRANGE(X) \
    X(glMapBufferRange, PFNGLMAPBUFFERRANGEPROC) \
    X(glFlushMappedBufferRange, PFNGLFLUSHMAPPEDBUFFERRANGEPROC)

// Joins the 14 groups; a group that is not named here gets no slot, no index and no name. The
// order fixes the indices: OGL_EP_BASE has to come first, since the entry-point count starts at
// its glDrawBuffers. The groups up to OGL_EP_ARRAYTEX add up to 126 + 4 + 1 + 9 + 17 + 1 + 6 + 3 +
// 11 + 7 + 1 + 4 + 1 = 191, and OGL_EP_MAPRANGE brings the sum to 193.
#define OGL_ENTRY_POINTS(X) \
    OGL_EP_BASE(X) OGL_EP_VAO(X) OGL_EP_GSHADER(X) OGL_EP_UBO(X) OGL_EP_FBO(X) OGL_EP_BLIT(X) \
    OGL_EP_DRAWBUF2(X) OGL_EP_INSTANCE(X) OGL_EP_GPUSHAD4(X) OGL_EP_SYNC(X) OGL_EP_COPYBUF(X) \
    OGL_EP_DEBUG(X) OGL_EP_ARRAYTEX(X) OGL_EP_MAPRANGE(X)

// The single list behind the table's slots, the OGL_gl_fn indices, the name array and
// OGL_for_each_gl_slot. As all four expand it, they agree on order and length with no upkeep. The
// 78 GL 1.x functions take indices 0 to 77, so glDrawBuffers lands on 78 and ogl_fn_count is 271.
#define OGL_GL_FUNCS(X) OGL_GL1_FUNCS(X) OGL_ENTRY_POINTS(X)

// ---------------------------------------------------------------------------
// [SECTION] the table
// One slot per function, named after it. GL 1.x slots point at the library
// from the start; entry points are null until the probe loads them.
struct OGL_gl_table {
// Each line becomes a member with the function's own name; glClear, for example, gives
// decltype(&::glClear) glClear = nullptr. The leading :: in the lists is needed, because inside
// the struct the bare name would mean the member and not the library's function.
#define OGL_GL_SLOT(name, type) type name = nullptr;
    // A newly constructed table is null throughout, the GL 1.x slots included, until
    // OGL_fill_gl1_from_library has run on it. The members are plain pointers, so assigning one
    // table to another replaces every function at once.
    OGL_GL_FUNCS(OGL_GL_SLOT)
#undef OGL_GL_SLOT
};

// Every function's index, in table order, and its name.
enum OGL_gl_fn {
// Pastes the prefix onto the name, so glActiveTexture becomes ogl_fn_glActiveTexture with the
// value 0. The values follow list position and shift when a line is inserted, so they should not
// be kept outside the running program.
#define OGL_GL_INDEX(name, type) ogl_fn_##name,
    OGL_GL_FUNCS(OGL_GL_INDEX)
#undef OGL_GL_INDEX
    ogl_fn_count
};
// Indexed by OGL_gl_fn: k_ogl_fn_names[ogl_fn_glClear] is "glClear". There is no null at the end,
// so loops run to ogl_fn_count, which is itself not a valid index.
extern const char* const k_ogl_fn_names[ogl_fn_count];
// Everything from glDrawBuffers to the end of the list: 271 - 78 = 193. Adding a GL 1.x function
// raises both terms by one and leaves the result as it was.
constexpr int ogl_entry_point_count = ogl_fn_count - ogl_fn_glDrawBuffers;
// Stops the build when an entry point is added or dropped without this number being changed too.
// The check covers the count only; swapping one function for another passes it.
static_assert(ogl_entry_point_count == 193, "the probe loads 191 entry points and the 2 of mapped ranges");

// The GL 1.x functions of the library, as the table starts.
void OGL_fill_gl1_from_library(OGL_gl_table& table);

// Calls f(name, slot) for every slot of the table, in table order.
template <class F>
void OGL_for_each_gl_slot(OGL_gl_table& table, F&& f)
{
// The slot is passed as an lvalue, so f can read it, replace it or keep its address for as long as
// the table lives. Slot types differ from one function to the next, so f has to accept them all,
// for example a lambda taking auto&.
#define OGL_GL_VISIT(name, type) f(#name, table.name);
    // Expands to 271 calls on the same f object, which can therefore gather state as it goes. The
    // GL 1.x slots come first and are visited too, so a visitor meant for the probed entry points
    // must pass over the first 78.
    OGL_GL_FUNCS(OGL_GL_VISIT)
#undef OGL_GL_VISIT
}
