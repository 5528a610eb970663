// The OpenGL backing: OpenGL 3.3 core through SDL2.
//
// Conventions absorbed here so that memory looks as Direct3D leaves it:
// - Texture memory keeps Direct3D's row order (row 0 at the top). Every vertex
//   program ends by negating clip-space y, so that y = +1 lands on row 0 of the
//   target; viewports and scissor rectangles then take Direct3D's top-left
//   coordinates unchanged. The flip costs a reversed winding: Direct3D's
//   clockwise front faces are OpenGL's counter-clockwise ones.
// - Depth runs 0..1 in clip space (clip control when offered, else remapped
//   in the vertex program).
// - Matrices of the constant buffers are row-major for row vectors; loaded
//   untransposed as column-major GLSL matrices, M * v computes exactly v * M.
// - D24S8 words are rotated between OpenGL's layout (depth high, stencil low)
//   and Direct3D's (depth low, stencil high) on every transfer.
// - Presenting blits the back buffer into the window upside down.
// Constant buffers are uniform buffers: vertex slot n binds point n, pixel
// slot n binds point 14 + n.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>

#include "compat/d3d11/gl_functions.h"
#include "compat/d3d11/internal.h"

namespace d3d11 {

namespace gl {

bool Load(Functions& f)
{
    bool ok = true;
#define PKX_GL_LOAD(type, name)                                                       \
    f.name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));               \
    if (!f.name) ok = false;
    PKX_GL_REQUIRED(PKX_GL_LOAD)
#undef PKX_GL_LOAD
#define PKX_GL_LOAD_OPTIONAL(type, name) f.name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));
    PKX_GL_OPTIONAL(PKX_GL_LOAD_OPTIONAL)
#undef PKX_GL_LOAD_OPTIONAL
    return ok;
}

}  // namespace gl

namespace detail {

namespace {

constexpr GLuint kPixelBindingBase = 14;
constexpr GLenum kScratchUnit = GL_TEXTURE0 + 15;
constexpr uint32_t kUnknown = 0xFFFFFFFFu;
constexpr uint32_t kTriangleListPiece = 1536;  // whole triangles, and whole quads of two

// Attribute locations of the programs, by semantic.
constexpr GLuint kPosition = 0, kColour = 1, kTexcoord = 2, kNormal = 3, kAttributes = 4;

struct GLFormat {
    GLenum internal;
    GLenum format;  // 0 for the compressed formats
    GLenum type;
};

GLFormat ToGL(Format f)
{
    switch (f) {
    case Format::R32G32B32A32_FLOAT: return {GL_RGBA32F, GL_RGBA, GL_FLOAT};
    case Format::R16G16B16A16_FLOAT: return {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT};
    case Format::R8G8B8A8_TYPELESS:
    case Format::R8G8B8A8_UNORM: return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
    case Format::R32_FLOAT: return {GL_R32F, GL_RED, GL_FLOAT};
    case Format::R24G8_TYPELESS:
    case Format::D24_UNORM_S8_UINT:
    case Format::R24_UNORM_X8_TYPELESS: return {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8};
    case Format::R8G8_UNORM: return {GL_RG8, GL_RG, GL_UNSIGNED_BYTE};
    case Format::R16_FLOAT: return {GL_R16F, GL_RED, GL_HALF_FLOAT};
    case Format::R8_UNORM: return {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
    case Format::BC1_UNORM: return {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0};
    case Format::BC2_UNORM: return {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0};
    case Format::BC3_UNORM: return {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0};
    case Format::B8G8R8A8_UNORM: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE};
    case Format::BC7_UNORM: return {GL_COMPRESSED_RGBA_BPTC_UNORM, 0, 0};
    case Format::B4G4R4A4_UNORM: return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
    default: return {0, 0, 0};
    }
}

GLenum BlendToGL(Blend b)
{
    switch (b) {
    case Blend::ZERO: return GL_ZERO;
    case Blend::ONE: return GL_ONE;
    case Blend::SRC_COLOR: return GL_SRC_COLOR;
    case Blend::INV_SRC_COLOR: return GL_ONE_MINUS_SRC_COLOR;
    case Blend::SRC_ALPHA: return GL_SRC_ALPHA;
    case Blend::INV_SRC_ALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case Blend::DEST_ALPHA: return GL_DST_ALPHA;
    case Blend::INV_DEST_ALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case Blend::DEST_COLOR: return GL_DST_COLOR;
    case Blend::INV_DEST_COLOR: return GL_ONE_MINUS_DST_COLOR;
    case Blend::SRC_ALPHA_SAT: return GL_SRC_ALPHA_SATURATE;
    case Blend::BLEND_FACTOR: return GL_CONSTANT_COLOR;
    case Blend::INV_BLEND_FACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
    case Blend::SRC1_COLOR: return GL_SRC1_COLOR;
    case Blend::INV_SRC1_COLOR: return GL_ONE_MINUS_SRC1_COLOR;
    case Blend::SRC1_ALPHA: return GL_SRC1_ALPHA;
    case Blend::INV_SRC1_ALPHA: return GL_ONE_MINUS_SRC1_ALPHA;
    }
    return GL_ZERO;
}

GLenum BlendOpToGL(BlendOp op)
{
    switch (op) {
    case BlendOp::ADD: return GL_FUNC_ADD;
    case BlendOp::SUBTRACT: return GL_FUNC_SUBTRACT;
    case BlendOp::REV_SUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case BlendOp::MIN: return GL_MIN;
    case BlendOp::MAX: return GL_MAX;
    }
    return GL_FUNC_ADD;
}

GLenum CompareToGL(ComparisonFunc f) { return GL_NEVER + (static_cast<GLenum>(f) - 1); }

GLenum StencilOpToGL(StencilOp op)
{
    switch (op) {
    case StencilOp::KEEP: return GL_KEEP;
    case StencilOp::ZERO: return GL_ZERO;
    case StencilOp::REPLACE: return GL_REPLACE;
    case StencilOp::INCR_SAT: return GL_INCR;
    case StencilOp::DECR_SAT: return GL_DECR;
    case StencilOp::INVERT: return GL_INVERT;
    case StencilOp::INCR: return GL_INCR_WRAP;
    case StencilOp::DECR: return GL_DECR_WRAP;
    }
    return GL_KEEP;
}

GLenum TopologyToGL(PrimitiveTopology t)
{
    switch (t) {
    case PrimitiveTopology::POINTLIST: return GL_POINTS;
    case PrimitiveTopology::LINELIST: return GL_LINES;
    case PrimitiveTopology::LINESTRIP: return GL_LINE_STRIP;
    case PrimitiveTopology::TRIANGLELIST: return GL_TRIANGLES;
    case PrimitiveTopology::TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    default: return GL_POINTS;
    }
}

// D24S8 words between the two layouts.
uint32_t DepthToGL(uint32_t d3d) { return (d3d << 8) | (d3d >> 24); }
uint32_t DepthFromGL(uint32_t gl) { return (gl >> 8) | (gl << 24); }

// ---------------------------------------------------------------- programs

const char* kVertexSource = R"(
layout(std140) uniform ModelViewProjectionConstantBuffer {
    mat4 worldmat;
    mat4 worldviewmat;
    mat4 worldviewprojmat;
};
layout(std140) uniform VertexMaterial {
    int lightingenable;
    int vs_fogenable;
    float fogstart;
    float rcpfogrange;
};
#ifdef LIT
layout(std140) uniform LightingConstantBuffer {
    vec4 ambientcol;
    vec4 dirlights[16];
    vec4 pointlights[16];
};
#endif
in vec3 a_position;
in vec4 a_colour;
in vec2 a_texcoord;
in vec3 a_normal;
out vec4 v_colour;
out vec2 v_texcoord;
out float v_fog;
void main()
{
    vec4 p = vec4(a_position, 1.0);
    vec4 clip = worldviewprojmat * p;
    v_colour = a_colour;
    v_texcoord = a_texcoord;
    v_fog = vs_fogenable != 0 ? ((worldviewmat * p).z - fogstart) * rcpfogrange : 0.0;
#ifdef LIT
    if (lightingenable != 0) {
        vec3 n = normalize(mat3(worldmat) * a_normal);
        vec3 wp = (worldmat * p).xyz;
        vec3 sum = vec3(0.0);
        for (int i = 0; i < 8; ++i) {
            sum += max(0.0, -dot(n, dirlights[2 * i].xyz)) * dirlights[2 * i + 1].rgb;
            vec3 d = wp - pointlights[2 * i].xyz;
            float dist = length(d);
            if (dist < pointlights[2 * i].w && dist > 0.0)
                sum += max(0.0, -dot(n, d / dist)) * pointlights[2 * i + 1].rgb;
        }
        v_colour = vec4(min(sum * a_colour.rgb + ambientcol.rgb, vec3(1.0)), a_colour.a);
    }
#endif
    gl_Position = TO_GL(clip);
}
)";

const char* kPixelSource = R"(
layout(std140) uniform PixelMaterial {
    int ps_fogenable;
    float fogr;
    float fogg;
    float fogb;
    int alphatestenable;
    float alpharef;
    float pad0;
    float pad1;
};
uniform sampler2D u_texture;
in vec4 v_colour;
in vec2 v_texcoord;
in float v_fog;
layout(location = 0) out vec4 o_colour;
void main()
{
    vec4 c = v_colour;
#ifdef TEXTURED
    c = texture(u_texture, v_texcoord) * c;
#endif
#ifdef ALPHA_TEST
    if (alphatestenable != 0 && alpharef >= c.a)
        discard;
#endif
#ifdef FOG
    if (ps_fogenable != 0) {
        float f = clamp(v_fog, 0.0, 1.0);
        c.rgb = c.rgb + f * (vec3(fogr, fogg, fogb) - c.rgb);
    }
#endif
    o_colour = c;
}
)";

