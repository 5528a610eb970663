#pragma once
// A compiled game built in memory: a code table of compiled functions, an SCPT
// chunk naming the scripts, the global initialisation list and the variable
// and built-in references, loaded in the order start-up loads a game: the
// steps before the chunks, the SCPT chunk, the reference binding, the script
// preparation (which runs the global initialisation code).
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "Files/Code/ScriptError.h"
#include "Files/Script/Code.h"
#include "Files/Script/CompiledGame.h"
#include "Files/Script/Script.h"
#include "Files/Variable/VariableNames.h"
#include "support/ScriptImage.h"

class TestGame {
public:
    ~TestGame()
    {
        Script_Free();
        Script_SetGlobalInitCode(nullptr, 0);
        Code_FreeEntries();
        CompiledGame_SetInfo(nullptr);
        CompiledGame_EndLoad();
    }

    // A code table entry; returns its code index.
    int32_t AddCode(const std::string& name, CompiledFunction function, CompiledScriptRef* scriptRef = nullptr)
    {
        m_names.push_back(name);
        m_code.push_back(CompiledCodeEntry{nullptr, function, scriptRef});
        return int32_t(m_code.size()) - 1;
    }
    int32_t AddCode(const std::string& name, ScriptFunction function, CompiledScriptRef* scriptRef = nullptr)
    {
        return AddCode(name, reinterpret_cast<CompiledFunction>(function), scriptRef);
    }
    // A script record over a code index; returns its position.
    int32_t AddScript(const std::string& storedName, int32_t codeIndex, bool constructor = false)
    {
        return m_image.Add(storedName, constructor ? (codeIndex | SCRIPT_CONSTRUCTOR_BIT) : codeIndex);
    }
    // A compiled script that is also a script record.
    int32_t AddScriptFunction(const std::string& name, ScriptFunction function, bool constructor = false,
                              CompiledScriptRef* scriptRef = nullptr)
    {
        return AddScript("pkx_Script_" + name, AddCode("pkx_Script_" + name, function, scriptRef), constructor);
    }
    void AddGlobalInit(int32_t codeIndex) { m_globalInit.push_back(codeIndex); }
    void AddVariable(CompiledVariableRef* ref) { m_variables.push_back(ref); }
    void AddBuiltin(CompiledBuiltinRef* ref) { m_builtins.push_back(ref); }
    void AddGlobal(CompiledVariableRef* ref) { m_globals.push_back(ref); }

    CompiledGameInfo& Info() { return m_info; }

    // Loads the game; returns what Script_Prepare returns.
    bool Load(int32_t globalCount = 0, int32_t namedCount = 8)
    {
        for (size_t i = 0; i < m_code.size(); ++i) m_code[i].name = m_names[i].c_str();
        m_variables.push_back(nullptr);
        m_builtins.push_back(nullptr);
        m_globals.push_back(nullptr);
        m_info = CompiledGameInfo{nullptr,
                                  0,
                                  globalCount,
                                  namedCount,
                                  int32_t(m_code.size()),
                                  m_variables.data(),
                                  m_builtins.data(),
                                  m_code.data(),
                                  &g_StackTraceHead,
                                  m_globals.data(),
                                  0};
        CompiledGame_BeginLoad(&m_info);
        m_image.Load();
        Script_SetGlobalInitCode(m_globalInit.data(), int32_t(m_globalInit.size()));
        CompiledGame_BindReferences(&m_info);
        CompiledGame_EndLoad();
        return Script_Prepare();
    }

private:
    std::deque<std::string> m_names;
    std::vector<CompiledCodeEntry> m_code;
    std::vector<int32_t> m_globalInit;
    std::vector<CompiledVariableRef*> m_variables;
    std::vector<CompiledBuiltinRef*> m_builtins;
    std::vector<CompiledVariableRef*> m_globals;
    ScriptImage m_image;
    CompiledGameInfo m_info{};
};
