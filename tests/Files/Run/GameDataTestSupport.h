#pragma once
// A fixture for tests that drive the game data loader in-process: consoles
// captured, loader and header state reset, and everything the passes create
// (image, variable tables, global object, built-in table) freed afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/BuiltinContext.h"
#include "Files/Code/Function.h"
#include "Files/Code/GCThread.h"
#include "Files/Code/ObjectTeardown.h"
#include "Files/Code/ScriptError.h"
#include "Files/Debug/ErrorReport.h"
#include "Files/Option/Options.h"
#include "Files/Run/CommandLine.h"
#include "Files/Run/RunConsoles.h"
#include "Files/Run/RunnerState.h"
#include "Files/Runner/ChunkReader.h"
#include "Files/Runner/CodeChunks.h"
#include "Files/Runner/GameData.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Variable/VariableNames.h"
#include "GameDataReset.h"
#include "tools/datafile/DataFileWriter.h"

class GameDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RunConsoles_SetCapture(&log);
        CommandLine_ResetForTests();
        GameHeader_Reset();
        g_GameOptions = GameOptions();
        Function_FreeTable();
        ScriptError_ResetForTests();
        ErrorReport_ResetForTests();
        ErrorDialog_SetFunction([](const char*, bool) { return true; });
        PendingRoom = -1;
    }
    void TearDown() override
    {
        GameData_ResetLoadForTests();
        RunConsoles_SetCapture(nullptr);
    }

    // Loads bytes as the game image and runs the first pass.
    bool Scan(const std::vector<uint8_t>& bytes)
    {
        GameData_SetImage(bytes.data(), uint32_t(bytes.size()));
        return ScanGameDataHeader(GameData_Image(), GameData_Size());
    }
    // Both passes.
    bool ScanAndLoad(const std::vector<uint8_t>& bytes) { return Scan(bytes) && LoadGameData(); }

    uint32_t ImageWord(uint32_t offset) const { return ReadLE32(GameData_Image() + offset); }

    std::string log;
};