// Signed-distance-field text: the page's alpha holds the distance (0.5 at
// the outline of the glyph, more inside). SDF_KIND 0 draws the glyph, 1 adds
// glow, outline and core colours, 2 the soft drop shadow.
const char* kSdfPixelSource = R"(
layout(std140) uniform SDFConstants {
    vec2 bx_SDF_Dist_UV;
    float bx_SDF_DrawGlow;
    float bx_SDF_DrawOutline;
    vec2 bx_SDF_Glow_MinMax;
    float bx_SDF_Outline_Thresh;
    float bx_SDF_Core_Thresh;
    vec4 bx_SDF_Glow_Col;
    vec4 bx_SDF_Outline_Col;
    vec4 bx_SDF_Core_Col;
    vec2 bx_SDF_Blur_MinMax;
    vec2 bx_SDF_Pad;
    vec4 bx_SDF_Blur_Col;
};
uniform sampler2D u_texture;
in vec4 v_colour;
in vec2 v_texcoord;
in float v_fog;
layout(location = 0) out vec4 o_colour;
void main()
{
    float d = texture(u_texture, v_texcoord).a;
    // Half a pixel of the distance field, from the texel scale.
    vec2 texels = fwidth(v_texcoord) * bx_SDF_Dist_UV;
    float w = max(0.5 * max(texels.x, texels.y), 0.001);
#if SDF_KIND == 2
    float a = smoothstep(bx_SDF_Blur_MinMax.x, bx_SDF_Blur_MinMax.y, d);
    o_colour = vec4(bx_SDF_Blur_Col.rgb, bx_SDF_Blur_Col.a * a * v_colour.a);
#elif SDF_KIND == 1
    vec4 c = vec4(0.0);
    if (bx_SDF_DrawGlow > 0.5) {
        float g = smoothstep(bx_SDF_Glow_MinMax.x, bx_SDF_Glow_MinMax.y, d);
        c = vec4(bx_SDF_Glow_Col.rgb, bx_SDF_Glow_Col.a * g);
    }
    if (bx_SDF_DrawOutline > 0.5) {
        float o = smoothstep(bx_SDF_Outline_Thresh - w, bx_SDF_Outline_Thresh + w, d);
        c = mix(c, vec4(bx_SDF_Outline_Col.rgb, bx_SDF_Outline_Col.a), o);
    }
    float k = smoothstep(bx_SDF_Core_Thresh - w, bx_SDF_Core_Thresh + w, d);
    vec4 core = vec4(v_colour.rgb * bx_SDF_Core_Col.rgb, bx_SDF_Core_Col.a);
    c = mix(c, core, k);
    o_colour = vec4(c.rgb, c.a * v_colour.a);
#else
    float a = smoothstep(0.5 - w, 0.5 + w, d);
    o_colour = vec4(v_colour.rgb, v_colour.a * a);
#endif
}
)";

// The stand-in for programs that cannot run here.
const char* kStandardVertexSource = R"(
uniform mat4 u_wvp;
in vec3 a_position;
in vec4 a_colour;
in vec2 a_texcoord;
out vec4 v_colour;
out vec2 v_texcoord;
out float v_fog;
void main()
{
    v_colour = a_colour;
    v_texcoord = a_texcoord;
    v_fog = 0.0;
    gl_Position = TO_GL(u_wvp * vec4(a_position, 1.0));
}
)";

const char* kStandardPixelSource = R"(
uniform sampler2D u_texture;
uniform int u_textured;
in vec4 v_colour;
in vec2 v_texcoord;
in float v_fog;
layout(location = 0) out vec4 o_colour;
void main()
{
    vec4 c = v_colour;
    if (u_textured != 0)
        c = texture(u_texture, v_texcoord) * c;
    o_colour = c;
}
)";

struct Program {
    GLuint id = 0;
    GLint wvp = -1;
    GLint textured = -1;
    bool builtin = false;
};

// A program given as GLSL (SetProgramSource): its uniforms fed from the
// constant buffers' contents and its samplers, as matched at link time.
struct GlslUniform {
    GLint location;
    bool pixel;
    uint32_t bindPoint;
    ShaderVariable variable;
};
struct GlslSampler {
    uint32_t unit;  // the register: texture slot, sampler slot and texture unit
};
struct GlslProgram {
    GLuint id = 0;
    std::vector<GlslUniform> uniforms;
    std::vector<GlslSampler> samplers;
};

// The vertex program's main is wrapped so that gl_Position, written in
// Direct3D clip space, gets the backing's flip and depth range.
std::string WrapVertexProgram(const std::string& glsl)
{
    return "#define main pkx_program_main\n" + glsl +
           "\n#undef main\nvoid main()\n{\n    pkx_program_main();\n    gl_Position = TO_GL(gl_Position);\n}\n";
}

// ---------------------------------------------------------------- framebuffers

struct Attachment {
    GLuint texture = 0;
    GLint level = 0;
    bool operator==(const Attachment&) const = default;
};

struct FramebufferKey {
    Attachment colour[kMaxRenderTargets];
    Attachment depth;
    bool operator==(const FramebufferKey&) const = default;
    bool Uses(GLuint texture) const
    {
        if (depth.texture == texture) return true;
        for (const Attachment& a : colour)
            if (a.texture == texture) return true;
        return false;
    }
};

// What the last draw left on the context, so that unchanged state is not set again.
struct Applied {
    GLuint framebuffer = kUnknown;
    GLuint program = kUnknown;
    uint32_t blend = kUnknown;
    float blendFactor[4] = {-1, -1, -1, -1};
    uint32_t depthState = kUnknown;
    uint32_t stencilRef = kUnknown;
    uint32_t rasterizer = kUnknown;
    Viewport viewport{-1, -1, -1, -1, -1, -1};
    Rect scissor{-1, -1, -1, -1};
    uint32_t layout = kUnknown;
    uint32_t vertexBuffers[kMaxVertexBuffers] = {};
    uint32_t strides[kMaxVertexBuffers] = {};
    uint32_t offsets[kMaxVertexBuffers] = {};
    GLuint uniformBuffers[2 * kMaxConstantBuffers] = {};
    GLuint texture = kUnknown;
    GLuint sampler = kUnknown;
    GLenum activeUnit = 0;
    // Vertex attribute arrays: enabled mask, divisors, constant values (NaN: unknown).
    uint32_t enabledArrays = kUnknown;
    GLuint divisors[4] = {kUnknown, kUnknown, kUnknown, kUnknown};
    float constants[4][4] = {{-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}};
    GLuint arrayBuffer = kUnknown;
    GLuint elementBuffer = kUnknown;  // of the one vertex array
    GLuint copyWriteBuffer = kUnknown;
};

bool SameViewport(const Viewport& a, const Viewport& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class GLBackend final : public Backend {
public:
    ~GLBackend() override;
    HRESULT Prepare() override;
    HRESULT Init() override;
    void Shutdown() override;
    bool Recording() const override { return false; }
    FeatureLevel MaxFeatureLevel() const override { return m_maxLevel; }
    void DescribeAdapter(AdapterDesc* desc) const override { *desc = m_adapter; }
    Rect OutputRect() const override;
    double RefreshRate() const override;
    uint32_t FormatSupport(Format format) const override;
    uint32_t MultisampleLevels(Format format, uint32_t count) const override;

    HRESULT CreateBuffer(BufferImpl& buffer, const void* initial) override;
    void DestroyBuffer(BufferImpl& buffer) override;
    HRESULT CreateTexture(TextureImpl& texture, const SubresourceData* initial) override;
    void DestroyTexture(TextureImpl& texture) override;
    void DestroySampler(SamplerImpl& sampler) override;
    void DestroyShader(const Object& shader) override;
    HRESULT CheckProgramSource(bool vertex, const std::string& glsl) override;

    void* MapBuffer(BufferImpl& buffer, MapType type) override;
    void UnmapBuffer(BufferImpl& buffer) override;
    void WriteBuffer(BufferImpl& buffer, uint32_t offset, uint32_t size, const void* data) override;
    void ReadBuffer(BufferImpl& buffer, uint32_t offset, uint32_t size, void* out) override;
    void CopyBuffer(BufferImpl& dst, uint32_t dstOffset, BufferImpl& src, uint32_t srcOffset, uint32_t size) override;
    void WriteTexture(TextureImpl& texture, uint32_t level, const Box& box, const void* data,
                      uint32_t rowPitch) override;
    void ReadTexture(TextureImpl& texture, uint32_t level, const Box& box, void* out, uint32_t rowPitch) override;
    void CopyTexture(TextureImpl& dst, uint32_t dstLevel, uint32_t x, uint32_t y, TextureImpl& src, uint32_t srcLevel,
                     const Box& box) override;
    void Resolve(TextureImpl& dst, uint32_t dstLevel, TextureImpl& src) override;
    void ClearTarget(RtvImpl& view, const float colour[4]) override;
    void ClearDepthStencil(DsvImpl& view, uint32_t flags, float depth, uint8_t stencil) override;
    void Draw(const PipelineState& state, uint32_t count, uint32_t start) override;
    void DrawIndexed(const PipelineState& state, uint32_t count, uint32_t startIndex, int32_t baseVertex) override;
    // Binds and applies everything a draw needs; false when it cannot draw.
    bool PrepareDraw(const PipelineState& s);
    void Flush() override;

    HRESULT AttachWindow(void* window) override;
    void DetachWindow(void* window) override;
    void WindowSize(void* window, uint32_t* width, uint32_t* height) override;
    HRESULT Present(void* window, TextureImpl& backBuffer, uint32_t syncInterval) override;
    HRESULT SetFullscreen(void* window, bool fullscreen) override;
    bool Occluded(void* window) const override;
    void RunWithContext(const std::function<void()>& work) override;

private:
    void Use();
    void MakeCurrent(SDL_Window* window);
    bool HasExtension(const char* name) const;
    GLuint Compile(GLenum kind, const char* body, const char* defines);
    Program* ProgramFor(const PipelineState& s);
    GlslProgram* GlslProgramFor(const PipelineState& s);
    void ApplyGlsl(const PipelineState& s, const GlslProgram& program);
    Program Link(const char* vsBody, const char* vsDefines, const char* psBody, const char* psDefines, bool builtin);
    GLuint LinkStages(GLuint vs, GLuint ps, const std::function<void(GLuint)>& bind);
    GLuint FramebufferFor(const FramebufferKey& key);
    void DropFramebuffersOf(GLuint texture);
    void BindScratchTexture(const TextureImpl& texture);
    void AttachForRead(GLenum target, GLuint fbo, const TextureImpl& texture, uint32_t level);
    void DetachScratch(GLenum target, GLuint fbo);
    void BindUniformBuffer(GLuint binding, const BufferImpl* buffer, uint32_t needed);
    void ApplyBlend(const PipelineState& s);
    void ApplyDepthStencil(const PipelineState& s);
    void ApplyRasterizer(const PipelineState& s);
    void ApplyAttributes(const PipelineState& s);
    void ApplyTexture(const PipelineState& s, uint32_t textureSlot, uint32_t samplerSlot);
    GLuint SamplerFor(SamplerImpl* sampler, bool mipmapped);
    void ActiveUnit(GLenum unit);
    void BindCopyWrite(GLuint buffer);

    gl::Functions gl;
    SDL_Window* m_hidden = nullptr;
    SDL_Window* m_current = nullptr;
    SDL_GLContext m_context = nullptr;
    bool m_videoInit = false;
    int m_swapInterval = -1;

    AdapterDesc m_adapter;
    FeatureLevel m_maxLevel = FeatureLevel::LEVEL_10_0;
    int m_version = 0;  // major * 10 + minor
    bool m_clipControl = false, m_s3tc = false, m_bptc = false, m_anisotropic = false;
    GLint m_colourSamples = 0, m_depthSamples = 0;

    GLuint m_vao = 0;
    GLuint m_readFbo = 0, m_drawFbo = 0;
    GLuint m_nullTexture = 0;
    GLuint m_defaultSampler = 0;
    GLuint m_defaultSamplerOneLevel = 0;
    GLuint m_zeroBuffer = 0;
    std::vector<std::pair<FramebufferKey, GLuint>> m_framebuffers;
    std::unordered_map<uint32_t, Program> m_programs;
    std::map<std::pair<uint32_t, uint32_t>, GlslProgram> m_glsl;  // by (vertex, pixel) program id
    Applied m_applied;
};

// ---------------------------------------------------------------- set-up

// The video subsystem and the hidden window stay with the thread that
// handles the program's windows; the context may live on another.
HRESULT GLBackend::Prepare()
{
    if (m_hidden) return S_OK;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        // No display: fall back to the off-screen driver (Mesa's EGL).
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return DXGI_ERROR_UNSUPPORTED;
    }
    m_videoInit = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    m_hidden = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    return m_hidden ? S_OK : DXGI_ERROR_UNSUPPORTED;
}

