// Sequence elements drawn on the recording backing: where the origins put a
// sprite, clip masks by nesting level, and instances of instance tracks.
#include <algorithm>
#include <cmath>
#include <array>
#include <cstring>
#include <vector>

#include "Files/Font/Font_Main.h"
#include "Files/Graphics/DrawTestSupport.h"
#include "Files/Graphics/Graphics_Support/Matrix.h"
#include "Files/Object/Instance.h"
#include "Files/Room/Room_ElementBuiltins.h"
#include "Files/Room/Room_Frame.h"
#include "Files/Run/FrameTimer.h"
#include "Files/Run/MainThread.h"
#include "Files/Sequence/SequencePlayer.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "tests/Files/Sequence/SequenceTestSupport.h"

namespace {

using drawtest::DrawFixture;
using drawtest::Drawn;

class SequenceDrawTest : public DrawFixture {
protected:
    void SetUp() override
    {
        DrawFixture::SetUp();
        MainThread_Register();
        FrameTimer_SetFPS(60.0);
        const std::vector<uint32_t> pixels(32 * 32, 0xFFFFFFFFu);
        m_page = Texture_CreateFromPixels(32, 32, pixels.data(), 32 * 32 * 4, 6);
        ASSERT_GE(m_page, 0);
        m_entry = TPE{0, 0, 32, 32, 0, 0, 32, 32, 32, 32, int16_t(m_page)};
        m_sprite = Sprite_AddEmpty();
        CSprite* s = Sprite_Get(m_sprite);
        s->width = s->height = 32;
        s->xorigin = s->yorigin = 16;
        s->frameCount = 1;
        s->pageEntries.push_back(&m_entry);
        s->ComputeCullRadius();
        Graphics::SetView2D(-320, -240, 640, 480, 0);
        g_SpriteCullOff = 1;
    }
    void TearDown() override
    {
        g_SpriteCullOff = 0;
        Sprite_Get(m_sprite)->pageEntries.clear();
        for (CInstance* i : m_instances) CInstance_RemoveFromIdMap(i);
        Sequence_FreeTables();
        Sprite_FreeAll();
        Texture_Unload(m_page);
        FrameTimer_SetFPS(0.0);
        Objects_DestroyAllForTests();
        DrawFixture::TearDown();
    }

    CSequence* NewSequence(float xorigin, float yorigin)
    {
        CSequence* s = SequenceManager::CreateSequence();
        s->length = 100.0f;
        s->xorigin = xorigin;
        s->yorigin = yorigin;
        return s;
    }
    CSequenceBaseTrack* Graphic()
    {
        auto* t = static_cast<CSequenceGraphicTrack*>(SequenceTrack_Create(TrackType_Graphic));
        AddKey(t->keyframes, 0.0f, 100.0f, false, [&](CGraphicTrackKey* k) { k->spriteIndex = m_sprite; });
        return t;
    }
    CSequenceBaseTrack* Nested(CSequence* inner)
    {
        auto* t = static_cast<CSequenceSequenceTrack*>(SequenceTrack_Create(TrackType_Sequence));
        AddKey(t->keyframes, 0.0f, 100.0f, false, [&](CSequenceTrackKey* k) { k->sequence = inner->index; });
        return t;
    }
    // A clip mask whose mask and subject hold the given tracks.
    CSequenceBaseTrack* ClipMask(CSequenceBaseTrack* inMask, CSequenceBaseTrack* inSubject)
    {
        CSequenceBaseTrack* clip = SequenceTrack_Create(TrackType_ClipMask);
        CSequenceBaseTrack* mask = SequenceTrack_Create(TrackType_ClipMask_Mask);
        CSequenceBaseTrack* subject = SequenceTrack_Create(TrackType_ClipMask_Subject);
        mask->PushSubTrack(inMask);
        subject->PushSubTrack(inSubject);
        clip->PushSubTrack(subject);
        clip->PushSubTrack(mask);
        return clip;
    }
    // Plays the sequence on the element for one step (half a frame).
    CSequenceInstance* Evaluate(CSequence* s)
    {
        CSequenceInstance* i = SequenceManager::CreateInstance();
        i->sequenceIndex = s->index;
        m_element.sequenceInstance = i->index;
        SequenceManager::UpdateElement(&m_element, false);
        Take();
        return i;
    }
    std::vector<Drawn> Draw()
    {
        const float cull[4] = {-1e6f, -1e6f, 1e6f, 1e6f};
        Layer_DrawSequence(cull, &m_layer, &m_element);
        return Take();
    }
    // The box the first quad of the last draw covers in room space.
    std::array<float, 4> Box()
    {
        const float cull[4] = {-1e6f, -1e6f, 1e6f, 1e6f};
        Layer_DrawSequence(cull, &m_layer, &m_element);
        Graphics::Flush();
        const auto& draws = Recording()->draws;
        std::array<float, 4> b{1e9f, 1e9f, -1e9f, -1e9f};
        if (draws.empty()) return b;
        const d3d11::DrawRecord& d = draws.back();
        Matrix44 world;
        std::memcpy(world.m, d.vsConstants[0].data(), 64);
        for (size_t k = 0; k + 24 <= d.vertices.size() && k < 6 * 24; k += 24) {
            rendertest::V24 v;
            std::memcpy(&v, d.vertices.data() + k, 24);
            const float x = v.x * world.m[0] + v.y * world.m[4] + world.m[12];
            const float y = v.x * world.m[1] + v.y * world.m[5] + world.m[13];
            b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x), std::max(b[3], y)};
        }
        Recording()->Clear();
        return b;
    }

    int32_t m_page = -1;
    int32_t m_sprite = -1;
    TPE m_entry{};
    CLayer m_layer;
    CLayerSequenceElement m_element;
    std::vector<CInstance*> m_instances;
};

