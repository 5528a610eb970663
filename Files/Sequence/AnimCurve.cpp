#include "Files/Sequence/AnimCurve.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Code/Collector.h"
#include "Files/Code/ObjectContainer.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Sequence/SequenceReader.h"

namespace {

std::vector<CAnimCurve*> g_curves;  // size = the table's capacity
int32_t g_curveCount = 0;

// The Catmull-Rom sampler's scratch pairs; grows, never shrinks.
std::vector<AnimCurveSample> g_scratch;

void ReleaseCurve(CAnimCurve* curve) { GC_ReleaseOrDelete(curve); }

// Centripetal Catmull-Rom (exponent 0.5) through the Barry-Goldman pyramid.
void SampleCatmullRom(CAnimCurveChannel& c)
{
    const size_t n = c.points.size();
    if (n < 2) {
        DebugConsole().Output("Cannot evaluate catmull-rom animation curve, a minimum of 2 points is required\n");
        return;
    }
    float lo = c.points[0]->value, hi = lo;
    for (const CCurvePoint* p : c.points) {
        lo = std::min(lo, p->value);
        hi = std::max(hi, p->value);
    }
    const float range = hi - lo > 1.0f ? hi - lo : 1.0f;
    const float inverse = 1.0f / range;
    g_scratch.resize(std::max(g_scratch.size(), n + 2));
    for (size_t k = 0; k < n; ++k) g_scratch[k + 1] = {c.points[k]->posx, (c.points[k]->value - lo) * inverse};
    g_scratch[0] = g_scratch[1];
    g_scratch[n + 1] = g_scratch[n];

    auto step = [](const AnimCurveSample& a, const AnimCurveSample& b) {
        const float dx = b.x - a.x, dy = b.y - a.y;
        float d2 = dx * dx + dy * dy;
        if (d2 == 0.0f) d2 = 0.0001f;
        return std::pow(std::sqrt(double(d2)), 0.5);
    };
    auto blend = [](double ta, double tb, double t, const AnimCurveSample& a, const AnimCurveSample& b) {
        const double wa = (tb - t) / (tb - ta), wb = (t - ta) / (tb - ta);
        return AnimCurveSample{float(wa * a.x + wb * b.x), float(wa * a.y + wb * b.y)};
    };
    for (size_t s = 0; s + 1 < n; ++s) {
        const AnimCurveSample &p0 = g_scratch[s], &p1 = g_scratch[s + 1], &p2 = g_scratch[s + 2], &p3 = g_scratch[s + 3];
        const double t0 = 0.0, t1 = step(p0, p1), t2 = t1 + step(p1, p2), t3 = t2 + step(p2, p3);
        float previousX = p1.x;
        for (int32_t j = 0; j < c.iterations; ++j) {
            const double t = t1 + j * (t2 - t1) / c.iterations;
            const AnimCurveSample a1 = blend(t0, t1, t, p0, p1), a2 = blend(t1, t2, t, p1, p2), a3 = blend(t2, t3, t, p2, p3);
            const AnimCurveSample b1 = blend(t0, t2, t, a1, a2), b2 = blend(t1, t3, t, a2, a3);
            const AnimCurveSample r = blend(t1, t2, t, b1, b2);
            float x = std::max(r.x, previousX);
            x = std::min(x, p2.x);
            previousX = x;
            c.AddSample() = {x, r.y * range + lo};
        }
    }
    c.AddSample() = {c.points[n - 1]->posx, c.points[n - 1]->value};
}

void SampleBezier(CAnimCurveChannel& c)
{
    const size_t n = c.points.size();
    if (n < 2) {
        DebugConsole().Output("Cannot evaluate bezier animation curve, a minimum of 2 points is required\n");
        return;
    }
    const int32_t m = 2 * c.iterations;
    const float stepSize = 1.0f / float(m);
    for (size_t s = 0; s + 1 < n; ++s) {
        const CCurvePoint& p = *c.points[s];
        const CCurvePoint& q = *c.points[s + 1];
        const float c1x = p.posx + p.outHandleX, c1y = p.value + p.outHandleY;
        const float c2x = q.posx + q.inHandleX, c2y = q.value + q.inHandleY;
        for (int32_t j = 0; j < m; ++j) {
            const float t = float(j) * stepSize, u = 1.0f - t;
            const float w0 = u * u * u, w1 = 3.0f * u * u * t, w2 = 3.0f * u * t * t, w3 = t * t * t;
            c.AddSample() = {w0 * p.posx + w1 * c1x + w2 * c2x + w3 * q.posx,
                             w0 * p.value + w1 * c1y + w2 * c2y + w3 * q.value};
        }
    }
    c.AddSample() = {c.points[n - 1]->posx, c.points[n - 1]->value};
}

}  // namespace