HRESULT GLBackend::Init()
{
    if (HRESULT hr = Prepare(); Failed(hr)) return hr;
    m_context = SDL_GL_CreateContext(m_hidden);
    if (!m_context) return DXGI_ERROR_UNSUPPORTED;
    m_current = m_hidden;
    if (!gl::Load(gl)) return DXGI_ERROR_UNSUPPORTED;

    GLint major = 0, minor = 0;
    gl.GetIntegerv(GL_MAJOR_VERSION, &major);
    gl.GetIntegerv(GL_MINOR_VERSION, &minor);
    m_version = major * 10 + minor;
    if (m_version < 33) return DXGI_ERROR_UNSUPPORTED;
    m_clipControl = gl.ClipControl && (m_version >= 45 || HasExtension("GL_ARB_clip_control"));
    m_s3tc = HasExtension("GL_EXT_texture_compression_s3tc");
    m_bptc = m_version >= 42 || HasExtension("GL_ARB_texture_compression_bptc");
    m_anisotropic = m_version >= 46 || HasExtension("GL_EXT_texture_filter_anisotropic") ||
                    HasExtension("GL_ARB_texture_filter_anisotropic");
    if (!(m_version >= 43 || HasExtension("GL_ARB_copy_image"))) gl.CopyImageSubData = nullptr;
    if (!(m_version >= 40 || HasExtension("GL_ARB_draw_buffers_blend"))) {
        gl.BlendFuncSeparatei = nullptr;
        gl.BlendEquationSeparatei = nullptr;
    }
    gl.GetIntegerv(GL_MAX_COLOR_TEXTURE_SAMPLES, &m_colourSamples);
    gl.GetIntegerv(GL_MAX_DEPTH_TEXTURE_SAMPLES, &m_depthSamples);
    GLint maxSize = 0;
    gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    m_maxLevel = maxSize >= 16384 ? FeatureLevel::LEVEL_11_0
                 : maxSize >= 8192 ? FeatureLevel::LEVEL_10_1
                                   : FeatureLevel::LEVEL_9_3;

    const char* renderer = reinterpret_cast<const char*>(gl.GetString(GL_RENDERER));
    for (int i = 0; renderer && renderer[i] && i < 127; ++i)
        m_adapter.Description[i] = static_cast<char16_t>(static_cast<unsigned char>(renderer[i]));
    m_adapter.SharedSystemMemory = static_cast<uint64_t>(SDL_GetSystemRAM()) << 20;

    if (m_clipControl) gl.ClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    gl.GenVertexArrays(1, &m_vao);
    gl.BindVertexArray(m_vao);
    gl.GenFramebuffers(1, &m_readFbo);
    gl.GenFramebuffers(1, &m_drawFbo);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.Enable(GL_SCISSOR_TEST);  // toggled by the rasteriser state; starts like Direct3D's default off
    gl.Disable(GL_SCISSOR_TEST);

    // What unbound slots read: zero texels, the default sampler, zero constants.
    const uint8_t zero[4] = {0, 0, 0, 0};
    gl.GenTextures(1, &m_nullTexture);
    ActiveUnit(kScratchUnit);
    gl.BindTexture(GL_TEXTURE_2D, m_nullTexture);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, zero);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    gl.GenSamplers(1, &m_defaultSampler);
    gl.SamplerParameteri(m_defaultSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    gl.SamplerParameteri(m_defaultSampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.SamplerParameteri(m_defaultSampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.SamplerParameteri(m_defaultSampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.GenSamplers(1, &m_defaultSamplerOneLevel);
    gl.SamplerParameteri(m_defaultSamplerOneLevel, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.SamplerParameteri(m_defaultSamplerOneLevel, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.SamplerParameteri(m_defaultSamplerOneLevel, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.SamplerParameteri(m_defaultSamplerOneLevel, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    std::vector<uint8_t> zeros(65536, 0);
    gl.GenBuffers(1, &m_zeroBuffer);
    BindCopyWrite(m_zeroBuffer);
    gl.BufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(zeros.size()), zeros.data(), GL_STATIC_DRAW);
    return gl.GetError() == GL_NO_ERROR ? S_OK : DXGI_ERROR_UNSUPPORTED;
}

GLBackend::~GLBackend()
{
    Shutdown();
    if (m_hidden) SDL_DestroyWindow(m_hidden);
    if (m_videoInit) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void GLBackend::Shutdown()
{
    if (m_context) {
        Use();
        if (gl.DeleteProgram)
            for (auto& [key, program] : m_programs) gl.DeleteProgram(program.id);
        if (gl.DeleteProgram)
            for (auto& [key, program] : m_glsl)
                if (program.id) gl.DeleteProgram(program.id);
        if (gl.DeleteFramebuffers) {
            for (auto& [key, fbo] : m_framebuffers) gl.DeleteFramebuffers(1, &fbo);
            gl.DeleteFramebuffers(1, &m_readFbo);
            gl.DeleteFramebuffers(1, &m_drawFbo);
        }
        if (gl.DeleteTextures) gl.DeleteTextures(1, &m_nullTexture);
        if (gl.DeleteSamplers) {
            gl.DeleteSamplers(1, &m_defaultSampler);
            gl.DeleteSamplers(1, &m_defaultSamplerOneLevel);
        }
        if (gl.DeleteBuffers) gl.DeleteBuffers(1, &m_zeroBuffer);
        if (gl.DeleteVertexArrays) gl.DeleteVertexArrays(1, &m_vao);
        SDL_GL_MakeCurrent(m_hidden, nullptr);
        SDL_GL_DeleteContext(m_context);
        m_context = nullptr;
    }
}

void GLBackend::RunWithContext(const std::function<void()>& work)
{
    Use();
    work();
}

bool GLBackend::HasExtension(const char* name) const
{
    GLint count = 0;
    gl.GetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const char* e = reinterpret_cast<const char*>(gl.GetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (e && std::strcmp(e, name) == 0) return true;
    }
    return false;
}

void GLBackend::Use()
{
    if (SDL_GL_GetCurrentContext() != m_context || SDL_GL_GetCurrentWindow() != m_current)
        SDL_GL_MakeCurrent(m_current, m_context);
}

void GLBackend::MakeCurrent(SDL_Window* window)
{
    if (SDL_GL_MakeCurrent(window, m_context) == 0) m_current = window;
}

void GLBackend::ActiveUnit(GLenum unit)
{
    if (m_applied.activeUnit == unit) return;
    gl.ActiveTexture(unit);
    m_applied.activeUnit = unit;
}

Rect GLBackend::OutputRect() const
{
    SDL_Rect r{0, 0, 0, 0};
    int display = m_current && m_current != m_hidden ? SDL_GetWindowDisplayIndex(m_current) : 0;
    if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &r) != 0) return Rect{0, 0, 1024, 768};
    return Rect{r.x, r.y, r.x + r.w, r.y + r.h};
}

double GLBackend::RefreshRate() const
{
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0) return mode.refresh_rate;
    return 60.0;
}

uint32_t GLBackend::FormatSupport(Format format) const
{
    const FormatInfo* info = GetFormatInfo(format);
    if (!info) return 0;
    uint32_t bits = FORMAT_SUPPORT_CPU_LOCKABLE;
    if (info->vertex) bits |= FORMAT_SUPPORT_IA_VERTEX_BUFFER | FORMAT_SUPPORT_BUFFER;
    if (!info->texture && format != Format::R24_UNORM_X8_TYPELESS) return bits;
    if (info->block) {
        bool offered = (format == Format::BC7_UNORM) ? m_bptc : m_s3tc;
        return offered ? bits | FORMAT_SUPPORT_TEXTURE2D | FORMAT_SUPPORT_MIP | FORMAT_SUPPORT_SHADER_SAMPLE : bits;
    }
    if (info->depth) {
        bits |= FORMAT_SUPPORT_TEXTURE2D;
        if (format == Format::D24_UNORM_S8_UINT || format == Format::R24G8_TYPELESS)
            bits |= FORMAT_SUPPORT_DEPTH_STENCIL;
        if (format == Format::R24_UNORM_X8_TYPELESS) bits |= FORMAT_SUPPORT_SHADER_SAMPLE;
        return bits;
    }
    bits |= FORMAT_SUPPORT_TEXTURE2D | FORMAT_SUPPORT_MIP | FORMAT_SUPPORT_SHADER_SAMPLE |
            FORMAT_SUPPORT_RENDER_TARGET | FORMAT_SUPPORT_BLENDABLE;
    if (m_colourSamples >= 2) bits |= FORMAT_SUPPORT_MULTISAMPLE_RENDERTARGET | FORMAT_SUPPORT_MULTISAMPLE_RESOLVE;
    return bits;
}

uint32_t GLBackend::MultisampleLevels(Format format, uint32_t count) const
{
    if (count == 1) return 1;
    const FormatInfo* info = GetFormatInfo(format);
    if (!info || info->block) return 0;
    GLint max = info->depth ? m_depthSamples : m_colourSamples;
    return static_cast<GLint>(count) <= max ? 1 : 0;
}

// ---------------------------------------------------------------- buffers

HRESULT GLBackend::CreateBuffer(BufferImpl& buffer, const void* initial)
{
    Use();
    GLuint id = 0;
    gl.GenBuffers(1, &id);
    BindCopyWrite(id);
    GLenum usage = buffer.desc.Usage == Usage::DYNAMIC ? GL_STREAM_DRAW : GL_STATIC_DRAW;
    gl.BufferData(GL_COPY_WRITE_BUFFER, buffer.desc.ByteWidth, initial, usage);
    if (gl.GetError() != GL_NO_ERROR) {
        gl.DeleteBuffers(1, &id);
        return E_OUTOFMEMORY;
    }
    buffer.native.a = id;
    return S_OK;
}

void GLBackend::DestroyBuffer(BufferImpl& buffer)
{
    Use();
    for (GLuint& bound : m_applied.uniformBuffers)
        if (bound == buffer.native.a) bound = 0;
    for (uint32_t i = 0; i < kMaxVertexBuffers; ++i)
        if (m_applied.vertexBuffers[i] == buffer.GetId()) m_applied.layout = kUnknown;
    if (m_applied.arrayBuffer == buffer.native.a) m_applied.arrayBuffer = kUnknown;
    if (m_applied.elementBuffer == buffer.native.a) m_applied.elementBuffer = kUnknown;
    if (m_applied.copyWriteBuffer == buffer.native.a) m_applied.copyWriteBuffer = kUnknown;
    gl.DeleteBuffers(1, &buffer.native.a);
    buffer.native.a = 0;
}

void GLBackend::BindCopyWrite(GLuint buffer)
{
    if (m_applied.copyWriteBuffer == buffer) return;
    gl.BindBuffer(GL_COPY_WRITE_BUFFER, buffer);
    m_applied.copyWriteBuffer = buffer;
}

void* GLBackend::MapBuffer(BufferImpl& buffer, MapType type)
{
    Use();
    BindCopyWrite(buffer.native.a);
    GLbitfield access = GL_MAP_WRITE_BIT;
    access |= type == MapType::WRITE_DISCARD ? GL_MAP_INVALIDATE_BUFFER_BIT : GL_MAP_UNSYNCHRONIZED_BIT;
    return gl.MapBufferRange(GL_COPY_WRITE_BUFFER, 0, buffer.desc.ByteWidth, access);
}

void GLBackend::UnmapBuffer(BufferImpl& buffer)
{
    Use();
    BindCopyWrite(buffer.native.a);
    gl.UnmapBuffer(GL_COPY_WRITE_BUFFER);
}

void GLBackend::WriteBuffer(BufferImpl& buffer, uint32_t offset, uint32_t size, const void* data)
{
    Use();
    BindCopyWrite(buffer.native.a);
    gl.BufferSubData(GL_COPY_WRITE_BUFFER, offset, size, data);
}

void GLBackend::ReadBuffer(BufferImpl& buffer, uint32_t offset, uint32_t size, void* out)
{
    Use();
    gl.BindBuffer(GL_COPY_READ_BUFFER, buffer.native.a);
    gl.GetBufferSubData(GL_COPY_READ_BUFFER, offset, size, out);
}

void GLBackend::CopyBuffer(BufferImpl& dst, uint32_t dstOffset, BufferImpl& src, uint32_t srcOffset, uint32_t size)
{
    Use();
    gl.BindBuffer(GL_COPY_READ_BUFFER, src.native.a);
    BindCopyWrite(dst.native.a);
    gl.CopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, srcOffset, dstOffset, size);
}

// ---------------------------------------------------------------- textures

void GLBackend::BindScratchTexture(const TextureImpl& texture)
{
    ActiveUnit(kScratchUnit);
    gl.BindTexture(texture.desc.SampleDesc.Count > 1 ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D, texture.native.a);
}

HRESULT GLBackend::CreateTexture(TextureImpl& texture, const SubresourceData* initial)
{
    const Texture2DDesc& d = texture.desc;
    GLFormat f = ToGL(d.Format);
    const FormatInfo* info = GetFormatInfo(d.Format);
    if (!f.internal || !info) return E_INVALIDARG;
    if (info->block && !(d.Format == Format::BC7_UNORM ? m_bptc : m_s3tc)) return E_INVALIDARG;
    Use();
    GLuint id = 0;
    gl.GenTextures(1, &id);
    texture.native.a = id;
    BindScratchTexture(texture);
    if (d.SampleDesc.Count > 1) {
        gl.TexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, static_cast<GLsizei>(d.SampleDesc.Count), f.internal,
                                 static_cast<GLsizei>(d.Width), static_cast<GLsizei>(d.Height), GL_TRUE);
    } else {
        std::vector<uint8_t> scratch;
        for (uint32_t level = 0; level < d.MipLevels; ++level) {
            LevelLayout l = GetLevelLayout(d, level);
            const uint8_t* data = nullptr;
            if (initial) {
                // Repack to tight rows in OpenGL's layout.
                scratch.resize(l.size);
                const uint8_t* src = static_cast<const uint8_t*>(initial[level].pSysMem);
                for (uint32_t r = 0; r < l.rows; ++r)
                    std::memcpy(scratch.data() + static_cast<size_t>(r) * l.rowPitch,
                                src + static_cast<size_t>(r) * initial[level].SysMemPitch, l.rowPitch);
                if (info->depth)
                    for (size_t i = 0; i + 4 <= scratch.size(); i += 4) {
                        uint32_t w;
                        std::memcpy(&w, &scratch[i], 4);
                        w = DepthToGL(w);
                        std::memcpy(&scratch[i], &w, 4);
                    }
                data = scratch.data();
            }
            GLsizei w = static_cast<GLsizei>(l.width), h = static_cast<GLsizei>(l.height);
            if (info->block) {
                if (!data) {
                    scratch.assign(l.size, 0);
                    data = scratch.data();
                }
                gl.CompressedTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), f.internal, w, h, 0,
                                        static_cast<GLsizei>(l.size), data);
            } else {
                gl.TexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), static_cast<GLint>(f.internal), w, h, 0,
                              f.format, f.type, data);
            }
        }
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(d.MipLevels - 1));
    }
    if (gl.GetError() != GL_NO_ERROR) {
        gl.DeleteTextures(1, &id);
        texture.native.a = 0;
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

void GLBackend::DestroyTexture(TextureImpl& texture)
{
    Use();
    DropFramebuffersOf(texture.native.a);
    if (m_applied.texture == texture.native.a) m_applied.texture = kUnknown;
    gl.DeleteTextures(1, &texture.native.a);
    texture.native.a = 0;
}

void GLBackend::WriteTexture(TextureImpl& texture, uint32_t level, const Box& box, const void* data, uint32_t rowPitch)
{
    Use();
    const Format format = texture.desc.Format;
    const FormatInfo* info = GetFormatInfo(format);
    GLFormat f = ToGL(format);
    uint32_t w = box.right - box.left, h = box.bottom - box.top;
    uint32_t rowBytes = RowPitch(format, w), rows = RowCount(format, h);
    BindScratchTexture(texture);
    // Tight rows, in OpenGL's depth layout when needed.
    std::vector<uint8_t> tight(static_cast<size_t>(rowBytes) * rows);
    for (uint32_t r = 0; r < rows; ++r)
        std::memcpy(tight.data() + static_cast<size_t>(r) * rowBytes,
                    static_cast<const uint8_t*>(data) + static_cast<size_t>(r) * rowPitch, rowBytes);
    if (info->depth)
        for (size_t i = 0; i + 4 <= tight.size(); i += 4) {
            uint32_t word;
            std::memcpy(&word, &tight[i], 4);
            word = DepthToGL(word);
            std::memcpy(&tight[i], &word, 4);
        }
    if (info->block)
        gl.CompressedTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), static_cast<GLint>(box.left),
                                   static_cast<GLint>(box.top), static_cast<GLsizei>(w), static_cast<GLsizei>(h),
                                   f.internal, static_cast<GLsizei>(tight.size()), tight.data());
    else
        gl.TexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), static_cast<GLint>(box.left),
                         static_cast<GLint>(box.top), static_cast<GLsizei>(w), static_cast<GLsizei>(h), f.format,
                         f.type, tight.data());
}

