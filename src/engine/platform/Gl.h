/*
 * A single list of functions produces the pointer declarations here and, in Gl.cpp, both their
 * definitions and the lookups in load(), so the three cannot drift apart. The order of use is
 * fixed: make a context current, call load(), build programs and draw, then call contextLost()
 * before the context is destroyed. Loading again for a new context refills the same pointers and
 * raises the generation. Code that owns GL objects checks loaded() before deleting them, as
 * FrameTarget does.
 */
#pragma once
// The OpenGL 3.3 core entry points we use, loaded through SDL once a context exists.
// They live in engine::gl (gl::Clear, gl::DrawElements, ...) so they never clash with the
// symbols the system GL library exports.
#include <GL/glcorearb.h>

#include <string>

namespace engine::gl {

// Each row pairs a pointer type from glcorearb.h with a function name without its gl prefix;
// load() puts the prefix back to look it up, so Clear is found as glClear. To use another GL
// function, add a row here and nothing else. The type has to belong to the name, because load()
// casts the address and the compiler cannot notice a mismatch. Every row is required: one function
// the driver lacks makes load() fail, so an optional extension does not belong here. Every row
// except the last needs its trailing backslash, or the list ends there.
#define BR_GL_FUNCTIONS(X)                                                     \
  X(PFNGLGETSTRINGPROC, GetString)                                             \
  X(PFNGLGETERRORPROC, GetError)                                               \
  X(PFNGLGETINTEGERVPROC, GetIntegerv)                                         \
  X(PFNGLCLEARPROC, Clear)                                                     \
  X(PFNGLCLEARCOLORPROC, ClearColor)                                           \
  X(PFNGLCLEARDEPTHPROC, ClearDepth)                                           \
  X(PFNGLVIEWPORTPROC, Viewport)                                               \
  X(PFNGLSCISSORPROC, Scissor)                                                 \
  X(PFNGLENABLEPROC, Enable)                                                   \
  X(PFNGLDISABLEPROC, Disable)                                                 \
  X(PFNGLBLENDFUNCPROC, BlendFunc)                                             \
  X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate)                             \
  X(PFNGLBLENDEQUATIONPROC, BlendEquation)                                     \
  X(PFNGLDEPTHMASKPROC, DepthMask)                                             \
  X(PFNGLDEPTHFUNCPROC, DepthFunc)                                             \
  X(PFNGLCULLFACEPROC, CullFace)                                               \
  X(PFNGLCOLORMASKPROC, ColorMask)                                             \
  X(PFNGLPOLYGONOFFSETPROC, PolygonOffset)                                     \
  X(PFNGLPIXELSTOREIPROC, PixelStorei)                                         \
  X(PFNGLREADPIXELSPROC, ReadPixels)                                           \
  X(PFNGLREADBUFFERPROC, ReadBuffer)                                           \
  X(PFNGLFINISHPROC, Finish)                                                   \
  X(PFNGLFLUSHPROC, Flush)                                                     \
  X(PFNGLGENTEXTURESPROC, GenTextures)                                         \
  X(PFNGLDELETETEXTURESPROC, DeleteTextures)                                   \
  X(PFNGLBINDTEXTUREPROC, BindTexture)                                         \
  X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                     \
  X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                           \
  X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                                     \
  X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                     \
  X(PFNGLGENERATEMIPMAPPROC, GenerateMipmap)                                   \
  X(PFNGLGENBUFFERSPROC, GenBuffers)                                           \
  X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                     \
  X(PFNGLBINDBUFFERPROC, BindBuffer)                                           \
  X(PFNGLBUFFERDATAPROC, BufferData)                                           \
  X(PFNGLBUFFERSUBDATAPROC, BufferSubData)                                     \
  X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                                 \
  X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                           \
  X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                                 \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)                 \
  X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                         \
  X(PFNGLVERTEXATTRIBDIVISORPROC, VertexAttribDivisor)                         \
  X(PFNGLCREATESHADERPROC, CreateShader)                                       \
  X(PFNGLSHADERSOURCEPROC, ShaderSource)                                       \
  X(PFNGLCOMPILESHADERPROC, CompileShader)                                     \
  X(PFNGLGETSHADERIVPROC, GetShaderiv)                                         \
  X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                               \
  X(PFNGLDELETESHADERPROC, DeleteShader)                                       \
  X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                     \
  X(PFNGLATTACHSHADERPROC, AttachShader)                                       \
  X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation)                           \
  X(PFNGLLINKPROGRAMPROC, LinkProgram)                                         \
  X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                       \
  X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                             \
  X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                     \
  X(PFNGLUSEPROGRAMPROC, UseProgram)                                           \
  X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                           \
  X(PFNGLUNIFORM1IPROC, Uniform1i)                                             \
  X(PFNGLUNIFORM1FPROC, Uniform1f)                                             \
  X(PFNGLUNIFORM2FPROC, Uniform2f)                                             \
  X(PFNGLUNIFORM3FPROC, Uniform3f)                                             \
  X(PFNGLUNIFORM4FPROC, Uniform4f)                                             \
  X(PFNGLUNIFORM4FVPROC, Uniform4fv)                                           \
  X(PFNGLUNIFORM3FVPROC, Uniform3fv)                                           \
  X(PFNGLDRAWBUFFERPROC, DrawBuffer)                                           \
  X(PFNGLFRONTFACEPROC, FrontFace)                                             \
  X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, DisableVertexAttribArray)               \
  X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)                               \
  X(PFNGLDRAWARRAYSPROC, DrawArrays)                                           \
  X(PFNGLDRAWELEMENTSPROC, DrawElements)                                       \
  X(PFNGLDRAWELEMENTSBASEVERTEXPROC, DrawElementsBaseVertex)                   \
  X(PFNGLDRAWELEMENTSINSTANCEDPROC, DrawElementsInstanced)                     \
  X(PFNGLDRAWARRAYSINSTANCEDPROC, DrawArraysInstanced)                         \
  X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                                 \
  X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                           \
  X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                                 \
  X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)                       \
  X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)                   \
  X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)                               \
  X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)                         \
  X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)                               \
  X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage)                         \
  X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)               \
  X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer)                                 \
  X(PFNGLTEXPARAMETERFPROC, TexParameterf)                                     \
  X(PFNGLLINEWIDTHPROC, LineWidth)                                             \
  X(PFNGLGENQUERIESPROC, GenQueries)                                           \
  X(PFNGLDELETEQUERIESPROC, DeleteQueries)                                     \
  X(PFNGLBEGINQUERYPROC, BeginQuery)                                           \
  X(PFNGLENDQUERYPROC, EndQuery)                                               \
  X(PFNGLGETQUERYOBJECTUI64VPROC, GetQueryObjectui64v)

