// The recording backing: every resource lives in memory (the front end does
// all the work there); nothing is drawn or shown.
#include <algorithm>

#include "compat/d3d11/internal.h"

namespace d3d11::detail {

namespace {

class RecordingBackend final : public Backend {
public:
    explicit RecordingBackend(const BackingConfig& config) : m_config(config) {}

    HRESULT Init() override { return S_OK; }
    bool Recording() const override { return true; }
    FeatureLevel MaxFeatureLevel() const override { return m_config.maxFeatureLevel; }

    void DescribeAdapter(AdapterDesc* desc) const override
    {
        *desc = AdapterDesc{};
        const char* name = "Recording adapter";
        for (int i = 0; name[i]; ++i) desc->Description[i] = static_cast<char16_t>(name[i]);
        desc->DedicatedVideoMemory = 256ull << 20;
        desc->SharedSystemMemory = 1024ull << 20;
    }

    Rect OutputRect() const override { return Rect{0, 0, m_config.outputWidth, m_config.outputHeight}; }
    double RefreshRate() const override { return 60.0; }

    uint32_t FormatSupport(Format format) const override
    {
        const FormatInfo* info = GetFormatInfo(format);
        if (!info) return 0;
        uint32_t bits = FORMAT_SUPPORT_CPU_LOCKABLE;
        if (info->vertex) bits |= FORMAT_SUPPORT_IA_VERTEX_BUFFER | FORMAT_SUPPORT_BUFFER;
        if (info->texture) bits |= FORMAT_SUPPORT_TEXTURE2D | FORMAT_SUPPORT_MIP;
        if (info->texture && !info->depth) bits |= FORMAT_SUPPORT_SHADER_SAMPLE;
        if (info->texture && !info->block && !info->depth)
            bits |= FORMAT_SUPPORT_RENDER_TARGET | FORMAT_SUPPORT_BLENDABLE | FORMAT_SUPPORT_MULTISAMPLE_RENDERTARGET |
                    FORMAT_SUPPORT_MULTISAMPLE_RESOLVE;
        if (info->depth) bits |= FORMAT_SUPPORT_DEPTH_STENCIL;
        if (format == Format::R24_UNORM_X8_TYPELESS) bits |= FORMAT_SUPPORT_SHADER_SAMPLE;
        return bits;
    }

    uint32_t MultisampleLevels(Format format, uint32_t count) const override
    {
        if (count == 1) return 1;
        if (count >= 32 || !(m_config.multisampleCounts & (1u << count))) return 0;
        const FormatInfo* info = GetFormatInfo(format);
        return info && !info->block ? 1 : 0;
    }

private:
    BackingConfig m_config;
};

}  // namespace

std::unique_ptr<Backend> MakeRecordingBackend(const BackingConfig& config)
{
    return std::make_unique<RecordingBackend>(config);
}

}  // namespace d3d11::detail
