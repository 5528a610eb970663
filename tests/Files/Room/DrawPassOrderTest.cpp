// The frame draw runs the draw events in its fixed pass order: pre-draw once
// in window space, then per view draw-begin, the layer render (draw events,
// or the default drawing of instances without one) and draw-end, then
// post-draw, then the GUI pass; within a pass, layers go from the highest
// depth to the lowest.
#include <cstring>
#include <string>
#include <vector>

#include "Files/Graphics/DrawState.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics_API/RendererTestSupport.h"
#include "Files/Graphics/TexturePage.h"
#include "Files/Room/Room_Frame.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "tests/Files/Room/RoomInstanceSupport.h"

namespace {

std::vector<std::string> g_passLog;
size_t g_texturedSeen = 0;

// Notes the textured vertices drawn since the last note ("+6" for one quad),
// so that default drawing and the window copy show where they happen.
void NoteTexturedDraws()
{
    Graphics::Flush();
    size_t n = 0;
    for (const d3d11::DrawRecord& d : d3d11::GetRecording(g_Display.device)->draws)
        if (d.vertexStride == 24) n += d.vertices.size() / 24;
    if (n > g_texturedSeen) g_passLog.push_back("+" + std::to_string(n - g_texturedSeen));
    g_texturedSeen = n;
}

void RecordDrawEvent(CInstance* self, CInstance*)
{
    NoteTexturedDraws();
    g_passLog.push_back(std::to_string(g_EventNumber) + "@" + std::to_string(self->id));
}
const CompiledCodeEntry kRecordDrawEvent{"pkx_Object_drawpass_record", reinterpret_cast<CompiledFunction>(&RecordDrawEvent),
                                         nullptr};

class DrawPassOrderTest : public RoomInstanceTest {
protected:
    DrawPassOrderTest() : m_backing(d3d11test::RecordingConfig()) {}

    void SetUp() override
    {
        RoomInstanceTest::SetUp();
        if (HasFatalFailure()) return;
        // Object 2 has every draw event; object 3 none (drawn by default).
        ObjectImageEntry all;
        all.name = "oAllDraw";
        all.events = {{EVENT_DRAW, DRAW_NORMAL, 0}, {EVENT_DRAW, DRAW_BEGIN, 0}, {EVENT_DRAW, DRAW_END, 0},
                      {EVENT_DRAW, DRAW_PRE, 0},    {EVENT_DRAW, DRAW_POST, 0},  {EVENT_DRAW, DRAW_GUI, 0},
                      {EVENT_DRAW, DRAW_GUI_BEGIN, 0}, {EVENT_DRAW, DRAW_GUI_END, 0}};
        ObjectImageEntry plain;
        plain.name = "oPlain";
        plain.sprite = 0;
        ObjectImageEntry thing;
        thing.name = "oThing";
        ObjectImageEntry keep;
        keep.name = "oKeep";
        Object_FreeAll();
        EventObjectLists_Free();
        m_image = ObjectImage::Build({thing, keep, all, plain}, 9);
        ASSERT_TRUE(Object_Load(m_image.data(), m_image.size(), ObjectImage::body, 9, true));
        for (int32_t i = 0; i < Object_Get(2)->events.Capacity(); ++i)
            if (Object_Get(2)->events.At(i).hash != 0) Object_Get(2)->events.At(i).value->code->m_functionEntry = &kRecordDrawEvent;
        EventObjectLists_Build();
        g_passLog.clear();
        g_texturedSeen = 0;

        rendertest::ResetRendererGlobals();
        g_WindowInfo.width = g_WindowInfo.height = 64;
        ASSERT_TRUE(GR_D3D_Init(nullptr, 64, 64, 0));
        g_DrawState = DrawStateRecord{};
        DrawState_StartUp();
        Surface_ResetForTests();
        ApplicationSurface_Reset();
        FrameDraw_Reset();
        g_FrameDraw.appSurfaceWidth = 64;
        g_FrameDraw.appSurfaceHeight = 64;
        CameraManager_Reset();
        Camera_CreateDefault();
        // Sprite 0, drawn for the instance without a draw event.
        const std::vector<uint32_t> pixels(8 * 8, 0xFFFFFFFFu);
        m_page = Texture_CreateFromPixels(8, 8, pixels.data(), 8 * 8 * 4, 6);
        ASSERT_GE(m_page, 0);
        m_entry = TPE{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, int16_t(m_page)};
        ASSERT_EQ(Sprite_AddEmpty(), 0);
        CSprite* s = Sprite_Get(0);
        s->width = s->height = 8;
        s->frameCount = 1;
        s->pageEntries.push_back(&m_entry);
        s->ComputeCullRadius();
    }
    void TearDown() override
    {
        if (Sprite_Get(0) != nullptr) Sprite_Get(0)->pageEntries.clear();
        Sprite_FreeAll();
        if (m_page >= 0) Texture_Unload(m_page);
        Surface_ResetForTests();
        ApplicationSurface_Reset();
        FrameDraw_Reset();
        g_DrawState = DrawStateRecord{};
        Graphics::Shutdown();
        rendertest::ResetRendererGlobals();
        RoomInstanceTest::TearDown();
        g_passLog.clear();
    }

