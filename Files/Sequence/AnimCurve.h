#pragma once
// Animation curves: named channels of control points that map a position
// from 0 to 1 to a value. A channel never interpolates its points directly:
// it samples them into a polyline (linear, Catmull-Rom or Bezier), cached
// until the channel or one of its points changes, and evaluation interpolates
// along that polyline.
//
// The curve table holds the curves of the "ACRV" chunk (curve i in slot i),
// the curves embedded in sequence tracks, and those scripts create.
#include <cstdint>
#include <vector>

#include "Files/Sequence/SequenceBase.h"

class ChunkReader;

enum AnimCurveChannelType : int32_t { AnimCurveChannel_Linear = 0, AnimCurveChannel_CatmullRom = 1, AnimCurveChannel_Bezier = 2 };

struct AnimCurveSample {
    float x;
    float y;
};

class CCurvePoint : public CSequenceBaseClass {
public:
    CCurvePoint();
    float posx = 0.0f, value = 0.0f;
    float inHandleX = 0.0f, inHandleY = 0.0f;
    float outHandleX = 0.0f, outHandleY = 0.0f;
};

class CAnimCurveChannel : public CSequenceBaseClass {
public:
    CAnimCurveChannel();
    // Without the collector, a channel deletes its points with itself.
    ~CAnimCurveChannel() override;
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    void RefreshChangeStamp() override;

    // The cache is empty, or a point changed since the channel's stamp.
    bool NeedsRebuild();
    void BuildSamples();
    // BuildSamples when NeedsRebuild says so.
    void UpdateSamples();
    AnimCurveSample& AddSample();
    // The value at x (clamped to 0 .. 1). With fewer than two samples: 0 for
    // none, the single sample's value for one.
    float Evaluate(float x);
    // Appends a point (with the write barrier).
    void AddPoint(CCurvePoint* point);

    char* name = nullptr;
    int32_t type = AnimCurveChannel_Linear;
    int32_t iterations = 16;
    std::vector<CCurvePoint*> points;
    std::vector<AnimCurveSample> samples;
};

class CAnimCurve : public CSequenceBaseClass {
public:
    CAnimCurve();
    // Leaves the curve table; without the collector, deletes its channels.
    ~CAnimCurve() override;
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    void Free(bool keepMap) override;
    void PreFree() override;
    void RefreshChangeStamp() override;
    void AddChannel(CAnimCurveChannel* channel);

    int32_t index = -1;
    char* name = nullptr;
    std::vector<CAnimCurveChannel*> channels;
    bool fromDataFile = false;
};

// The single curve table: slot i holds the curve whose index is i, or null.
namespace AnimCurveManager {
// A new empty curve in the lowest free slot (kept alive by the root container
// while the collector tracks objects).
CAnimCurve* CreateCurve();
CAnimCurve* GetCurve(int32_t index);
// Out of the table and released; null or a curve not in the table: nothing.
void DestroyCurve(CAnimCurve* curve);
// Empties the slot that holds the curve (nothing more); false when none does.
bool Forget(CAnimCurve* curve);
int32_t Count();
int32_t Capacity();
// Whether the curve sits in a slot of the table.
bool Contains(const CAnimCurve* curve);
// Releases every curve and empties the table.
void FreeAll();
}  // namespace AnimCurveManager

// "ACRV": every entry, curve i into slot i. False (the load error names the
// chunk) when a count, offset or record lies outside the chunk or the file.
bool AnimCurve_LoadChunk(ChunkReader& chunk);

// Attaches the script view ("AnimationCurve", "AnimationCurveChannel",
// "CurvePoint"); each class's prototype is built on first use.
void AnimCurve_InitView(CAnimCurve* curve);
void AnimCurve_InitView(CAnimCurveChannel* channel);
void AnimCurve_InitView(CCurvePoint* point);
// Forgets the prototypes (a teardown that frees every object).
void AnimCurve_DropPrototypeHolders();

// The asset-name services over the curve table.
bool AnimCurve_IndexExists(int32_t index);
int32_t AnimCurve_FindByName(const char* name);
const char* AnimCurve_GetName(int32_t index);
void AnimCurve_ListIds(std::vector<int32_t>& out);