// The semicolon is part of the macro, so the rows need no separators. The extern matters: this
// header is included by several source files, and without it each would define its own copy of
// every pointer and the link would fail on duplicates. The one definition of each, starting out
// null, is in Gl.cpp. The helper is undefined right after use, which keeps it out of the files
// that include this header.
#define BR_GL_DECLARE(type, name) extern type name;
// A row such as X(PFNGLCLEARPROC, Clear) becomes extern PFNGLCLEARPROC Clear; inside engine::gl.
// Calling gl::Clear(mask) therefore goes through a pointer, though it reads like a plain function
// call. Before load() has filled them the pointers are null, and calling one is undefined
// behaviour, usually a crash. After contextLost() they keep their old values, so a null test on a
// pointer does not tell whether GL can be used; loaded() does.
BR_GL_FUNCTIONS(BR_GL_DECLARE)
#undef BR_GL_DECLARE

// Fills every pointer from the current context. False, with the first missing name in
// missing, when the driver lacks one (then nothing may be drawn).
bool load(std::string& missing);
// True from a successful load() until contextLost() or the start of the next load(), and so false
// before the first load and after a failed one. It reads a flag and does not ask the driver, so it
// stays true if a context is destroyed without contextLost() being called. Destructors that may
// run after the context is gone rely on it to skip their GL deletes.
bool loaded();
// Called before the context goes: GPU objects cached on assets must not be freed after this.
void contextLost();
// Counts contexts, so a cache entry made under an older one is known to be stale.
unsigned contextGeneration();

// Compiles and links a program from GLSL 330 core sources; 0 and a message on failure.
GLuint buildProgram(const char* vertexSource, const char* fragmentSource, std::string& error);

}  // namespace engine::gl