    d3d11test::BackingScope m_backing;
    int32_t m_page = -1;
    TPE m_entry{};
};

TEST_F(DrawPassOrderTest, EventsRunInTheFramesPassOrderAndLayersFromBackToFront)
{
    CRoom* room = NewRoom();
    room->width = 64;
    room->height = 64;
    RoomTable_SetCurrent(room);
    CLayer* back = CRoom_CreateLayer(room, 200, "Back", LAYER_TYPE_ROOM);
    CLayer* front = CRoom_CreateLayer(room, -100, "Front", LAYER_TYPE_ROOM);
    CInstance* a = CRoom_CreateInstance(room, 0, 0, front, 2);
    CInstance* b = CRoom_CreateInstance(room, 0, 0, back, 2);
    CInstance* plain = CRoom_CreateInstance(room, 0, 0, back, 3);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(plain, nullptr);
    const std::string A = "@" + std::to_string(a->id), B = "@" + std::to_string(b->id);

    Room_Draw();
    NoteTexturedDraws();
    // The back layer (depth 200) comes before the front one (-100) in each
    // pass. A new instance element goes to its layer's head, so the plain
    // instance's sprite ("+6") is drawn just before b's draw event.
    const std::vector<std::string> expected = {
        "76" + B, "76" + A,         // pre-draw
        "72" + B, "72" + A,         // draw-begin
        "+6",     "0" + B,  "0" + A,  // the layer render
        "73" + B, "73" + A,         // draw-end
        "77" + B, "77" + A,         // post-draw
        "+6",                       // the application surface copied into the window
        "74" + B, "74" + A,         // GUI pass: GUI-begin, GUI, GUI-end
        "64" + B, "64" + A,
        "75" + B, "75" + A,
    };
    EXPECT_EQ(g_passLog, expected);

    // Two visible views: pre-draw, post-draw and GUI run once, the view passes once per view.
    room->enableViews = 1;
    for (int32_t v : {0, 3}) {
        room->views[v]->visible = 1;
        room->views[v]->wport = 32;
        room->views[v]->hport = 64;
        room->views[v]->xport = v == 0 ? 0 : 32;
    }
    g_passLog.clear();
    Room_Draw();
    NoteTexturedDraws();
    std::vector<std::string> perView = {"72" + B, "72" + A, "+6", "0" + B, "0" + A, "73" + B, "73" + A};
    std::vector<std::string> twoViews = {"76" + B, "76" + A};
    twoViews.insert(twoViews.end(), perView.begin(), perView.end());
    twoViews.insert(twoViews.end(), perView.begin(), perView.end());
    twoViews.insert(twoViews.end(), {"77" + B, "77" + A, "+6", "74" + B, "74" + A, "64" + B, "64" + A, "75" + B, "75" + A});
    EXPECT_EQ(g_passLog, twoViews);
}

// A draw event that halves the draw alpha.
void HalveAlpha(CInstance*, CInstance*) { DrawSetAlpha(0.5f); }
const CompiledCodeEntry kHalveAlpha{"pkx_Object_drawpass_alpha", reinterpret_cast<CompiledFunction>(&HalveAlpha),
                                    nullptr};

TEST_F(DrawPassOrderTest, PlainDrawsAfterADrawEventSeeWhatTheEventChanged)
{
    CRoom* room = NewRoom();
    room->width = 64;
    room->height = 64;
    RoomTable_SetCurrent(room);
    CLayer* layer = CRoom_CreateLayer(room, 0, "Only", LAYER_TYPE_ROOM);
    // New elements go to the layer's head: drawn plain, event, plain.
    CInstance* last = CRoom_CreateInstance(room, 8, 8, layer, 3);
    ASSERT_NE(CRoom_CreateInstance(room, 0, 0, layer, 2), nullptr);
    CInstance* first = CRoom_CreateInstance(room, 8, 8, layer, 3);
    ASSERT_NE(last, nullptr);
    ASSERT_NE(first, nullptr);
    for (CInstance* plain : {first, last}) {
        plain->UpdateSimpleDrawFlag();
        ASSERT_NE(plain->m_Instflags & INSTANCE_PLAIN_DRAW, 0u);
    }
    (*Object_Get(2)->events.Find(Event_Key(EVENT_DRAW, DRAW_NORMAL)))->code->m_functionEntry = &kHalveAlpha;
    Graphics::SetView2D(0, 0, 64, 64, 0);
    Layers_Draw(LAYER_TYPE_ROOM);
    std::vector<uint32_t> alphas;
    for (const d3d11::DrawRecord& d : d3d11::GetRecording(g_Display.device)->draws)
        for (size_t i = 0; d.vertexStride == 24 && i + 24 <= d.vertices.size(); i += 24 * 6) {
            uint32_t colour;
            std::memcpy(&colour, d.vertices.data() + i + 8, 4);
            alphas.push_back(colour >> 24);
        }
    EXPECT_EQ(alphas, (std::vector<uint32_t>{0xFFu, 0x7Fu}));
}

}  // namespace