void GLBackend::AttachForRead(GLenum target, GLuint fbo, const TextureImpl& texture, uint32_t level)
{
    gl.BindFramebuffer(target, fbo);
    if (target == GL_DRAW_FRAMEBUFFER) m_applied.framebuffer = kUnknown;
    GLenum textarget = texture.desc.SampleDesc.Count > 1 ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D;
    bool depth = GetFormatInfo(texture.desc.Format)->depth;
    gl.FramebufferTexture2D(target, depth ? GL_DEPTH_STENCIL_ATTACHMENT : GL_COLOR_ATTACHMENT0, textarget,
                            texture.native.a, static_cast<GLint>(level));
    if (target == GL_READ_FRAMEBUFFER) {
        gl.ReadBuffer(depth ? GL_NONE : GL_COLOR_ATTACHMENT0);
    } else {
        GLenum buffer = depth ? GL_NONE : GL_COLOR_ATTACHMENT0;
        gl.DrawBuffers(1, &buffer);
    }
}

void GLBackend::DetachScratch(GLenum target, GLuint fbo)
{
    gl.BindFramebuffer(target, fbo);
    gl.FramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    gl.FramebufferTexture2D(target, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
}

void GLBackend::ReadTexture(TextureImpl& texture, uint32_t level, const Box& box, void* out, uint32_t rowPitch)
{
    Use();
    const Format format = texture.desc.Format;
    const FormatInfo* info = GetFormatInfo(format);
    GLFormat f = ToGL(format);
    uint32_t w = box.right - box.left, h = box.bottom - box.top;
    uint32_t rowBytes = RowPitch(format, w), rows = RowCount(format, h);
    uint8_t* dst = static_cast<uint8_t*>(out);
    if (info->block) {
        LevelLayout l = GetLevelLayout(texture.desc, level);
        std::vector<uint8_t> whole(l.size);
        BindScratchTexture(texture);
        gl.GetCompressedTexImage(GL_TEXTURE_2D, static_cast<GLint>(level), whole.data());
        size_t skip = static_cast<size_t>(box.left / 4) * info->bytes;
        for (uint32_t r = 0; r < rows; ++r)
            std::memcpy(dst + static_cast<size_t>(r) * rowPitch,
                        whole.data() + static_cast<size_t>(box.top / 4 + r) * l.rowPitch + skip, rowBytes);
        return;
    }
    AttachForRead(GL_READ_FRAMEBUFFER, m_readFbo, texture, level);
    std::vector<uint8_t> tight(static_cast<size_t>(rowBytes) * rows);
    gl.ReadPixels(static_cast<GLint>(box.left), static_cast<GLint>(box.top), static_cast<GLsizei>(w),
                  static_cast<GLsizei>(h), f.format, f.type, tight.data());
    DetachScratch(GL_READ_FRAMEBUFFER, m_readFbo);
    if (info->depth)
        for (size_t i = 0; i + 4 <= tight.size(); i += 4) {
            uint32_t word;
            std::memcpy(&word, &tight[i], 4);
            word = DepthFromGL(word);
            std::memcpy(&tight[i], &word, 4);
        }
    for (uint32_t r = 0; r < rows; ++r)
        std::memcpy(dst + static_cast<size_t>(r) * rowPitch, tight.data() + static_cast<size_t>(r) * rowBytes,
                    rowBytes);
}

void GLBackend::CopyTexture(TextureImpl& dst, uint32_t dstLevel, uint32_t x, uint32_t y, TextureImpl& src,
                            uint32_t srcLevel, const Box& box)
{
    Use();
    uint32_t w = box.right - box.left, h = box.bottom - box.top;
    bool ms = src.desc.SampleDesc.Count > 1;
    if (gl.CopyImageSubData) {
        GLenum target = ms ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D;
        gl.CopyImageSubData(src.native.a, target, static_cast<GLint>(srcLevel), static_cast<GLint>(box.left),
                            static_cast<GLint>(box.top), 0, dst.native.a, target, static_cast<GLint>(dstLevel),
                            static_cast<GLint>(x), static_cast<GLint>(y), 0, static_cast<GLsizei>(w),
                            static_cast<GLsizei>(h), 1);
        return;
    }
    if (GetFormatInfo(src.desc.Format)->block) {
        std::vector<uint8_t> bytes(static_cast<size_t>(RowPitch(src.desc.Format, w)) * RowCount(src.desc.Format, h));
        ReadTexture(src, srcLevel, box, bytes.data(), RowPitch(src.desc.Format, w));
        Box target{x, y, 0, x + w, y + h, 1};
        WriteTexture(dst, dstLevel, target, bytes.data(), RowPitch(src.desc.Format, w));
        return;
    }
    bool depth = GetFormatInfo(src.desc.Format)->depth;
    AttachForRead(GL_READ_FRAMEBUFFER, m_readFbo, src, srcLevel);
    AttachForRead(GL_DRAW_FRAMEBUFFER, m_drawFbo, dst, dstLevel);
    gl.Disable(GL_SCISSOR_TEST);
    m_applied.rasterizer = kUnknown;
    gl.BlitFramebuffer(static_cast<GLint>(box.left), static_cast<GLint>(box.top), static_cast<GLint>(box.right),
                       static_cast<GLint>(box.bottom), static_cast<GLint>(x), static_cast<GLint>(y),
                       static_cast<GLint>(x + w), static_cast<GLint>(y + h),
                       depth ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : GL_COLOR_BUFFER_BIT, GL_NEAREST);
    DetachScratch(GL_READ_FRAMEBUFFER, m_readFbo);
    DetachScratch(GL_DRAW_FRAMEBUFFER, m_drawFbo);
}

void GLBackend::Resolve(TextureImpl& dst, uint32_t dstLevel, TextureImpl& src)
{
    Use();
    bool depth = GetFormatInfo(src.desc.Format)->depth;
    AttachForRead(GL_READ_FRAMEBUFFER, m_readFbo, src, 0);
    AttachForRead(GL_DRAW_FRAMEBUFFER, m_drawFbo, dst, dstLevel);
    gl.Disable(GL_SCISSOR_TEST);
    m_applied.rasterizer = kUnknown;
    GLint w = static_cast<GLint>(src.desc.Width), h = static_cast<GLint>(src.desc.Height);
    gl.BlitFramebuffer(0, 0, w, h, 0, 0, w, h, depth ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : GL_COLOR_BUFFER_BIT,
                       GL_NEAREST);
    DetachScratch(GL_READ_FRAMEBUFFER, m_readFbo);
    DetachScratch(GL_DRAW_FRAMEBUFFER, m_drawFbo);
}

// ---------------------------------------------------------------- framebuffers

GLuint GLBackend::FramebufferFor(const FramebufferKey& key)
{
    for (auto& [k, fbo] : m_framebuffers)
        if (k == key) return fbo;
    GLuint fbo = 0;
    gl.GenFramebuffers(1, &fbo);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    m_applied.framebuffer = fbo;
    GLenum buffers[kMaxRenderTargets];
    for (uint32_t i = 0; i < kMaxRenderTargets; ++i) {
        buffers[i] = GL_NONE;
        const Attachment& a = key.colour[i];
        if (!a.texture) continue;
        gl.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i,
                                a.level < 0 ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D, a.texture,
                                a.level < 0 ? 0 : a.level);
        buffers[i] = GL_COLOR_ATTACHMENT0 + i;
    }
    gl.DrawBuffers(kMaxRenderTargets, buffers);
    if (key.depth.texture)
        gl.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT,
                                key.depth.level < 0 ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D, key.depth.texture,
                                key.depth.level < 0 ? 0 : key.depth.level);
    if (gl.CheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        m_applied.framebuffer = 0;
        gl.DeleteFramebuffers(1, &fbo);
        return 0;
    }
    m_framebuffers.emplace_back(key, fbo);
    return fbo;
}

