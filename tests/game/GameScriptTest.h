#pragma once
// The fixture of the game suite: the harness started with the objects the
// utility scripts name, a view of 1920 x 1080 at (0, 0), and one plain
// instance to call scripts with.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Support/FileAreas.h"

#include "game/Game.h"
#include "support/GameHarness.h"

class GameScriptTest : public ::testing::Test {
protected:
    // Objects of every test file: the names the scripts use, then the tests' own.
    static std::vector<GameHarness::ObjectSpec> StandardObjects()
    {
        std::vector<GameHarness::ObjectSpec> objects;
        for (const char* name :
             {"oPlayer", "oController", "oEnemyStandard", "gBlaster", "gBodyDefault", "gHullbreaker", "gOrbital",
              "gShieldDefault", "mCelestialLance", "mGuidance", "mIncendiaryStrike", "mInterceptor", "mMinefield",
              "mNanotechReconstruction", "mQuantumDecoherence", "mSingularStrike", "mVoidSlice", "oBlaster",
              "oSplitShot", "oThing"})
            objects.push_back({name, ""});
        objects.push_back({"oEnemyChild", "oEnemyStandard"});
        return objects;
    }

    void SetUp() override
    {
        harness.Objects(StandardObjects());
        ASSERT_TRUE(harness.Start()) << harness.Log();
        SetView(0, 0, 1920, 1080);
        self = harness.Create("oThing", 960, 540);
        ASSERT_NE(self, nullptr);
    }

    static void SetView(double x, double y, double w, double h)
    {
        pkx::global[game::viewX] = x;
        pkx::global[game::viewY] = y;
        pkx::global[game::viewWidth] = w;
        pkx::global[game::viewHeight] = h;
        pkx::global[game::viewXSpan] = x + w;
        pkx::global[game::viewYSpan] = y + h;
    }

    // A script of the game on the test's instance.
    template <typename... A>
    pkx::Value Call(const std::string& script, A... args)
    {
        return harness.Call(script, self, {pkx::Value(args)...});
    }
    // An instance's variable.
    static pkx::Value Get(CInstance* instance, const pkx::Var& variable) { return pkx::Object(instance)[variable]; }
    static void Set(CInstance* instance, const pkx::Var& variable, const pkx::In& value)
    {
        pkx::Object target(instance);
        target[variable] = value;
    }

    // A file of the save area, written or read whole ("" when absent).
    static std::filesystem::path SavePath(const std::string& name) { return std::filesystem::path(GetSavePrePend()) / name; }
    static void WriteSaveText(const std::string& name, const std::string& text)
    {
        std::filesystem::create_directories(SavePath(name).parent_path());
        std::ofstream(SavePath(name), std::ios::binary) << text;
    }
    static std::string ReadSaveText(const std::string& name)
    {
        std::ifstream in(SavePath(name), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static std::string TestName()
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        return std::string(test->test_suite_name()) + "_" + test->name();
    }

    GameHarness harness{TestName()};
    CInstance* self = nullptr;
};