TEST_F(SequenceDrawTest, OriginsPlaceTheSpriteAboutTheTopLevelOriginOnly)
{
    // The sprite's origin sits on the sequence's origin, which sits on the
    // element's position: an identity element still applies the origin.
    CSequence* top = NewSequence(10.0f, 5.0f);
    top->PushTrack(Graphic());
    Evaluate(top);
    EXPECT_EQ(Box(), (std::array<float, 4>{-26, -21, 6, 11}));
    m_element.x = 100.0f;
    m_element.y = 50.0f;
    EXPECT_EQ(Box(), (std::array<float, 4>{74, 29, 106, 61}));

    // Nested: the inner sequence adds no origin translation of its own.
    CSequence* inner = NewSequence(3.0f, 3.0f);
    inner->PushTrack(Graphic());
    CSequence* outer = NewSequence(10.0f, 5.0f);
    outer->PushTrack(Nested(inner));
    m_element.x = m_element.y = 0.0f;
    Evaluate(outer);
    EXPECT_EQ(Box(), (std::array<float, 4>{-26, -21, 6, 11}));
}

// The node of a track in the evaluated tree.
TrackEvalNode* NodeOf(TrackEvalNode* n, const CSequenceBaseTrack* t)
{
    for (; n != nullptr; n = n->next) {
        if (n->track == t) return n;
        if (TrackEvalNode* found = NodeOf(n->firstChild, t)) return found;
    }
    return nullptr;
}

TEST_F(SequenceDrawTest, TextTracksDrawTheirKeysTextWithinTheNodesFrame)
{
    Font_SetCurrent(-1);
    CSequence* s = NewSequence(0.0f, 0.0f);
    auto* t = static_cast<CSequenceTextTrack*>(SequenceTrack_Create(TrackType_Text));
    CTextTrackKey* key = nullptr;
    AddKey(t->keyframes, 0.0f, 100.0f, false, [&](CTextTrackKey* k) {
        k->text = Sequence_CopyText("word word");
        k->fontIndex = 77;  // names no font: the default font draws
        key = k;
    });
    s->PushTrack(t);
    CSequenceInstance* i = Evaluate(s);
    auto isFrameQuad = [](const Drawn& d) {
        return d.topology == d3d11::PrimitiveTopology::TRIANGLESTRIP && d.v24.size() == 4;
    };
    // Not wrapped, no frame set on the node: the text draws as laid out.
    std::vector<Drawn> d = Draw();
    ASSERT_FALSE(d.empty());
    for (const Drawn& one : d) EXPECT_FALSE(isFrameQuad(one));

    // Wrapped in a frame far smaller than the text, set on the node: clipped
    // to it.
    key->wrap = true;
    TrackEvalNode* n = NodeOf(i->evalRoot, t);
    ASSERT_NE(n, nullptr);
    n->frameSizeX = 3.0f;
    n->frameSizeY = 3.0f;
    n->setKinds |= uint64_t(1) << 20;
    d = Draw();
    ASSERT_GE(d.size(), 3u);
    EXPECT_TRUE(isFrameQuad(d.front()));
    EXPECT_TRUE(isFrameQuad(d.back()));
    EXPECT_EQ(TextClip_Depth(), 0);

    // Frame sizes that are not numbers read as no frame (and convert to
    // nothing undefined).
    n->frameSizeX = std::nanf("");
    n->frameSizeY = std::nanf("");
    key->wrap = false;
    d = Draw();
    ASSERT_FALSE(d.empty());
    for (const Drawn& one : d) EXPECT_FALSE(isFrameQuad(one));

    // A key without text draws nothing.
    Sequence_FreeText(key->text);
    EXPECT_TRUE(Draw().empty());
}

