// Source spatialisation: distance attenuation, the sound cone, the Doppler
// factor and the panning gains of each output channel.
#include <cmath>

#include "VQAL/src/VQOpenAL/ALCdevice.h"
#include "VQAL/src/VQOpenAL/AudioContext.h"
#include "VQAL/src/VQOpenAL/Mixing.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void Cross(const float* a, const float* b, float* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

float Clamp(float value, float low, float high) { return value < low ? low : (value > high ? high : value); }

float Attenuation(const SourceObject* source, float dist)
{
    const float c = source->referenceDistance;
    const float d = source->maxDistance;
    const float r = source->rolloffFactor;
    const float g = d < (c > dist ? c : dist) ? d : (c > dist ? c : dist);
    auto inverse = [&](float x) {
        float denominator = c + r * (x - c);
        return (c > 0 && denominator > 0) ? c / denominator : 1.0f;
    };
    auto linear = [&](float x) {
        if (c == d) return 1.0f;
        return 1.0f - r * ((x < d ? x : d) - c) / (d - c);
    };
    auto exponent = [&](float x) {
        if (x > 0 && c > 0) return static_cast<float>(std::pow(static_cast<double>(x) / c, -static_cast<double>(r)));
        return 1.0f;
    };
    // ((d - G) / (d - c)) ^ (G / d): reaches 0 at the maximum distance.
    auto scale = [&] {
        return std::pow(static_cast<double>(d - g) / static_cast<double>(d - c),
                        static_cast<double>(g) / static_cast<double>(d));
    };
    switch (source->distanceModel) {
    case 0xD001: return inverse(dist);
    case 0xD002: return c > d ? 1.0f : inverse(g);
    case 0xD003: return linear(dist);
    case 0xD004: return c > d ? 1.0f : linear(g);
    case 0xD005: return exponent(dist);
    case 0xD006: return c > d ? 1.0f : exponent(g);
    case 0xD007: {
        float denominator = c + r * (g - c);
        if (c >= d || c <= 0 || denominator <= 0) return 1.0f;
        return static_cast<float>(scale() * (static_cast<double>(c) / denominator));
    }
    case 0xD008:
        if (c >= d || c <= 0) return 1.0f;
        return static_cast<float>(scale() * std::pow(static_cast<double>(g) / c, -static_cast<double>(r)));
    default: return 1.0f;
    }
}

// The cone gain at angle degrees off the source's direction. Equal inner and
// outer angles make a step: full gain up to the edge, the outer gain past it.
float ConeGain(const SourceObject* source, float angle)
{
    const float inner = source->coneInnerAngle;
    const float outer = source->coneOuterAngle;
    if (inner <= angle && angle <= outer) {
        if (outer == inner) return 1.0f;
        return 1.0f + (source->coneOuterGain - 1.0f) * (angle - inner) / (outer - inner);
    }
    if (angle > outer) return source->coneOuterGain;
    return 1.0f;
}

}  // namespace

void NormaliseVec3(float* vector)
{
    double length = std::sqrt(static_cast<double>(Dot(vector, vector)));
    if (length == 0.0) return;
    for (int i = 0; i < 3; ++i) vector[i] = static_cast<float>(vector[i] / length);
}

int32_t Cart2LutPos(float re, float im)
{
    float sum = std::fabs(re) + std::fabs(im);
    int32_t p = 0;
    if (sum > 0) p = static_cast<int32_t>(static_cast<double>(128.0f * std::fabs(im) / sum) + 0.5);
    if (re < 0) p = 256 - p;
    if (im < 0) p = 512 - p;
    return ((p % 512) + 512) % 512;
}

void CalcSourceParams(const SourceObject* source, const AudioContext* context, const ALCdevice_struct* device,
                      float gain, MixParameters* out, bool panned)
{
    if (!source || !context || !device || !out) return;
    const float dopplerFactor = source->dopplerFactor * context->dopplerFactor;

    // Listener space: x right, y up, -z forward.
    float position[3], direction[3], sourceVelocity[3], listenerVelocity[3] = {0, 0, 0};
    if (source->relative) {
        for (int i = 0; i < 3; ++i) {
            position[i] = source->position[i];
            direction[i] = source->direction[i];
            sourceVelocity[i] = source->velocity[i];
        }
    } else {
        float at[3] = {context->listenerAt[0], context->listenerAt[1], context->listenerAt[2]};
        float up[3] = {context->listenerUp[0], context->listenerUp[1], context->listenerUp[2]};
        NormaliseVec3(at);
        NormaliseVec3(up);
        float right[3];
        Cross(at, up, right);
        NormaliseVec3(right);
        auto toListener = [&](const float* v, float* result) {
            result[0] = Dot(right, v);
            result[1] = Dot(up, v);
            result[2] = -Dot(at, v);
        };
        float relative[3];
        for (int i = 0; i < 3; ++i) relative[i] = source->position[i] - context->listenerPosition[i];
        toListener(relative, position);
        toListener(source->direction, direction);
        toListener(source->velocity, sourceVelocity);
        toListener(context->listenerVelocity, listenerVelocity);
    }

    float toListener[3] = {-position[0], -position[1], -position[2]};
    NormaliseVec3(toListener);
    NormaliseVec3(direction);
    const float dist = static_cast<float>(std::sqrt(static_cast<double>(Dot(position, position))));

    float attenuation = Attenuation(source, dist) * gain;

    float cosine = Clamp(Dot(toListener, direction), -1.0f, 1.0f);
    float angle = static_cast<float>(std::acos(static_cast<double>(cosine)) * 180.0 / kPi);
    float cone = ConeGain(source, angle);

    float dry = attenuation * cone;
    if (dry < source->minGain) dry = source->minGain;
    dry *= context->listenerGain;

    for (float& g : out->gains) g = 0.0f;
    const int32_t channelCount = device->channelCount < 9 ? device->channelCount : 9;

    if (source->nonPositional) {
        out->pitchFactor = 1.0f;
        for (int32_t i = 0; i < channelCount; ++i) out->gains[i] = dry;
        return;
    }

    if (dopplerFactor == 0.0f) {
        out->pitchFactor = 1.0f;
    } else {
        const float speed = context->speedOfSound * context->dopplerVelocity;
        const float limit = speed / dopplerFactor;
        auto clampSpeed = [limit](float v) {
            if (v >= limit) return limit - 1.0f;
            if (v <= -limit) return 1.0f - limit;
            return v;
        };
        float sourceSpeed = clampSpeed(Dot(toListener, sourceVelocity));
        float listenerSpeed = clampSpeed(Dot(toListener, listenerVelocity));
        out->pitchFactor = (speed - dopplerFactor * listenerSpeed) / (speed - dopplerFactor * sourceSpeed);
    }

    const float c = source->referenceDistance;
    const float m = c > dist ? c : dist;
    float x = position[0];
    float z = position[2];
    if (m > 0) {
        x /= m;
        z /= m;
    }
    const int32_t pos = Cart2LutPos(-z, x);
    const float dirGain = static_cast<float>(std::sqrt(static_cast<double>(x * x + z * z)));
    const float ambient = channelCount > 0 ? static_cast<float>(1.0 / std::sqrt(static_cast<double>(channelCount))) : 0;
    for (int32_t i = 0; i < channelCount; ++i) {
        int32_t name = device->channels[i];
        if (name == kChannelLowFrequency || !panned || name < 0 || name >= kMaxChannels) {
            out->gains[i] = dry;
        } else {
            out->gains[i] = (dirGain * device->panningTable[pos][name] + ambient * (1.0f - dirGain)) * dry;
        }
    }
}