// ---- Points and channels.

CCurvePoint::CCurvePoint()
{
    m_kind = OBJECT_KIND_CURVE_POINT;
    AnimCurve_InitView(this);
}

CAnimCurveChannel::CAnimCurveChannel()
{
    m_kind = OBJECT_KIND_ANIMCURVE_CHANNEL;
    samples.reserve(1);
    AnimCurve_InitView(this);
}

CAnimCurveChannel::~CAnimCurveChannel()
{
    Sequence_FreeText(name);
    if (!GC_IsEnabled())
        for (CCurvePoint* p : points) delete p;
}

bool CAnimCurveChannel::Mark(uint32_t* bitmap, int32_t bitCount)
{
    if (!VQObjectBase::Mark(bitmap, bitCount)) return false;
    for (CCurvePoint* p : points)
        if (p != nullptr) GC_QueueMark(p, false, this);
    return true;
}

void CAnimCurveChannel::AddPoint(CCurvePoint* point)
{
    points.push_back(point);
    GC_WriteBarrier(this, point);
}

void CAnimCurveChannel::RefreshChangeStamp()
{
    const int32_t own = changeStamp;
    for (CCurvePoint* p : points) {
        if (p == nullptr || !p->HasChangedSince(own)) continue;
        BuildSamples();
        return;
    }
}

bool CAnimCurveChannel::NeedsRebuild()
{
    if (samples.empty()) return true;
    if (checkedStamp >= SequenceChangeCounter_Current()) return false;
    bool changed = false;
    for (CCurvePoint* p : points)
        if (p != nullptr && p->HasChangedSince(changeStamp)) {
            changed = true;
            break;
        }
    checkedStamp = SequenceChangeCounter_Current();
    return changed;
}

AnimCurveSample& CAnimCurveChannel::AddSample()
{
    if (samples.size() == samples.capacity()) samples.reserve(std::max<size_t>(1, samples.capacity() * 2));
    samples.push_back({0.0f, 0.0f});
    return samples.back();
}

void CAnimCurveChannel::BuildSamples()
{
    samples.clear();
    // Points are null only while a channel is being filled.
    const bool complete = std::none_of(points.begin(), points.end(), [](CCurvePoint* p) { return p == nullptr; });
    if (complete) {
        if (type == AnimCurveChannel_CatmullRom) SampleCatmullRom(*this);
        else if (type == AnimCurveChannel_Bezier) SampleBezier(*this);
        else
            for (const CCurvePoint* p : points) AddSample() = {p->posx, p->value};
    }
    for (const CCurvePoint* p : points)
        if (p != nullptr) changeStamp = std::max(changeStamp, p->changeStamp);
}

void CAnimCurveChannel::UpdateSamples()
{
    // The rebuilt cache takes the stamps of the points it was built from (not
    // the counter's current value, which the next change of a point would
    // receive too, and so go unseen).
    if (NeedsRebuild()) BuildSamples();
}