TEST_F(SequenceDrawTest, ClipMasksStencilByNestingLevelAndRestoreTheStates)
{
    CSequence* s = NewSequence(0.0f, 0.0f);
    // The outer mask holds a graphic and an inner clip mask.
    CSequenceBaseTrack* outerMask = SequenceTrack_Create(TrackType_Group);
    outerMask->PushSubTrack(ClipMask(Graphic(), Graphic()));
    outerMask->PushSubTrack(Graphic());
    s->PushTrack(ClipMask(outerMask, Graphic()));
    Evaluate(s);
    const int32_t stack = RenderStateManager::StackCount();
    std::vector<uint32_t> refs;
    const float cull[4] = {-1e6f, -1e6f, 1e6f, 1e6f};
    Layer_DrawSequence(cull, &m_layer, &m_element);
    Graphics::Flush();
    for (const d3d11::DrawRecord& d : Recording()->draws) {
        EXPECT_TRUE(d.depthStencil.StencilEnable);
        refs.push_back(d.stencilRef);
    }
    Recording()->Clear();
    // Outer mask (level 0), inner mask, subject and removal (level 1), outer
    // subject, then the outer removal again through the inner clip mask.
    EXPECT_EQ(refs, (std::vector<uint32_t>{0, 1, 2, 2, 1, 1, 1, 2, 2}));
    EXPECT_EQ(RenderStateManager::StackCount(), stack);
    EXPECT_EQ(RenderStateManager::GetRenderState(RS_STENCILENABLE), 0);
}

TEST_F(SequenceDrawTest, InstanceTracksDrawOnlyInstancesDrawnBySequence)
{
    CSequence* s = NewSequence(0.0f, 0.0f);
    auto* track = static_cast<CSequenceInstanceTrack*>(SequenceTrack_Create(TrackType_Instance));
    AddKey(track->keyframes, 0.0f, 100.0f, false, [](CInstanceTrackKey* k) { k->objectIndex = -1; });
    s->PushTrack(track);
    auto* driven = new CInstance(40.0f, 30.0f, 100001, -1, false);
    CInstance_AddToIdMap(driven);
    m_instances.push_back(driven);
    driven->SetSpriteIndex(m_sprite);
    driven->m_Instflags |= INSTANCE_VISIBLE;

    CSequenceInstance* i = SequenceManager::CreateInstance();
    i->sequenceIndex = s->index;
    KeyframeBase* keyframe = track->keyframes->At(0);
    SequenceEvalStack_Push(s);
    SequenceEvalStack_Push(track);
    SequenceEvalStack_Push(keyframe);
    SequenceEvalStack_Push(keyframe->FirstKey());
    i->instances.Insert(SequenceEvalStack_GetPath(), SequenceInstanceSlot{keyframe->FirstKey(), -1, driven->id, false});
    for (int32_t n = 0; n < 4; ++n) SequenceEvalStack_Pop();
    m_element.sequenceInstance = i->index;
    i->paused = true;
    i->prepared = true;
    m_element.changedParams = 1;
    SequenceManager::UpdateElement(&m_element, false);
    Take();

    EXPECT_EQ(Box(), (std::array<float, 4>{24, 14, 56, 46}));  // in room space
    driven->m_Instflags &= ~INSTANCE_DRAWN_BY_SEQUENCE;
    EXPECT_TRUE(Draw().empty());
}

}  // namespace
