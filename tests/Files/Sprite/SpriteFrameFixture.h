#pragma once
// A frame under the offscreen driver for sprite drawing read back as pixels;
// the draw state, culling switch and sprite table are put back afterwards.
#include "Files/Graphics/DrawState.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "tests/Files/Graphics_API/RendererTestSupport.h"

namespace spritetest {

class SpriteFrameFixture : public rendertest::RendererGLFixture {
protected:
    void TearDown() override
    {
        g_DrawState = DrawStateRecord{};
        g_SpriteCullOff = 0;
        Sprite_FreeAll();
        RendererGLFixture::TearDown();
    }
};

}  // namespace spritetest