float CAnimCurveChannel::Evaluate(float x)
{
    UpdateSamples();
    // Too few samples for a segment: nothing, or the one value everywhere.
    if (samples.empty()) return 0.0f;
    if (samples.size() == 1) return samples[0].y;
    x = std::clamp(x, 0.0f, 1.0f);
    int32_t hi = int32_t(samples.size()) - 1, lo = 0, mid = hi >> 1;
    while (mid != lo) {
        if (samples[mid].x <= x) lo = mid;
        else hi = mid;
        mid = (lo + hi) / 2;
    }
    const AnimCurveSample& a = samples[mid];
    const AnimCurveSample& b = samples[mid + 1];
    if (a.x == b.x) return a.y;
    return a.y + (x - a.x) / (b.x - a.x) * (b.y - a.y);
}

// ---- Curves.

CAnimCurve::CAnimCurve()
{
    m_kind = OBJECT_KIND_ANIMCURVE;
    AnimCurve_InitView(this);
}

CAnimCurve::~CAnimCurve()
{
    AnimCurveManager::Forget(this);
    Sequence_FreeText(name);
    if (!GC_IsEnabled())
        for (CAnimCurveChannel* c : channels) delete c;
}

bool CAnimCurve::Mark(uint32_t* bitmap, int32_t bitCount)
{
    if (!VQObjectBase::Mark(bitmap, bitCount)) return false;
    for (CAnimCurveChannel* c : channels)
        if (c != nullptr) GC_QueueMark(c, false, this);
    return true;
}

void CAnimCurve::PreFree()
{
    AnimCurveManager::Forget(this);
    VQObjectBase::PreFree();
}

void CAnimCurve::Free(bool keepMap)
{
    AnimCurveManager::Forget(this);
    CSequenceBaseClass::Free(keepMap);
}

void CAnimCurve::RefreshChangeStamp()
{
    const int32_t own = changeStamp;
    for (CAnimCurveChannel* c : channels)
        if (c != nullptr && c->HasChangedSince(own)) changeStamp = std::max(changeStamp, c->changeStamp);
}

void CAnimCurve::AddChannel(CAnimCurveChannel* channel)
{
    channels.push_back(channel);
    GC_WriteBarrier(this, channel);
}

// ---- The table.

namespace AnimCurveManager {

CAnimCurve* CreateCurve()
{
    auto* curve = new CAnimCurve();
    if (g_curveCount == int32_t(g_curves.size())) g_curves.resize(g_curves.empty() ? 1 : g_curves.size() * 2, nullptr);
    auto slot = std::find(g_curves.begin(), g_curves.end(), nullptr);
    if (slot == g_curves.end()) {
        delete curve;
        return nullptr;
    }
    *slot = curve;
    curve->index = int32_t(slot - g_curves.begin());
    ++g_curveCount;
    GC_RootIfCollecting(curve);
    return curve;
}

CAnimCurve* GetCurve(int32_t index)
{
    return index >= 0 && index < int32_t(g_curves.size()) ? g_curves[size_t(index)] : nullptr;
}

bool Forget(CAnimCurve* curve)
{
    if (curve == nullptr) return false;
    auto slot = std::find(g_curves.begin(), g_curves.end(), curve);
    if (slot == g_curves.end()) return false;
    *slot = nullptr;
    --g_curveCount;
    return true;
}

void DestroyCurve(CAnimCurve* curve)
{
    if (Forget(curve)) ReleaseCurve(curve);
}

int32_t Count() { return g_curveCount; }
int32_t Capacity() { return int32_t(g_curves.size()); }

bool Contains(const CAnimCurve* curve)
{
    return curve != nullptr && std::find(g_curves.begin(), g_curves.end(), curve) != g_curves.end();
}

void FreeAll()
{
    std::vector<CAnimCurve*> curves;
    curves.swap(g_curves);
    g_curveCount = 0;
    for (CAnimCurve* c : curves)
        if (c != nullptr) ReleaseCurve(c);
}

}  // namespace AnimCurveManager

// ---- Reading.

