#include <algorithm>
#include <cmath>

#include "Files/Debug/DebugConsole.h"
#include "Files/Sequence/AnimCurve.h"
#include "Files/Sequence/SequenceTracks.h"

CSequenceParameterTrack::Channel& CSequenceParameterTrack::ResetChannel(int32_t channel)
{
    if (size_t(channel) >= channels.size()) channels.resize(size_t(channel) + 1);
    Channel& c = channels[size_t(channel)];
    c.samples.clear();
    c.count = 0;
    return c;
}

ParameterSample& CSequenceParameterTrack::AddChannelSample(int32_t channel)
{
    if (size_t(channel) >= channels.size()) channels.resize(size_t(channel) + 1);
    Channel& c = channels[size_t(channel)];
    if (c.count < 0) c.count = 0;
    c.samples.push_back({0.0f, 0.0f});
    c.count = int32_t(c.samples.size());
    return c.samples.back();
}

void CSequenceParameterTrack::AppendCurveSamples(CAnimCurve* curve, int32_t curveChannel, int32_t trackChannel,
                                                 float start, float timeScale, float valueScale)
{
    if (curve == nullptr || curveChannel < 0 || size_t(curveChannel) >= curve->channels.size()) return;
    CAnimCurveChannel* source = curve->channels[size_t(curveChannel)];
    if (source == nullptr) return;
    source->UpdateSamples();
    for (const AnimCurveSample& s : source->samples) AddChannelSample(trackChannel) = {start + s.x * timeScale, s.y * valueScale};
}

void CSequenceParameterTrack::BuildChannelFrom(IKeyframeStore* store, int32_t c, float length, bool colour)
{
    ResetChannel(c);
    if (store == nullptr) return;
    const float end = length + 1.0f;
    const int32_t count = store->GetKeyframeCount();
    for (int32_t i = 0; i < count; ++i) {
        const KeyframeBase* k = store->At(i);
        const KeyframeBase* n = i + 1 < count ? store->At(i + 1) : nullptr;
        auto* key = static_cast<CCurveTrackKey*>(k->GetKey(c));
        if (key == nullptr) {
            key = static_cast<CCurveTrackKey*>(k->FirstKey());
            if (key != nullptr && !colour && !key->HasCurve()) key = nullptr;
        }
        if (key == nullptr) continue;
        if (!key->HasCurve()) {
            float value;
            if (colour) {
                const uint32_t rgba = static_cast<CColorTrackKey*>(static_cast<CTrackKeyBase*>(key))->colour;
                const int32_t shift = c == 0 ? 24 : c == 1 ? 0 : c == 2 ? 8 : c == 3 ? 16 : -1;
                value = shift < 0 ? 0.0f : float((rgba >> shift) & 0xFFu) / 255.0f;
            } else {
                // Real and audio-effect keys are separate classes with a value each.
                CTrackKeyBase* base = key;
                auto* effect = dynamic_cast<CAudioEffectTrackKey*>(base);
                value = effect != nullptr ? effect->value : static_cast<CRealTrackKey*>(base)->value;
            }
            // Colour holds end a frame earlier, so the change runs over the last frame.
            const float early = colour ? 1.0f : 0.0f;
            AddChannelSample(c) = {k->frame, value};
            if (!k->stretch) {
                if (k->length > 1.0f) AddChannelSample(c) = {k->frame + k->length - early, value};
            } else if (n == nullptr) {
                if (end - k->frame > 1.0f) AddChannelSample(c) = {end, value};
            } else if (n->frame > k->frame + 1.0f) {
                AddChannelSample(c) = {n->frame - early, value};
            }
            continue;
        }
        float span = std::trunc(k->length);
        if (k->stretch && n == nullptr) {
            if (end <= 0.0f) continue;
            span = std::trunc(end - k->frame);
        } else if (k->stretch && n->frame > k->frame) {
            span = std::trunc(n->frame - k->frame);
        }
        CAnimCurve* curve = key->GetCurve();
        if (curve == nullptr) {
            DebugConsole().Output("Could not find anim curve.\n");
            continue;
        }
        if (curve->channels.empty()) continue;
        const int32_t source = size_t(c) < curve->channels.size() ? c : int32_t(curve->channels.size()) - 1;
        AppendCurveSamples(curve, source, c, k->frame, span, colour ? 1.0f / 255.0f : 1.0f);
    }
}

