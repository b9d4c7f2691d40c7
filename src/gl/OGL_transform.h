// OGL_transform: the emulated modelview and projection matrices and their
// stacks, kept in the calling thread's context record; the driver's own
// matrices are never used for drawing. A change only sets the transform bit
// (0x8) of dirty_flags; the matrices reach the bound program lazily, when
// the next draw runs the shader-sync callback (OGL_sync_std_transform for
// ordinary programs), so a program sees them once per change at most.
// Push never marks (the live matrix is unchanged), pop always does. A push
// on a full stack or a pop of an empty one is a failed rel_assert, which
// stops the program with status 1.
// Every call needs a context record installed on the calling thread.
// [SECTION] matrix mode and stacks
// [SECTION] changing the current matrix
// [SECTION] the projection, whatever the mode
// [SECTION] viewport and upload
// [SECTION] frustum corners and oblique near plane
// [SECTION] process-wide matrices
#pragma once

#include "OGL_context.h"

// ---------------------------------------------------------------------------
// [SECTION] matrix mode and stacks
// GL_MODELVIEW or GL_PROJECTION; any other mode changes nothing. No GL call.
void OGL_MatrixMode(unsigned mode);
void OGL_PushMatrix();
void OGL_PopMatrix();

// ---------------------------------------------------------------------------
// [SECTION] changing the current matrix
// Post-multiplying, in float unless the name says double.
void OGL_LoadIdentity();
void OGL_LoadMatrixf(const float m[16]);
void OGL_LoadMatrixd(const double m[16]);
void OGL_MultMatrixf(const float m[16]);
void OGL_MultMatrixd(const double m[16]);   // the product in double, rounded back
void OGL_Translatef(float x, float y, float z);
void OGL_Rotatef(float angle, float x, float y, float z);   // degrees
void OGL_Scalef(float x, float y, float z);
void OGL_Ortho(double left, double right, double bottom, double top, double near_z, double far_z);
void OGL_Frustum(double left, double right, double bottom, double top, double near_z, double far_z);

// ---------------------------------------------------------------------------
// [SECTION] the projection, whatever the mode
void glProjPushMatrix();
void glProjPopMatrix();
void glProjOrthof(float left, float right, float bottom, float top, float near_z, float far_z);    // replaces
void glProjFrustumf(float left, float right, float bottom, float top, float near_z, float far_z);  // replaces
void glProjLoadMatrixf(const float m[16]);

// ---------------------------------------------------------------------------
// [SECTION] viewport and upload
// glViewport only when the rectangle differs from the last one sent.
void OGL_Viewport(int x, int y, int width, int height);
// For drawing without a program: the driver's projection and modelview get
// the emulated ones; GL is left in modelview mode.
void OGL_sync_native_mv();
// Registers OGL_sync_std_transform as the shader-sync callback; arg stands
// for the program, so binding another one makes the next draw upload even
// when no matrix changed. The second form also stores the uniform locations
// (-1 = none): projection x modelview, modelview, projection, and the
// inverse of a rigid modelview.
void OGL_set_transform_uniforms(void* arg);
void OGL_set_transform_uniforms(void* arg, int mvp, int mv, int proj, int mv_inv);
void OGL_sync_std_transform(GLenum mode, void* arg);

// ---------------------------------------------------------------------------
// [SECTION] frustum corners and oblique near plane
// The eye-space far-plane corners of the current projection (c0 lower left,
// c1 lower right, c2 upper left, c3 upper right) and the eye-space z of the
// near and far planes' centres (either pointer may be null). Nothing is
// written when the projection cannot be inverted.
void OGL_get_frustum_corners(float* c0, float* c1, float* c2, float* c3, float* near_z, float* far_z);
// Makes plane (in the coordinates the modelview transforms) the near clip
// plane of the current perspective projection and leaves modelview mode
// selected. Nothing changes when the plane's eye-space constant term is not
// negative or the modelview cannot be inverted.
void OGL_modify_projection_matrix(const float plane[4]);

// ---------------------------------------------------------------------------
// [SECTION] process-wide matrices
// Kept beside the stacks for callers that need them; nothing here reads
// them. Not per thread and unlocked: one thread only.
float* OGL_get_local_transform();
float* OGL_get_eye_to_wrl();
void OGL_set_local_transform(const float m[16]);
void OGL_set_eye_to_wrl(const float m[16]);
void OGL_reset_local_transform();