bool AnimCurve_ReadChannels(SequenceCursor& cursor, CAnimCurve* curve, int32_t count)
{
    curve->channels.reserve(size_t(count));
    curve->MarkChanged();
    for (int32_t i = 0; i < count; ++i) {
        auto* channel = new CAnimCurveChannel();
        curve->AddChannel(channel);
        int32_t points = 0;
        if (!cursor.Text(channel->name, "curve channel name lies outside the file") ||
            !cursor.I32(channel->type, "curve channel record runs past the chunk") ||
            !cursor.I32(channel->iterations, "curve channel record runs past the chunk") ||
            !cursor.Count(points, 24, "curve point count runs past the chunk"))
            return false;
        channel->points.reserve(size_t(points));
        channel->MarkChanged();
        for (int32_t k = 0; k < points; ++k) {
            auto* point = new CCurvePoint();
            channel->AddPoint(point);
            float* fields[] = {&point->posx, &point->value, &point->inHandleX,
                               &point->inHandleY, &point->outHandleX, &point->outHandleY};
            for (float* f : fields)
                if (!cursor.F32(*f, "curve point runs past the chunk")) return false;
            point->MarkChanged();
        }
    }
    return true;
}

CAnimCurve* AnimCurve_LoadEmbedded(SequenceCursor& cursor, bool enterInTable)
{
    CAnimCurve* curve = enterInTable ? AnimCurveManager::CreateCurve() : new CAnimCurve();
    uint32_t unused = 0;
    int32_t count = 0;
    if (curve != nullptr && cursor.U32(unused, "embedded curve runs past the chunk") &&
        cursor.Count(count, 16, "embedded curve channel count runs past the chunk") &&
        AnimCurve_ReadChannels(cursor, curve, count))
        return curve;
    if (curve != nullptr && !enterInTable && !GC_IsEnabled()) delete curve;
    return nullptr;
}

bool AnimCurve_LoadChunk(ChunkReader& chunk)
{
    SequenceCursor cursor(chunk);
    uint32_t version = 0;
    int32_t n = 0;
    if (!cursor.U32(version, "curve list runs past the chunk") || !cursor.Count(n, 4, "curve count runs past the chunk"))
        return false;
    const uint32_t list = cursor.Position();
    for (int32_t i = 0; i < n; ++i) {
        SequenceCursor entry(chunk);
        uint32_t offset = 0;
        if (!entry.Seek(list + uint32_t(i) * 4, "curve list runs past the chunk") ||
            !entry.U32(offset, "curve list runs past the chunk"))
            return false;
        CAnimCurve* curve = AnimCurveManager::CreateCurve();
        if (curve == nullptr) return chunk.Fail("no slot for curve %d", i);
        curve->fromDataFile = true;
        if (offset != 0) {
            uint32_t unused = 0;
            int32_t channels = 0;
            if (!entry.Seek(offset, "curve record lies outside the chunk") ||
                !entry.Text(curve->name, "curve name lies outside the file") ||
                !entry.U32(unused, "curve record runs past the chunk") ||
                !entry.Count(channels, 16, "curve channel count runs past the chunk") ||
                !AnimCurve_ReadChannels(entry, curve, channels))
                return false;
        }
        curve->index = i;
    }
    return true;
}

// ---- Asset names.

bool AnimCurve_IndexExists(int32_t index) { return AnimCurveManager::GetCurve(index) != nullptr; }

int32_t AnimCurve_FindByName(const char* name)
{
    if (name == nullptr) return -1;
    for (CAnimCurve* c : g_curves)
        if (c != nullptr && c->name != nullptr && std::strcmp(c->name, name) == 0) return c->index;
    return -1;
}

const char* AnimCurve_GetName(int32_t index)
{
    CAnimCurve* c = AnimCurveManager::GetCurve(index);
    return c != nullptr ? c->name : nullptr;
}

void AnimCurve_ListIds(std::vector<int32_t>& out)
{
    for (size_t i = 0; i < g_curves.size(); ++i)
        if (g_curves[i] != nullptr) out.push_back(int32_t(i));
}
