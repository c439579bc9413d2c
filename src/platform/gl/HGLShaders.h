// GLSL of the built-in stages: the fixed-function transform and lighting, and
// the texture-stage combiners of stages 0 and 1.
#pragma once

// Declarations every program starts with (after "#version 330 core"): the
// built-in uniforms, the vertex inputs or the stage interface.
extern const char* const kHGLVertexPrelude;
extern const char* const kHGLFragmentPrelude;
// The built-in stage bodies (define main()).
extern const char* const kHGLVertexMain;
extern const char* const kHGLFragmentMain;
// The built-in stage bodies specialised for one fixed-function state, given
// by HK_ macros defined before the prelude.
extern const char* const kHGLFixedVertexMain;
extern const char* const kHGLFixedFragmentMain;