void GLBackend::DropFramebuffersOf(GLuint texture)
{
    for (size_t i = 0; i < m_framebuffers.size();) {
        if (m_framebuffers[i].first.Uses(texture)) {
            if (m_applied.framebuffer == m_framebuffers[i].second) m_applied.framebuffer = kUnknown;
            gl.DeleteFramebuffers(1, &m_framebuffers[i].second);
            m_framebuffers[i] = m_framebuffers.back();
            m_framebuffers.pop_back();
        } else {
            ++i;
        }
    }
}

Attachment AttachmentOf(const TextureImpl& t, uint32_t level)
{
    Attachment a;
    a.texture = t.native.a;
    a.level = t.desc.SampleDesc.Count > 1 ? -1 : static_cast<GLint>(level);
    return a;
}

void GLBackend::ClearTarget(RtvImpl& view, const float colour[4])
{
    Use();
    FramebufferKey key;
    key.colour[0] = AttachmentOf(*view.texture, view.desc.MipSlice);
    GLuint fbo = FramebufferFor(key);
    if (!fbo) return;
    if (m_applied.framebuffer != fbo) gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    m_applied.framebuffer = fbo;
    // A clear ignores the scissor and the write mask.
    gl.Disable(GL_SCISSOR_TEST);
    gl.ColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    m_applied.rasterizer = kUnknown;
    m_applied.blend = kUnknown;
    gl.ClearBufferfv(GL_COLOR, 0, colour);
}

void GLBackend::ClearDepthStencil(DsvImpl& view, uint32_t flags, float depth, uint8_t stencil)
{
    Use();
    FramebufferKey key;
    key.depth = AttachmentOf(*view.texture, view.desc.MipSlice);
    GLuint fbo = FramebufferFor(key);
    if (!fbo) return;
    if (m_applied.framebuffer != fbo) gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    m_applied.framebuffer = fbo;
    gl.Disable(GL_SCISSOR_TEST);
    gl.DepthMask(GL_TRUE);
    gl.StencilMask(0xFF);
    m_applied.rasterizer = kUnknown;
    m_applied.depthState = kUnknown;
    float d = std::clamp(depth, 0.0f, 1.0f);
    GLint s = stencil;
    if ((flags & CLEAR_DEPTH) && (flags & CLEAR_STENCIL))
        gl.ClearBufferfi(GL_DEPTH_STENCIL, 0, d, s);
    else if (flags & CLEAR_DEPTH)
        gl.ClearBufferfv(GL_DEPTH, 0, &d);
    else
        gl.ClearBufferiv(GL_STENCIL, 0, &s);
}

// ---------------------------------------------------------------- programs

GLuint GLBackend::Compile(GLenum kind, const char* body, const char* defines)
{
    std::string header = "#version 330 core\n";
    header += defines;
    header += m_clipControl ? "#define TO_GL(c) vec4((c).x, -(c).y, (c).z, (c).w)\n"
                            : "#define TO_GL(c) vec4((c).x, -(c).y, 2.0 * (c).z - (c).w, (c).w)\n";
    const char* sources[2] = {header.c_str(), body};
    GLuint shader = gl.CreateShader(kind);
    gl.ShaderSource(shader, 2, sources, nullptr);
    gl.CompileShader(shader);
    GLint ok = 0;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        gl.GetShaderInfoLog(shader, sizeof log, nullptr, log);
        SDL_Log("d3d11 stand-in: shader compile failed: %s", log);
        gl.DeleteShader(shader);
        return 0;
    }
    return shader;
}

// Links two compiled stages (deleting them) after `bind` named the attribute
// locations; 0 when linking fails.
GLuint GLBackend::LinkStages(GLuint vs, GLuint ps, const std::function<void(GLuint)>& bind)
{
    if (!vs || !ps) {
        if (vs) gl.DeleteShader(vs);
        if (ps) gl.DeleteShader(ps);
        return 0;
    }
    GLuint id = gl.CreateProgram();
    gl.AttachShader(id, vs);
    gl.AttachShader(id, ps);
    bind(id);
    gl.LinkProgram(id);
    gl.DeleteShader(vs);
    gl.DeleteShader(ps);
    GLint ok = 0;
    gl.GetProgramiv(id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        gl.GetProgramInfoLog(id, sizeof log, nullptr, log);
        SDL_Log("d3d11 stand-in: program link failed: %s", log);
        gl.DeleteProgram(id);
        return 0;
    }
    gl.UseProgram(id);
    m_applied.program = id;
    return id;
}

Program GLBackend::Link(const char* vsBody, const char* vsDefines, const char* psBody, const char* psDefines,
                        bool builtin)
{
    Program p;
    GLuint id = LinkStages(Compile(GL_VERTEX_SHADER, vsBody, vsDefines), Compile(GL_FRAGMENT_SHADER, psBody, psDefines),
                           [this](GLuint program) {
                               gl.BindAttribLocation(program, kPosition, "a_position");
                               gl.BindAttribLocation(program, kColour, "a_colour");
                               gl.BindAttribLocation(program, kTexcoord, "a_texcoord");
                               gl.BindAttribLocation(program, kNormal, "a_normal");
                           });
    if (!id) return p;
    auto bindBlock = [&](const char* name, GLuint binding) {
        GLuint index = gl.GetUniformBlockIndex(id, name);
        if (index != GL_INVALID_INDEX) gl.UniformBlockBinding(id, index, binding);
    };
    bindBlock("ModelViewProjectionConstantBuffer", 0);
    bindBlock("VertexMaterial", 1);
    bindBlock("LightingConstantBuffer", 2);
    bindBlock("PixelMaterial", kPixelBindingBase + 0);
    bindBlock("SDFConstants", kPixelBindingBase + 1);
    GLint sampler = gl.GetUniformLocation(id, "u_texture");
    if (sampler >= 0) gl.Uniform1i(sampler, 0);
    p.id = id;
    p.wvp = gl.GetUniformLocation(id, "u_wvp");
    p.textured = gl.GetUniformLocation(id, "u_textured");
    p.builtin = builtin;
    return p;
}

// The built-in pixel programs come in variants without the alpha test and
// the fog when the bound material buffer switches them off (its memory copy
// tells), which spares the software rasteriser that work on every pixel.
Program* GLBackend::ProgramFor(const PipelineState& s)
{
    BuiltinProgram v = s.vs ? s.vs->reflection.builtin : BuiltinProgram::None;
    BuiltinProgram f = s.ps ? s.ps->reflection.builtin : BuiltinProgram::None;
    bool builtin = v != BuiltinProgram::None && f != BuiltinProgram::None;
    bool alphaTest = false, fog = false;
    if (builtin) {
        const ConstantBytes material = ConstantsOf(s, true, 0);
        if (material.data && material.size >= 32) {
            int32_t fogEnable = 0, alphaTestEnable = 0;
            std::memcpy(&fogEnable, material.data, 4);
            std::memcpy(&alphaTestEnable, material.data + 16, 4);
            fog = fogEnable != 0;
            alphaTest = alphaTestEnable != 0;
        }
    }
    uint32_t key = builtin ? static_cast<uint32_t>(v) * 16 + static_cast<uint32_t>(f) + (alphaTest ? 0x100u : 0u) +
                                 (fog ? 0x200u : 0u)
                           : 0;
    auto found = m_programs.find(key);
    if (found != m_programs.end()) return found->second.id ? &found->second : nullptr;
    Program p;
    if (builtin) {
        const char* vsDefines = v == BuiltinProgram::LitVS ? "#define LIT\n" : "";
        std::string psDefines = f == BuiltinProgram::ColourPS ? "" : "#define TEXTURED\n";
        if (alphaTest) psDefines += "#define ALPHA_TEST\n";
        if (fog) psDefines += "#define FOG\n";
        if (f >= BuiltinProgram::SdfPS) {
            const std::string sdfDefines =
                "#define SDF_KIND " + std::to_string(static_cast<uint32_t>(f) - static_cast<uint32_t>(BuiltinProgram::SdfPS)) + "\n";
            p = Link(kVertexSource, vsDefines, kSdfPixelSource, sdfDefines.c_str(), true);
        } else {
            p = Link(kVertexSource, vsDefines, kPixelSource, psDefines.c_str(), true);
        }
    } else {
        p = Link(kStandardVertexSource, "", kStandardPixelSource, "", false);
    }
    Program& stored = m_programs[key] = p;
    return stored.id ? &stored : nullptr;
}