bool CSequenceParameterTrack::GetChannelValue(int32_t c, float t, float length, float* out)
{
    if (out == nullptr || c < 0) return false;
    const std::vector<ParameterSample>& s = ChannelSamples(c, length);
    const int32_t n = int32_t(s.size());
    if (n == 0) return false;
    float value;
    if (t < s[0].time) {
        value = s[0].value;
    } else if (t > s[size_t(n - 1)].time) {
        value = s[size_t(n - 1)].value;
    } else {
        const int32_t mid = SampleAtOrBefore(s, t);
        value = s[size_t(mid)].value;
        if (interpolation != 0 && mid != n - 1) {
            const ParameterSample &a = s[size_t(mid)], &b = s[size_t(mid + 1)];
            const float g = b.time - a.time > 0.0f ? (t - a.time) / (b.time - a.time) : 0.0f;
            value = (1.0f - g) * a.value + g * b.value;
        }
    }
    *out = value;
    return true;
}

int32_t CSequenceParameterTrack::SampleAtOrBefore(const std::vector<ParameterSample>& s, float t)
{
    const int32_t n = int32_t(s.size());
    int32_t lo = 0, hi = n, mid = n / 2;
    while (mid != lo) {
        if (s[size_t(mid)].time <= t) lo = mid;
        else hi = mid;
        mid = (lo + hi) / 2;
    }
    return mid;
}

const std::vector<ParameterSample>& CSequenceParameterTrack::ChannelSamples(int32_t c, float length)
{
    bool rebuild = size_t(c) >= channels.size() || channels[size_t(c)].count <= 0;
    if (!rebuild && checkedStamp < SequenceChangeCounter_Current()) {
        rebuild = HasKeysChangedSince(changeStamp);
        checkedStamp = SequenceChangeCounter_Current();
    }
    if (rebuild) {
        const int32_t top = std::max(int32_t(channels.size()) - 1, c);
        for (int32_t i = 0; i <= top; ++i) {
            if (size_t(i) < channels.size() && channels[size_t(i)].count == -1 && i != c) continue;
            BuildChannel(i, length);
        }
        changeStamp = std::max(changeStamp, GetKeysChangeStamp());
    }
    return channels[size_t(c)].samples;
}

bool CSequenceParameterTrack::IntegrateChannel(int32_t c, float a, float b, float length, float* out)
{
    (void)length;
    IKeyframeStore* store = GetLinkedKeyframeStore();
    if (out == nullptr || IsDisabled() || store == nullptr || store->GetKeyframeCount() == 0) return false;
    if (c < 0 || size_t(c) >= channels.size() || channels[size_t(c)].samples.empty()) return false;
    const std::vector<ParameterSample>& s = channels[size_t(c)].samples;
    if (b - a <= 0.0f) {
        *out = 0.0f;
        return true;
    }
    if (s.size() == 1) {
        *out = std::max(0.0f, (b - a) * s[0].value);
        return true;
    }
    double total = 0.0;
    // Before the first and after the last sample the value holds.
    auto constant = [&](float from, float to, float v) {
        const float lo = std::max(from, a), hi = std::min(to, b);
        if (hi > lo) total += double(hi - lo) * v;
    };
    constant(-3.4028235e38f, s.front().time, s.front().value);
    constant(s.back().time, 3.4028235e38f, s.back().value);
    for (size_t i = 0; i + 1 < s.size(); ++i) {
        const ParameterSample &p = s[i], &q = s[i + 1];
        if (interpolation != 1 || q.time <= p.time) {
            constant(p.time, q.time, p.value);
            continue;
        }
        const float lo = std::max(p.time, a), hi = std::min(q.time, b);
        if (hi <= lo) continue;
        const float slope = (q.value - p.value) / (q.time - p.time);
        const float v0 = p.value + (lo - p.time) * slope, v1 = p.value + (hi - p.time) * slope;
        total += double(hi - lo) * 0.5 * (double(v0) + v1);
    }
    *out = std::max(0.0f, float(total));
    return true;
}
