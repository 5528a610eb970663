#include <gtest/gtest.h>

#include "Files/Code/Collector.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Method.h"
#include "Files/Code/ObjectContainer.h"
#include "Files/Code/ScriptError.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "tests/Files/Room/LayerTestSupport.h"

namespace {

class LayerScriptTest : public LayerTest {
protected:
    void SetUp() override
    {
        LayerTest::SetUp();
        ErrorDialog_SetFunction([](const char*, bool) { return true; });
    }
    void TearDown() override
    {
        ScriptError_ResetForTests();
        LayerTest::TearDown();
    }
};

TEST_F(LayerScriptTest, NumbersNeedNoProxyAndMethodsShareOne)
{
    CLayer* layer = CRoom_CreateLayer(nullptr, 0, nullptr, 1);
    RValue index{};
    RValue_InitReal(&index, 3.0);
    CLayer::SetScriptBegin(layer, &index);
    EXPECT_EQ(layer->gcProxy, nullptr);
    EXPECT_TRUE(CLayer::HasScriptBegin(layer));
    EXPECT_FALSE(CLayer::HasScriptEnd(layer));  // real -1

    RValue method{};
    Method_CreateEmpty(&method);
    CLayer::SetScriptBegin(layer, &method);
    Layer_GCProxy* proxy = layer->gcProxy;
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->m_kind, OBJECT_KIND_CONTAINER);
    EXPECT_EQ(proxy->m_layer, layer);
    RValue second{};
    Method_CreateEmpty(&second);
    CLayer::SetScriptEnd(layer, &second);
    EXPECT_EQ(layer->gcProxy, proxy);
    EXPECT_TRUE(CLayer::HasScriptEnd(layer));
    EXPECT_EQ(layer->endScript.obj, second.obj);

    // The shared script instance is made once for a layer with a script.
    EXPECT_EQ(Layer_ScriptInstance(), nullptr);
    Layer_EnsureScriptInstance(layer);
    CInstance* shared = Layer_ScriptInstance();
    ASSERT_NE(shared, nullptr);
    Layer_EnsureScriptInstance(layer);
    EXPECT_EQ(Layer_ScriptInstance(), shared);

    // Destroying the layer detaches the proxy.
    Layer_Destroy(layer, false);
    EXPECT_EQ(proxy->m_layer, nullptr);
    EXPECT_EQ(layer->gcProxy, nullptr);
    EXPECT_EQ(RValue_Kind(&layer->endScript), VALUE_REAL);
    LayerPool_ReturnLayer(layer);
}

TEST_F(LayerScriptTest, TheSharedScriptInstanceIsACollectorRootWhileARoomIsCurrent)
{
    CLayer* layer = CRoom_CreateLayer(nullptr, 0, nullptr, 1);
    RValue index{};
    RValue_InitReal(&index, 3.0);
    CLayer::SetScriptBegin(layer, &index);
    Layer_EnsureScriptInstance(layer);
    ASSERT_NE(Layer_ScriptInstance(), nullptr);

    GCGeneration* record = GC_Generation(0);
    record->rootCount = 0;
    Layer_AddScratchRoots(record);
    EXPECT_EQ(record->rootCount, 0);  // no room: nothing runs layer scripts
    RoomTable_SetCurrent(NewRoom());
    Layer_AddScratchRoots(record);
    ASSERT_EQ(record->rootCount, 1);
    EXPECT_EQ(record->roots[0], static_cast<VQObjectBase*>(Layer_ScriptInstance()));
    record->rootCount = 0;
    RoomTable_SetCurrent(nullptr);
    Layer_Destroy(layer, false);
    LayerPool_ReturnLayer(layer);
}

TEST_F(LayerScriptTest, ScriptValuesAreCheckedAndStoredAllTheSame)
{
    CLayer* layer = CRoom_CreateLayer(nullptr, 0, nullptr, 1);
    RValue none{};
    RValue_InitReal(&none, -1.0);
    RValue zero{};
    RValue_InitReal(&zero, 0.0);
    CLayer::SetScriptBegin(layer, &none);
    EXPECT_FALSE(CLayer::HasScriptBegin(layer));
    CLayer::SetScriptBegin(layer, &zero);
    EXPECT_TRUE(CLayer::HasScriptBegin(layer));
    Layer_EnsureScriptInstance(nullptr);
    EXPECT_EQ(Layer_ScriptInstance(), nullptr);

    struct Case {
        bool end;
        const char* message;
    };
    for (Case c : {Case{false, "layer_script_begin :: invalid script reference"},
                   Case{true, "layer_script_end :: invalid script reference"}}) {
        RuntimeError_ClearLast();
        RValue text{};
        RValue_InitString(&text, "scr_draw");
        if (c.end) CLayer::SetScriptEnd(layer, &text);
        else CLayer::SetScriptBegin(layer, &text);
        EXPECT_STREQ(RuntimeError_LastMessage(), c.message);
        EXPECT_EQ(RValue_Kind(c.end ? &layer->endScript : &layer->beginScript), VALUE_STRING);
        RValue_Release(&text);
    }
    // A script reference is accepted.
    RuntimeError_ClearLast();
    RValue ref{};
    ref.bits = (uint64_t(REFTYPE_TAG_SCRIPT) << 32) | 2;
    ref.flags = 0;
    ref.kind = VALUE_REF;
    CLayer::SetScriptEnd(layer, &ref);
    EXPECT_STREQ(RuntimeError_LastMessage(), "");
    Layer_Destroy(layer, false);
    LayerPool_ReturnLayer(layer);
}

}  // namespace