// ---------------------------------------------------------------- GLSL programs

HRESULT GLBackend::CheckProgramSource(bool vertex, const std::string& glsl)
{
    Use();
    GLuint shader = vertex ? Compile(GL_VERTEX_SHADER, WrapVertexProgram(glsl).c_str(), "")
                           : Compile(GL_FRAGMENT_SHADER, glsl.c_str(), "");
    if (!shader) return E_INVALIDARG;
    gl.DeleteShader(shader);
    return S_OK;
}

void GLBackend::DestroyShader(const Object& shader)
{
    const uint32_t id = shader.GetId();
    for (auto it = m_glsl.begin(); it != m_glsl.end();) {
        if (it->first.first != id && it->first.second != id) {
            ++it;
            continue;
        }
        if (it->second.id) {
            Use();
            if (m_applied.program == it->second.id) m_applied.program = kUnknown;
            gl.DeleteProgram(it->second.id);
        }
        it = m_glsl.erase(it);
    }
}

namespace {
GLuint LocationOfSemantic(const std::string& semantic)
{
    std::string upper = semantic;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper == "POSITION") return kPosition;
    if (upper == "COLOR") return kColour;
    if (upper == "TEXCOORD") return kTexcoord;
    if (upper == "NORMAL") return kNormal;
    return kAttributes;
}
}  // namespace

GlslProgram* GLBackend::GlslProgramFor(const PipelineState& s)
{
    const auto key = std::make_pair(s.vs->GetId(), s.ps->GetId());
    auto found = m_glsl.find(key);
    if (found != m_glsl.end()) return found->second.id ? &found->second : nullptr;
    GlslProgram& p = m_glsl[key];
    const GLuint id = LinkStages(
        Compile(GL_VERTEX_SHADER, WrapVertexProgram(s.vs->glsl).c_str(), ""),
        Compile(GL_FRAGMENT_SHADER, s.ps->glsl.c_str(), ""), [this, &s](GLuint program) {
            const std::vector<ShaderInput>& inputs = s.vs->reflection.inputs;
            for (size_t i = 0; i < inputs.size(); ++i) {
                GLuint location = LocationOfSemantic(inputs[i].semantic);
                if (location == kAttributes || inputs[i].semanticIndex != 0) continue;
                std::string name = i < s.vs->attributes.size() ? s.vs->attributes[i] : inputs[i].semantic;
                if (i >= s.vs->attributes.size())
                    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                gl.BindAttribLocation(program, location, name.c_str());
            }
        });
    if (!id) return nullptr;
    p.id = id;
    for (const ShaderReflection* r : {&s.vs->reflection, &s.ps->reflection}) {
        const bool pixel = r == &s.ps->reflection;
        for (const ShaderConstantBuffer& cb : r->constantBuffers)
            for (const ShaderVariable& v : cb.variables) {
                GLint location = gl.GetUniformLocation(id, v.name.c_str());
                if (location >= 0 && cb.bindPoint < kMaxConstantBuffers)
                    p.uniforms.push_back({location, pixel, cb.bindPoint, v});
            }
    }
    // Samplers by their own name, else by the texture on the same register.
    for (const ShaderBinding& b : s.ps->reflection.bindings) {
        if (b.type != InputType::Sampler || b.bindPoint >= 15) continue;
        GLint location = gl.GetUniformLocation(id, b.name.c_str());
        for (const ShaderBinding& t : s.ps->reflection.bindings)
            if (location < 0 && t.type == InputType::Texture && t.bindPoint == b.bindPoint)
                location = gl.GetUniformLocation(id, t.name.c_str());
        if (location < 0) continue;
        gl.Uniform1i(location, static_cast<GLint>(b.bindPoint));
        p.samplers.push_back({b.bindPoint});
    }
    return &p;
}

void GLBackend::ApplyGlsl(const PipelineState& s, const GlslProgram& program)
{
    for (const GlslUniform& u : program.uniforms) {
        const ConstantBytes b = ConstantsOf(s, u.pixel, u.bindPoint);
        const ShaderVariable& v = u.variable;
        if (!b.data || v.offset > b.size) continue;
        const uint8_t* base = b.data + v.offset;
        const size_t room = std::min<size_t>(v.size, b.size - v.offset);
        const GLsizei count = std::max<GLsizei>(1, v.elements);
        const bool integer = v.varType != VariableType::Float;
        const bool matrix = v.varClass == VariableClass::MatrixRows || v.varClass == VariableClass::MatrixColumns;
        // Constant-buffer packing: every array element and every matrix row
        // (or column) starts a 16-byte register.
        const uint32_t lines = matrix ? (v.varClass == VariableClass::MatrixRows ? v.rows : v.columns) : 1;
        const uint32_t width = matrix ? (v.varClass == VariableClass::MatrixRows ? v.columns : v.rows) : v.columns;
        if (width < 1 || width > 4 || lines < 1 || lines > 4) continue;
        float floats[4 * 4 * 64];
        const uint32_t elementRegisters = lines;
        const GLsizei usable = std::min<GLsizei>(count, 64);
        for (GLsizei e = 0; e < usable; ++e)
            for (uint32_t l = 0; l < lines; ++l) {
                const size_t at = (static_cast<size_t>(e) * elementRegisters + l) * 16;
                float* out = floats + (static_cast<size_t>(e) * lines + l) * width;
                if (at + width * 4 <= room)
                    std::memcpy(out, base + at, width * 4);
                else
                    std::memset(out, 0, width * 4);
            }
        if (matrix) {
            if (v.rows != v.columns) continue;
            const GLboolean transpose = v.varClass == VariableClass::MatrixRows ? GL_TRUE : GL_FALSE;
            if (v.rows == 4) gl.UniformMatrix4fv(u.location, usable, transpose, floats);
            if (v.rows == 3) gl.UniformMatrix3fv(u.location, usable, transpose, floats);
            if (v.rows == 2) gl.UniformMatrix2fv(u.location, usable, transpose, floats);
            continue;
        }
        if (integer) {
            const auto* ints = reinterpret_cast<const GLint*>(floats);
            if (width == 1) gl.Uniform1iv(u.location, usable, ints);
            if (width == 2) gl.Uniform2iv(u.location, usable, ints);
            if (width == 3) gl.Uniform3iv(u.location, usable, ints);
            if (width == 4) gl.Uniform4iv(u.location, usable, ints);
        } else {
            if (width == 1) gl.Uniform1fv(u.location, usable, floats);
            if (width == 2) gl.Uniform2fv(u.location, usable, floats);
            if (width == 3) gl.Uniform3fv(u.location, usable, floats);
            if (width == 4) gl.Uniform4fv(u.location, usable, floats);
        }
    }
    for (const GlslSampler& smp : program.samplers) {
        if (smp.unit == 0) {
            ApplyTexture(s, 0, 0);
            continue;
        }
        GLuint texture = m_nullTexture;
        bool mipmapped = false;
        if (s.resources[smp.unit] && s.resources[smp.unit]->texture->gpu &&
            s.resources[smp.unit]->texture->desc.SampleDesc.Count == 1) {
            texture = s.resources[smp.unit]->texture->native.a;
            mipmapped = s.resources[smp.unit]->texture->desc.MipLevels > 1;
        }
        ActiveUnit(GL_TEXTURE0 + smp.unit);
        gl.BindTexture(GL_TEXTURE_2D, texture);
        gl.BindSampler(smp.unit, SamplerFor(s.samplers[smp.unit], mipmapped));
    }
}

// ---------------------------------------------------------------- draw state

void GLBackend::BindUniformBuffer(GLuint binding, const BufferImpl* buffer, uint32_t needed)
{
    GLuint id = buffer && buffer->desc.ByteWidth >= needed ? buffer->native.a : m_zeroBuffer;
    if (m_applied.uniformBuffers[binding] == id) return;
    gl.BindBufferBase(GL_UNIFORM_BUFFER, binding, id);
    m_applied.uniformBuffers[binding] = id;
}

void GLBackend::ApplyBlend(const PipelineState& s)
{
    uint32_t id = s.blend ? s.blend->GetId() : 0;
    if (std::memcmp(m_applied.blendFactor, s.blendFactor, sizeof s.blendFactor) != 0) {
        gl.BlendColor(s.blendFactor[0], s.blendFactor[1], s.blendFactor[2], s.blendFactor[3]);
        std::memcpy(m_applied.blendFactor, s.blendFactor, sizeof s.blendFactor);
    }
    if (m_applied.blend == id) return;
    m_applied.blend = id;
    static const BlendDesc kDefault{};
    const BlendDesc& d = s.blend ? s.blend->desc : kDefault;
    if (d.AlphaToCoverageEnable)
        gl.Enable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    else
        gl.Disable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    bool perTarget = d.IndependentBlendEnable && gl.BlendFuncSeparatei;
    for (GLuint i = 0; i < kMaxRenderTargets; ++i) {
        const RenderTargetBlendDesc& t = d.RenderTarget[d.IndependentBlendEnable ? i : 0];
        if (t.BlendEnable)
            gl.Enablei(GL_BLEND, i);
        else
            gl.Disablei(GL_BLEND, i);
        uint8_t m = t.RenderTargetWriteMask;
        gl.ColorMaski(i, (m & 1) != 0, (m & 2) != 0, (m & 4) != 0, (m & 8) != 0);
        if (perTarget) {
            gl.BlendFuncSeparatei(i, BlendToGL(t.SrcBlend), BlendToGL(t.DestBlend), BlendToGL(t.SrcBlendAlpha),
                                  BlendToGL(t.DestBlendAlpha));
            gl.BlendEquationSeparatei(i, BlendOpToGL(t.BlendOp), BlendOpToGL(t.BlendOpAlpha));
        }
    }
    if (!perTarget) {
        const RenderTargetBlendDesc& t = d.RenderTarget[0];
        gl.BlendFuncSeparate(BlendToGL(t.SrcBlend), BlendToGL(t.DestBlend), BlendToGL(t.SrcBlendAlpha),
                             BlendToGL(t.DestBlendAlpha));
        gl.BlendEquationSeparate(BlendOpToGL(t.BlendOp), BlendOpToGL(t.BlendOpAlpha));
    }
}

