/*
 * Names the OpenGL calls of the backend once, in a macro list, and declares a function pointer for
 * each from that list. The pointers live in curb::gl without the usual gl prefix, so a call reads
 * gl::Clear, while constants such as GL_TRIANGLES come straight from the header included for the
 * platform. Load has to succeed before the first call through any of the pointers, and the shader
 * header goes in front of each shader source at compile time.
 */
#pragma once
// The OpenGL 3.3 core entry points the renderer uses, loaded at run time
// through the window's GL loader (the system libGL need not export them). In
// the browser the same calls are OpenGL ES 3.0 (WebGL 2).
// Only backend files under platform/render/gl and platform/window include this.

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <GL/glcorearb.h>
#endif

namespace curb::gl {

// Expands X(type, name) once for each entry point, so any code that needs the whole set passes its
// own macro and stays in step with the list. A new call needs one more line here, with the pointer
// type matching the function. It must exist in OpenGL ES 3.0 as well as in 3.3 core, or the
// browser build has nothing to load; that rules out draws with a base instance, for example.
#define CURB_GL_FUNCTIONS(X)                                        \
  X(PFNGLGETSTRINGPROC, GetString)                                  \
  X(PFNGLGETERRORPROC, GetError)                                    \
  X(PFNGLVIEWPORTPROC, Viewport)                                    \
  X(PFNGLSCISSORPROC, Scissor)                                      \
  X(PFNGLCLEARCOLORPROC, ClearColor)                                \
  X(PFNGLCLEARPROC, Clear)                                          \
  X(PFNGLENABLEPROC, Enable)                                        \
  X(PFNGLDISABLEPROC, Disable)                                      \
  X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate)                  \
  X(PFNGLDEPTHMASKPROC, DepthMask)                                  \
  X(PFNGLDEPTHFUNCPROC, DepthFunc)                                  \
  X(PFNGLPIXELSTOREIPROC, PixelStorei)                              \
  X(PFNGLREADPIXELSPROC, ReadPixels)                                \
  X(PFNGLFINISHPROC, Finish)                                        \
  X(PFNGLCREATESHADERPROC, CreateShader)                            \
  X(PFNGLSHADERSOURCEPROC, ShaderSource)                            \
  X(PFNGLCOMPILESHADERPROC, CompileShader)                          \
  X(PFNGLGETSHADERIVPROC, GetShaderiv)                              \
  X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                    \
  X(PFNGLDELETESHADERPROC, DeleteShader)                            \
  X(PFNGLCREATEPROGRAMPROC, CreateProgram)                          \
  X(PFNGLATTACHSHADERPROC, AttachShader)                            \
  X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation)                \
  X(PFNGLLINKPROGRAMPROC, LinkProgram)                              \
  X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                            \
  X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                  \
  X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                          \
  X(PFNGLUSEPROGRAMPROC, UseProgram)                                \
  X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                \
  X(PFNGLUNIFORM1IPROC, Uniform1i)                                  \
  X(PFNGLUNIFORM1FPROC, Uniform1f)                                  \
  X(PFNGLUNIFORM2FPROC, Uniform2f)                                  \
  X(PFNGLUNIFORM3FPROC, Uniform3f)                                  \
  X(PFNGLUNIFORM4FPROC, Uniform4f)                                  \
  X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)                    \
  X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                      \
  X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                      \
  X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                \
  X(PFNGLGENBUFFERSPROC, GenBuffers)                                \
  X(PFNGLBINDBUFFERPROC, BindBuffer)                                \
  X(PFNGLBUFFERDATAPROC, BufferData)                                \
  X(PFNGLBUFFERSUBDATAPROC, BufferSubData)                          \
  X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                          \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)      \
  X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)              \
  X(PFNGLDRAWARRAYSPROC, DrawArrays)                                \
  X(PFNGLDRAWELEMENTSPROC, DrawElements)                            \
  X(PFNGLDRAWELEMENTSINSTANCEDPROC, DrawElementsInstanced)          \
  X(PFNGLVERTEXATTRIBDIVISORPROC, VertexAttribDivisor)              \
  X(PFNGLGENTEXTURESPROC, GenTextures)                              \
  X(PFNGLBINDTEXTUREPROC, BindTexture)                              \
  X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                \
  X(PFNGLTEXIMAGE3DPROC, TexImage3D)                                \
  X(PFNGLTEXPARAMETERIPROC, TexParameteri)                          \
  X(PFNGLDELETETEXTURESPROC, DeleteTextures)                        \
  X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                          \
  X(PFNGLGENERATEMIPMAPPROC, GenerateMipmap)

// For the pair PFNGLCLEARPROC, Clear this gives `extern PFNGLCLEARPROC Clear;`. It is a
// declaration, so each pointer still needs one definition in a source file. The macro is undefined
// again right after use to keep it out of the including files.
#define CURB_GL_DECLARE(type, name) extern type name;
CURB_GL_FUNCTIONS(CURB_GL_DECLARE)
#undef CURB_GL_DECLARE

// Fills every entry point through `lookup` (e.g. SDL_GL_GetProcAddress); false
// and the missing name in `missing` when one is absent.
using ProcLookup = void* (*)(const char* name);
// The window's GL context should exist and be current before this call, as SDL_GL_GetProcAddress
// expects. `lookup` is a plain function pointer, so a lambda fits only when it captures nothing.
// The caller provides the place that `missing` points to and should stop using the backend when
// the result is false.
bool Load(ProcLookup lookup, const char** missing);

// The first line(s) of every shader: GLSL 3.30 core, or GLSL ES 3.00 with
// default precisions. The shader sources start after it.
extern const char* const kShaderHeader;

}  // namespace curb::gl
