#pragma once
// A fixture for tests that feed input through the game window: a 320 x 240
// window on SDL's offscreen driver, the input snapshot reset, and a current
// room of the same size, all torn down again after the test.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Files/IO/IO_Input.h"
#include "Files/Option/Options.h"
#include "Files/Run/GameWindow.h"
#include "Files/Run/MainThread.h"
#include "Files/Run/RunConsoles.h"
#include "Files/Run/RunnerState.h"
#include "Files/Run/SharedRunnerBlock.h"
#include "Files/Runner/GameHeader.h"
#include "tests/Files/Function/BuiltinTestCall.h"
#include "tests/Files/Object/CollisionTestSupport.h"

class WindowRoomTest : public CollisionRoomTest {
protected:
    void SetUp() override
    {
        CollisionRoomTest::SetUp();
        MainThread_Register();
        RunConsoles_SetCapture(&m_log);
        Options_Reset();
        GameHeader_Reset();
        SharedRunnerBlock_Init();
        ASSERT_TRUE(Window_Create(320, 240, HEADER_FLAG_RESIZABLE));
        m_id = wnd::GetSDLWindowID(GameWindow_Get());
        ProcessWindowMessages();
        IO_ResetInputForTests();
        IO_Update();
        m_room = new CRoom();
        m_room->width = 320;
        m_room->height = 240;
        RoomTable_SetCurrent(m_room);
    }
    void TearDown() override
    {
        IO_ResetInputForTests();
        Window_Destroy();
        g_GameRunning = false;
        g_QuitMessagePosted = false;
        Window_ClearQuitRequested();
        DeleteCurrentRoom(m_room);
        Options_Reset();
        GameHeader_Reset();
        RunConsoles_SetCapture(nullptr);
        ForgetFileBuiltins();
        CollisionRoomTest::TearDown();
    }

    void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); }

    CRoom* m_room = nullptr;
    uint32_t m_id = 0;
    std::string m_log;
};