void GLBackend::ApplyDepthStencil(const PipelineState& s)
{
    uint32_t id = s.depthState ? s.depthState->GetId() : 0;
    if (m_applied.depthState == id && m_applied.stencilRef == s.stencilRef) return;
    m_applied.depthState = id;
    m_applied.stencilRef = s.stencilRef;
    static const DepthStencilDesc kDefault{};
    const DepthStencilDesc& d = s.depthState ? s.depthState->desc : kDefault;
    if (d.DepthEnable)
        gl.Enable(GL_DEPTH_TEST);
    else
        gl.Disable(GL_DEPTH_TEST);
    gl.DepthMask(d.DepthWriteMask == DepthWriteMask::ALL ? GL_TRUE : GL_FALSE);
    gl.DepthFunc(CompareToGL(d.DepthFunc));
    if (!d.StencilEnable) {
        gl.Disable(GL_STENCIL_TEST);
        return;
    }
    gl.Enable(GL_STENCIL_TEST);
    GLint ref = static_cast<GLint>(s.stencilRef & 0xFF);
    gl.StencilFuncSeparate(GL_FRONT, CompareToGL(d.FrontFace.StencilFunc), ref, d.StencilReadMask);
    gl.StencilFuncSeparate(GL_BACK, CompareToGL(d.BackFace.StencilFunc), ref, d.StencilReadMask);
    gl.StencilOpSeparate(GL_FRONT, StencilOpToGL(d.FrontFace.StencilFailOp),
                         StencilOpToGL(d.FrontFace.StencilDepthFailOp), StencilOpToGL(d.FrontFace.StencilPassOp));
    gl.StencilOpSeparate(GL_BACK, StencilOpToGL(d.BackFace.StencilFailOp), StencilOpToGL(d.BackFace.StencilDepthFailOp),
                         StencilOpToGL(d.BackFace.StencilPassOp));
    gl.StencilMask(d.StencilWriteMask);
}

void GLBackend::ApplyRasterizer(const PipelineState& s)
{
    uint32_t id = s.rasterizer ? s.rasterizer->GetId() : 0;
    if (m_applied.rasterizer == id) return;
    m_applied.rasterizer = id;
    static const RasterizerDesc kDefault{};
    const RasterizerDesc& d = s.rasterizer ? s.rasterizer->desc : kDefault;
    gl.PolygonMode(GL_FRONT_AND_BACK, d.FillMode == FillMode::WIREFRAME ? GL_LINE : GL_FILL);
    if (d.CullMode == CullMode::NONE) {
        gl.Disable(GL_CULL_FACE);
    } else {
        gl.Enable(GL_CULL_FACE);
        gl.CullFace(d.CullMode == CullMode::FRONT ? GL_FRONT : GL_BACK);
    }
    // The y flip of the vertex programs reverses the winding.
    gl.FrontFace(d.FrontCounterClockwise ? GL_CW : GL_CCW);
    if (d.DepthClipEnable)
        gl.Disable(GL_DEPTH_CLAMP);
    else
        gl.Enable(GL_DEPTH_CLAMP);
    if (d.ScissorEnable)
        gl.Enable(GL_SCISSOR_TEST);
    else
        gl.Disable(GL_SCISSOR_TEST);
    if (d.DepthBias != 0 || d.SlopeScaledDepthBias != 0) {
        gl.Enable(GL_POLYGON_OFFSET_FILL);
        gl.PolygonOffset(d.SlopeScaledDepthBias, static_cast<float>(d.DepthBias));
    } else {
        gl.Disable(GL_POLYGON_OFFSET_FILL);
    }
}

