#pragma once
// The OpenGL 3.3 core entry points the OpenGL backing uses, loaded through
// SDL_GL_GetProcAddress (no link-time dependency on a GL library). Optional
// entry points of later versions may be null.
#include <GL/glcorearb.h>

namespace d3d11::gl {

#define PKX_GL_REQUIRED(X)                                              \
    X(PFNGLGETSTRINGPROC, GetString)                                    \
    X(PFNGLGETSTRINGIPROC, GetStringi)                                  \
    X(PFNGLGETINTEGERVPROC, GetIntegerv)                                \
    X(PFNGLGETERRORPROC, GetError)                                      \
    X(PFNGLENABLEPROC, Enable)                                          \
    X(PFNGLDISABLEPROC, Disable)                                        \
    X(PFNGLENABLEIPROC, Enablei)                                        \
    X(PFNGLDISABLEIPROC, Disablei)                                      \
    X(PFNGLGENTEXTURESPROC, GenTextures)                                \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures)                          \
    X(PFNGLBINDTEXTUREPROC, BindTexture)                                \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                            \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                  \
    X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                            \
    X(PFNGLCOMPRESSEDTEXIMAGE2DPROC, CompressedTexImage2D)              \
    X(PFNGLCOMPRESSEDTEXSUBIMAGE2DPROC, CompressedTexSubImage2D)        \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri)                            \
    X(PFNGLTEXIMAGE2DMULTISAMPLEPROC, TexImage2DMultisample)            \
    X(PFNGLGETCOMPRESSEDTEXIMAGEPROC, GetCompressedTexImage)            \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)                                \
    X(PFNGLGENBUFFERSPROC, GenBuffers)                                  \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                            \
    X(PFNGLBINDBUFFERPROC, BindBuffer)                                  \
    X(PFNGLBUFFERDATAPROC, BufferData)                                  \
    X(PFNGLBUFFERSUBDATAPROC, BufferSubData)                            \
    X(PFNGLGETBUFFERSUBDATAPROC, GetBufferSubData)                      \
    X(PFNGLMAPBUFFERRANGEPROC, MapBufferRange)                          \
    X(PFNGLUNMAPBUFFERPROC, UnmapBuffer)                                \
    X(PFNGLCOPYBUFFERSUBDATAPROC, CopyBufferSubData)                    \
    X(PFNGLBINDBUFFERBASEPROC, BindBufferBase)                          \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                        \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                  \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                        \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)              \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)          \
    X(PFNGLDRAWBUFFERSPROC, DrawBuffers)                                \
    X(PFNGLREADBUFFERPROC, ReadBuffer)                                  \
    X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer)                        \
    X(PFNGLREADPIXELSPROC, ReadPixels)                                  \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                        \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                  \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                        \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)        \
    X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, DisableVertexAttribArray)      \
    X(PFNGLVERTEXATTRIB4FPROC, VertexAttrib4f)                          \
    X(PFNGLVERTEXATTRIBDIVISORPROC, VertexAttribDivisor)                \
    X(PFNGLCREATESHADERPROC, CreateShader)                              \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                              \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                            \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                                \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                      \
    X(PFNGLDELETESHADERPROC, DeleteShader)                              \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                            \
    X(PFNGLATTACHSHADERPROC, AttachShader)                              \
    X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation)                  \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                                \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                              \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                    \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                                  \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                            \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                  \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                                    \
    X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)                      \
    X(PFNGLUNIFORMMATRIX3FVPROC, UniformMatrix3fv)                      \
    X(PFNGLUNIFORMMATRIX2FVPROC, UniformMatrix2fv)                      \
    X(PFNGLUNIFORM1FVPROC, Uniform1fv)                                  \
    X(PFNGLUNIFORM2FVPROC, Uniform2fv)                                  \
    X(PFNGLUNIFORM3FVPROC, Uniform3fv)                                  \
    X(PFNGLUNIFORM4FVPROC, Uniform4fv)                                  \
    X(PFNGLUNIFORM1IVPROC, Uniform1iv)                                  \
    X(PFNGLUNIFORM2IVPROC, Uniform2iv)                                  \
    X(PFNGLUNIFORM3IVPROC, Uniform3iv)                                  \
    X(PFNGLUNIFORM4IVPROC, Uniform4iv)                                  \
    X(PFNGLGETUNIFORMBLOCKINDEXPROC, GetUniformBlockIndex)              \
    X(PFNGLUNIFORMBLOCKBINDINGPROC, UniformBlockBinding)                \
    X(PFNGLGENSAMPLERSPROC, GenSamplers)                                \
    X(PFNGLDELETESAMPLERSPROC, DeleteSamplers)                          \
    X(PFNGLBINDSAMPLERPROC, BindSampler)                                \
    X(PFNGLSAMPLERPARAMETERIPROC, SamplerParameteri)                    \
    X(PFNGLSAMPLERPARAMETERFPROC, SamplerParameterf)                    \
    X(PFNGLSAMPLERPARAMETERFVPROC, SamplerParameterfv)                  \
    X(PFNGLVIEWPORTPROC, Viewport)                                      \
    X(PFNGLDEPTHRANGEPROC, DepthRange)                                  \
    X(PFNGLSCISSORPROC, Scissor)                                        \
    X(PFNGLCOLORMASKIPROC, ColorMaski)                                  \
    X(PFNGLDEPTHMASKPROC, DepthMask)                                    \
    X(PFNGLDEPTHFUNCPROC, DepthFunc)                                    \
    X(PFNGLSTENCILMASKPROC, StencilMask)                                \
    X(PFNGLSTENCILFUNCSEPARATEPROC, StencilFuncSeparate)                \
    X(PFNGLSTENCILOPSEPARATEPROC, StencilOpSeparate)                    \
    X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate)                    \
    X(PFNGLBLENDEQUATIONSEPARATEPROC, BlendEquationSeparate)            \
    X(PFNGLBLENDCOLORPROC, BlendColor)                                  \
    X(PFNGLCULLFACEPROC, CullFace)                                      \
    X(PFNGLFRONTFACEPROC, FrontFace)                                    \
    X(PFNGLPOLYGONMODEPROC, PolygonMode)                                \
    X(PFNGLPOLYGONOFFSETPROC, PolygonOffset)                            \
    X(PFNGLCLEARBUFFERFVPROC, ClearBufferfv)                            \
    X(PFNGLCLEARBUFFERFIPROC, ClearBufferfi)                            \
    X(PFNGLCLEARBUFFERIVPROC, ClearBufferiv)                            \
    X(PFNGLDRAWARRAYSPROC, DrawArrays)                                  \
    X(PFNGLDRAWELEMENTSPROC, DrawElements)                              \
    X(PFNGLDRAWELEMENTSBASEVERTEXPROC, DrawElementsBaseVertex)          \
    X(PFNGLFLUSHPROC, Flush)                                            \
    X(PFNGLFINISHPROC, Finish)

#define PKX_GL_OPTIONAL(X)                                              \
    X(PFNGLCLIPCONTROLPROC, ClipControl)                                \
    X(PFNGLCOPYIMAGESUBDATAPROC, CopyImageSubData)                      \
    X(PFNGLBLENDFUNCSEPARATEIPROC, BlendFuncSeparatei)                  \
    X(PFNGLBLENDEQUATIONSEPARATEIPROC, BlendEquationSeparatei)

struct Functions {
#define PKX_GL_MEMBER(type, name) type name = nullptr;
    PKX_GL_REQUIRED(PKX_GL_MEMBER)
    PKX_GL_OPTIONAL(PKX_GL_MEMBER)
#undef PKX_GL_MEMBER
};

// Loads every entry point of the current context; false when a required one
// is missing.
bool Load(Functions& f);

}  // namespace d3d11::gl