void GLBackend::ApplyAttributes(const PipelineState& s)
{
    uint32_t layoutId = s.layout ? s.layout->GetId() : 0;
    bool same = m_applied.layout == layoutId;
    for (uint32_t i = 0; same && i < kMaxVertexBuffers; ++i) {
        uint32_t vb = s.vertexBuffers[i] ? s.vertexBuffers[i]->GetId() : 0;
        same = m_applied.vertexBuffers[i] == vb && m_applied.strides[i] == s.strides[i] &&
               m_applied.offsets[i] == s.offsets[i];
    }
    if (same) return;
    m_applied.layout = layoutId;
    for (uint32_t i = 0; i < kMaxVertexBuffers; ++i) {
        m_applied.vertexBuffers[i] = s.vertexBuffers[i] ? s.vertexBuffers[i]->GetId() : 0;
        m_applied.strides[i] = s.strides[i];
        m_applied.offsets[i] = s.offsets[i];
    }
    bool fed[kAttributes] = {};
    if (s.layout) {
        for (const LayoutElement& e : s.layout->elements) {
            if (e.semanticIndex != 0) continue;
            GLuint location;
            if (e.semantic == "POSITION")
                location = kPosition;
            else if (e.semantic == "COLOR")
                location = kColour;
            else if (e.semantic == "TEXCOORD")
                location = kTexcoord;
            else if (e.semantic == "NORMAL")
                location = kNormal;
            else
                continue;
            BufferImpl* vb = s.vertexBuffers[e.slot];
            if (!vb || !vb->gpu) continue;
            const FormatInfo* info = GetFormatInfo(e.format);
            GLenum type = e.format == Format::R8G8B8A8_UNORM || e.format == Format::R8G8B8A8_UINT ? GL_UNSIGNED_BYTE
                                                                                                 : GL_FLOAT;
            GLboolean normalised = e.format == Format::R8G8B8A8_UNORM ? GL_TRUE : GL_FALSE;
            if (m_applied.arrayBuffer != vb->native.a) {
                gl.BindBuffer(GL_ARRAY_BUFFER, vb->native.a);
                m_applied.arrayBuffer = vb->native.a;
            }
            uintptr_t offset = static_cast<uintptr_t>(s.offsets[e.slot]) + e.offset;
            gl.VertexAttribPointer(location, static_cast<GLint>(info->components), type, normalised,
                                   static_cast<GLsizei>(s.strides[e.slot]), reinterpret_cast<const void*>(offset));
            // A stride of 0 feeds every vertex the same element.
            GLuint divisor = s.strides[e.slot] == 0 ? 1 : 0;
            if (m_applied.divisors[location] != divisor) {
                gl.VertexAttribDivisor(location, divisor);
                m_applied.divisors[location] = divisor;
            }
            fed[location] = true;
        }
    }
    // Enabling, disabling and constant values cost a revalidation in the
    // driver even when unchanged: only changes are made.
    static const float kDefaults[kAttributes][4] = {{0, 0, 0, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};
    uint32_t enabled = 0;
    for (GLuint location = 0; location < kAttributes; ++location)
        if (fed[location]) enabled |= 1u << location;
    for (GLuint location = 0; location < kAttributes; ++location) {
        uint32_t bit = 1u << location;
        bool was = m_applied.enabledArrays != kUnknown && (m_applied.enabledArrays & bit);
        bool known = m_applied.enabledArrays != kUnknown;
        if (enabled & bit) {
            if (!known || !was) gl.EnableVertexAttribArray(location);
            continue;
        }
        if (!known || was) gl.DisableVertexAttribArray(location);
        const float* v = kDefaults[location];
        if (std::memcmp(m_applied.constants[location], v, sizeof(float) * 4) != 0) {
            gl.VertexAttrib4f(location, v[0], v[1], v[2], v[3]);
            std::memcpy(m_applied.constants[location], v, sizeof(float) * 4);
        }
    }
    m_applied.enabledArrays = enabled;
}

// Two OpenGL samplers per sampler state: with mip filtering, and without for
// textures of a single level, where it changes nothing but costs the software
// rasteriser a level-of-detail computation per pixel.
GLuint GLBackend::SamplerFor(SamplerImpl* sampler, bool mipmapped)
{
    if (!sampler) return mipmapped ? m_defaultSampler : m_defaultSamplerOneLevel;
    GLuint& slot = mipmapped ? sampler->native.a : sampler->native.b;
    if (slot) return slot;
    const SamplerDesc& d = sampler->desc;
    GLuint id = 0;
    gl.GenSamplers(1, &id);
    uint32_t filter = static_cast<uint32_t>(d.Filter);
    bool anisotropic = (filter & 0x40) != 0;
    bool mipLinear = anisotropic || (filter & 0x1);
    bool magLinear = anisotropic || (filter & 0x4);
    bool minLinear = anisotropic || (filter & 0x10);
    GLenum minFilter = minLinear ? (mipLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                                 : (mipLinear ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
    if (!mipmapped) minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
    gl.SamplerParameteri(id, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
    gl.SamplerParameteri(id, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    auto wrap = [&](TextureAddressMode m) -> GLint {
        switch (m) {
        case TextureAddressMode::WRAP: return GL_REPEAT;
        case TextureAddressMode::MIRROR: return GL_MIRRORED_REPEAT;
        case TextureAddressMode::CLAMP: return GL_CLAMP_TO_EDGE;
        case TextureAddressMode::BORDER: return GL_CLAMP_TO_BORDER;
        case TextureAddressMode::MIRROR_ONCE: return m_version >= 44 ? GL_MIRROR_CLAMP_TO_EDGE : GL_MIRRORED_REPEAT;
        }
        return GL_CLAMP_TO_EDGE;
    };
    gl.SamplerParameteri(id, GL_TEXTURE_WRAP_S, wrap(d.AddressU));
    gl.SamplerParameteri(id, GL_TEXTURE_WRAP_T, wrap(d.AddressV));
    gl.SamplerParameteri(id, GL_TEXTURE_WRAP_R, wrap(d.AddressW));
    gl.SamplerParameterf(id, GL_TEXTURE_LOD_BIAS, d.MipLODBias);
    gl.SamplerParameterf(id, GL_TEXTURE_MIN_LOD, d.MinLOD);
    gl.SamplerParameterf(id, GL_TEXTURE_MAX_LOD, d.MaxLOD);
    gl.SamplerParameterfv(id, GL_TEXTURE_BORDER_COLOR, d.BorderColor);
    if (filter & 0x80) {
        gl.SamplerParameteri(id, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        gl.SamplerParameteri(id, GL_TEXTURE_COMPARE_FUNC, static_cast<GLint>(CompareToGL(d.ComparisonFunc)));
    }
    if (anisotropic && m_anisotropic)
        gl.SamplerParameterf(id, GL_TEXTURE_MAX_ANISOTROPY, static_cast<float>(std::max(1u, d.MaxAnisotropy)));
    slot = id;
    return id;
}

void GLBackend::DestroySampler(SamplerImpl& sampler)
{
    if (!sampler.native.a && !sampler.native.b) return;
    Use();
    for (GLuint* id : {&sampler.native.a, &sampler.native.b}) {
        if (!*id) continue;
        if (m_applied.sampler == *id) m_applied.sampler = kUnknown;
        gl.DeleteSamplers(1, id);
        *id = 0;
    }
}

void GLBackend::ApplyTexture(const PipelineState& s, uint32_t textureSlot, uint32_t samplerSlot)
{
    GLuint texture = m_nullTexture;
    bool mipmapped = false;
    if (textureSlot < kMaxShaderResources && s.resources[textureSlot]) {
        const TextureImpl& t = *s.resources[textureSlot]->texture;
        if (t.gpu && t.desc.SampleDesc.Count == 1) {
            texture = t.native.a;
            mipmapped = t.desc.MipLevels > 1;
        }
    }
    GLuint sampler = SamplerFor(samplerSlot < kMaxSamplers ? s.samplers[samplerSlot] : nullptr, mipmapped);
    if (m_applied.texture != texture) {
        ActiveUnit(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_2D, texture);
        m_applied.texture = texture;
    }
    if (m_applied.sampler != sampler) {
        gl.BindSampler(0, sampler);
        m_applied.sampler = sampler;
    }
}

// The world-view-projection matrix of a program we cannot run: the fifth
// matrix of bx_Matrices, or worldviewprojmat, from the bound constant buffer.
bool FindMatrix(const PipelineState& s, float out[16], bool* transpose)
{
    if (!s.vs) return false;
    const ShaderReflection& r = s.vs->reflection;
    for (const ShaderConstantBuffer& cb : r.constantBuffers) {
        for (const ShaderVariable& v : cb.variables) {
            uint32_t offset;
            const std::string& n = v.name;
            bool matrices = n.size() >= 11 && n.compare(n.size() - 11, 11, "bx_Matrices") == 0;
            if (matrices && v.size >= 5 * 64)
                offset = v.offset + 4 * 64;
            else if (n == "worldviewprojmat" && v.size >= 64)
                offset = v.offset;
            else
                continue;
            if (cb.bindPoint >= kMaxConstantBuffers) return false;
            const ConstantBytes b = ConstantsOf(s, false, cb.bindPoint);
            if (!b.data || offset + 64 > b.size) return false;
            std::memcpy(out, b.data + offset, 64);
            *transpose = v.varClass == VariableClass::MatrixRows;
            return true;
        }
    }
    return false;
}

bool GLBackend::PrepareDraw(const PipelineState& s)
{
    Use();
    FramebufferKey key;
    bool any = false;
    for (uint32_t i = 0; i < kMaxRenderTargets; ++i) {
        if (!s.targets[i] || !s.targets[i]->texture->gpu) continue;
        key.colour[i] = AttachmentOf(*s.targets[i]->texture, s.targets[i]->desc.MipSlice);
        any = true;
    }
    if (s.depthStencil && s.depthStencil->texture->gpu) {
        key.depth = AttachmentOf(*s.depthStencil->texture, s.depthStencil->desc.MipSlice);
        any = true;
    }
    if (!any || s.viewportCount == 0) return false;
    GLuint fbo = FramebufferFor(key);
    if (!fbo) return false;
    if (m_applied.framebuffer != fbo) {
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
        m_applied.framebuffer = fbo;
    }
    GlslProgram* glsl = nullptr;
    Program* program = nullptr;
    if (s.vs && s.ps && !s.vs->glsl.empty() && !s.ps->glsl.empty()) {
        glsl = GlslProgramFor(s);
        if (!glsl) return false;
        if (m_applied.program != glsl->id) {
            gl.UseProgram(glsl->id);
            m_applied.program = glsl->id;
        }
    } else {
        program = ProgramFor(s);
        if (!program) return false;
        if (m_applied.program != program->id) {
            gl.UseProgram(program->id);
            m_applied.program = program->id;
        }
    }

    const Viewport& vp = s.viewports[0];
    if (!SameViewport(m_applied.viewport, vp)) {
        gl.Viewport(static_cast<GLint>(vp.TopLeftX), static_cast<GLint>(vp.TopLeftY), static_cast<GLsizei>(vp.Width),
                    static_cast<GLsizei>(vp.Height));
        gl.DepthRange(vp.MinDepth, vp.MaxDepth);
        m_applied.viewport = vp;
    }
    Rect sc = s.scissorCount ? s.scissors[0] : Rect{};
    if (std::memcmp(&m_applied.scissor, &sc, sizeof sc) != 0) {
        gl.Scissor(sc.left, sc.top, std::max(0, sc.right - sc.left), std::max(0, sc.bottom - sc.top));
        m_applied.scissor = sc;
    }
    ApplyBlend(s);
    ApplyDepthStencil(s);
    ApplyRasterizer(s);
    ApplyAttributes(s);

    if (glsl) {
        ApplyGlsl(s, *glsl);
    } else if (program->builtin) {
        BindUniformBuffer(0, s.vsConstants[0], 192);
        BindUniformBuffer(1, s.vsConstants[1], 16);
        if (s.vs->reflection.builtin == BuiltinProgram::LitVS) BindUniformBuffer(2, s.vsConstants[2], 528);
        BindUniformBuffer(kPixelBindingBase, s.psConstants[0], 32);
        if (s.ps->reflection.builtin >= BuiltinProgram::SdfPS) BindUniformBuffer(kPixelBindingBase + 1, s.psConstants[1], 112);
        if (s.ps->reflection.builtin != BuiltinProgram::ColourPS) ApplyTexture(s, 0, 0);
    } else {
        float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        bool transpose = false;
        FindMatrix(s, m, &transpose);
        gl.UniformMatrix4fv(program->wvp, 1, transpose ? GL_TRUE : GL_FALSE, m);
        bool textured = s.ps && s.ps->reflection.SamplesTexture();
        gl.Uniform1i(program->textured, textured ? 1 : 0);
        if (textured) {
            const ShaderReflection& r = s.ps->reflection;
            const ShaderBinding* t = r.FindBinding("bx_BaseTexture", InputType::Texture);
            for (const ShaderBinding& b : r.bindings)
                if (!t && b.type == InputType::Texture) t = &b;
            const ShaderBinding* smp = r.FindBinding("sampler__bx_BaseTexture", InputType::Sampler);
            if (!smp) smp = r.FindBinding("bx_BaseTexture", InputType::Sampler);
            for (const ShaderBinding& b : r.bindings)
                if (!smp && b.type == InputType::Sampler && t && b.bindPoint == t->bindPoint) smp = &b;
            for (const ShaderBinding& b : r.bindings)
                if (!smp && b.type == InputType::Sampler) smp = &b;
            uint32_t slot = t ? t->bindPoint : 0;
            ApplyTexture(s, slot, smp ? smp->bindPoint : slot);
        }
    }
    return true;
}

void GLBackend::Draw(const PipelineState& s, uint32_t count, uint32_t start)
{
    if (!PrepareDraw(s)) return;
    // Mesa's software vertex path costs more than linearly in a draw's
    // length (a frame of 50,000 sprites, 300,000 vertices in 16 draws, spent
    // about half as long in the driver when sent in pieces of 1,536), so a
    // long triangle list goes to it in pieces of whole triangles; the caller
    // still makes one draw.
    if (s.topology == PrimitiveTopology::TRIANGLELIST && count > kTriangleListPiece) {
        for (uint32_t done = 0; done < count; done += kTriangleListPiece)
            gl.DrawArrays(GL_TRIANGLES, static_cast<GLint>(start + done),
                          static_cast<GLsizei>(std::min(kTriangleListPiece, count - done)));
        return;
    }
    gl.DrawArrays(TopologyToGL(s.topology), static_cast<GLint>(start), static_cast<GLsizei>(count));
}

void GLBackend::DrawIndexed(const PipelineState& s, uint32_t count, uint32_t startIndex, int32_t baseVertex)
{
    BufferImpl* ib = s.indexBuffer;
    if (!ib || !ib->gpu || !PrepareDraw(s)) return;
    if (m_applied.elementBuffer != ib->native.a) {
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib->native.a);
        m_applied.elementBuffer = ib->native.a;
    }
    const bool wide = s.indexFormat == Format::R32_UINT;
    const GLenum type = wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    const uintptr_t indexBytes = wide ? 4 : 2;
    const GLenum mode = TopologyToGL(s.topology);
    auto draw = [&](uint32_t first, uint32_t n) {
        const auto* at = reinterpret_cast<const void*>(s.indexOffset + uintptr_t(first) * indexBytes);
        if (baseVertex == 0)
            gl.DrawElements(mode, static_cast<GLsizei>(n), type, at);
        else
            gl.DrawElementsBaseVertex(mode, static_cast<GLsizei>(n), type, at, baseVertex);
    };
    // In pieces as Draw sends long triangle lists.
    if (s.topology == PrimitiveTopology::TRIANGLELIST && count > kTriangleListPiece) {
        for (uint32_t done = 0; done < count; done += kTriangleListPiece)
            draw(startIndex + done, std::min(kTriangleListPiece, count - done));
        return;
    }
    draw(startIndex, count);
}

void GLBackend::Flush()
{
    Use();
    gl.Flush();
}

// ---------------------------------------------------------------- windows

HRESULT GLBackend::AttachWindow(void* window)
{
    if (!window) return S_OK;
    auto* w = static_cast<SDL_Window*>(window);
    if (!(SDL_GetWindowFlags(w) & SDL_WINDOW_OPENGL)) return E_INVALIDARG;
    if (SDL_GL_MakeCurrent(w, m_context) != 0) {
        Use();
        return E_INVALIDARG;
    }
    m_current = w;
    m_swapInterval = -1;
    return S_OK;
}

void GLBackend::DetachWindow(void* window)
{
    if (window && m_current == window) MakeCurrent(m_hidden);
}

void GLBackend::WindowSize(void* window, uint32_t* width, uint32_t* height)
{
    int w = 0, h = 0;
    if (window) SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window), &w, &h);
    *width = static_cast<uint32_t>(std::max(0, w));
    *height = static_cast<uint32_t>(std::max(0, h));
}

HRESULT GLBackend::Present(void* window, TextureImpl& backBuffer, uint32_t syncInterval)
{
    Use();
    if (!window) {
        gl.Flush();
        return S_OK;
    }
    auto* w = static_cast<SDL_Window*>(window);
    if (Occluded(window)) return DXGI_STATUS_OCCLUDED;
    if (m_current != w) MakeCurrent(w);
    int interval = syncInterval ? 1 : 0;
    if (interval != m_swapInterval) {
        SDL_GL_SetSwapInterval(interval);
        m_swapInterval = interval;
    }
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(w, &dw, &dh);
    AttachForRead(GL_READ_FRAMEBUFFER, m_readFbo, backBuffer, 0);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    m_applied.framebuffer = 0;
    gl.Disable(GL_SCISSOR_TEST);
    m_applied.rasterizer = kUnknown;
    GLint sw = static_cast<GLint>(backBuffer.desc.Width), sh = static_cast<GLint>(backBuffer.desc.Height);
    // Row 0 of the back buffer is the top of the window.
    gl.BlitFramebuffer(0, 0, sw, sh, 0, dh, dw, 0, GL_COLOR_BUFFER_BIT,
                       sw == dw && sh == dh ? GL_NEAREST : GL_LINEAR);
    DetachScratch(GL_READ_FRAMEBUFFER, m_readFbo);
    SDL_GL_SwapWindow(w);
    return S_OK;
}

bool GLBackend::Occluded(void* window) const
{
    return window && (SDL_GetWindowFlags(static_cast<SDL_Window*>(window)) & SDL_WINDOW_MINIMIZED);
}

HRESULT GLBackend::SetFullscreen(void* window, bool fullscreen)
{
    if (!window) return fullscreen ? DXGI_ERROR_NOT_CURRENTLY_AVAILABLE : S_OK;
    if (SDL_SetWindowFullscreen(static_cast<SDL_Window*>(window), fullscreen ? SDL_WINDOW_FULLSCREEN : 0) != 0)
        return DXGI_ERROR_NOT_CURRENTLY_AVAILABLE;
    return S_OK;
}

}  // namespace

std::unique_ptr<Backend> MakeGLBackend() { return std::make_unique<GLBackend>(); }

}  // namespace detail
}  // namespace d3d11
