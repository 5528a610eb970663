// Native libraries: binding a package's functions to the test library,
// calling every shape through game-code ids, the loading rules and refusals,
// the external_* built-ins and the start and end passes.
#include <dlfcn.h>
#include <link.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "Files/Code/Function.h"
#include "Files/Support/FileAreas.h"
#include "tests/support/TestGame.h"
#include "tests/Files/Extension/ExtensionTestSupport.h"

namespace {

using ExtensionLibraryTest = ExtensionTest;

const std::vector<int32_t> kSeventeen(17, 2);

ExtensionChunk FixtureChunk()
{
    std::vector<int32_t> sixteen(16, 2), six(6, 2), five(5, 2);
    ExtensionChunk chunk;
    chunk.packages = {ExtPackage(
        "Fixture", {ExtFile("extension_fixture.dll",
                            {ExtFunction("n0", 0), ExtFunction("n1", 1, {2}), ExtFunction("t1", 2, {1}),
                             ExtFunction("tntn", 3, {1, 2, 1, 2}), ExtFunction("nttn", 4, {2, 1, 1, 2}),
                             ExtFunction("n5", 5, five), ExtFunction("n16", 6, sixteen),
                             ExtFunction("tt2", 7, {1, 1}, 1), ExtFunction("t_null", 8, {}, 1),
                             ExtFunction("tn6", 9, six, 1), ExtFunction("cpp_add", 10, {2, 2}),
                             ExtFunction("cpp_mixed", 11, {1, 2}), ExtFunction("builtin_form", 12, {1, 2}, 1),
                             ExtFunction("n17", 13, kSeventeen), ExtFunction("ttttt", 14, {1, 1, 1, 1, 1}),
                             ExtFunction("builtin_wide", 15, kSeventeen, 1), ExtFunction("missing_entry", 16, {1, 2}),
                             ExtFunction("fixture_RegisterCallbacks", 17), ExtFunction("fixture_failures", 18, {}, 1),
                             ExtFunction("fixture_initialise_calls", 19), ExtFunction("fixture_callback_calls", 20)})})};
    return chunk;
}

std::vector<ExtArg> Numbers(int count, double last = 1.0)
{
    std::vector<ExtArg> out(size_t(count), N(1.0));
    out.back() = N(last);
    return out;
}

int32_t FormOf(int32_t id)
{
    int32_t library = -1;
    Extension_CallKind(id, &library);
    const DLL_RFunction* f = DLL_GetFunction(library);
    return f != nullptr ? f->form : -1;
}

std::string LoadedPath(void* handle)
{
    link_map* map = nullptr;
    if (handle == nullptr || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return "";
    return map->l_name;
}

TEST_F(ExtensionLibraryTest, PackageBindsAtStartAndEveryShapeCalls)
{
    ConsoleCapture console;
    LoadAndBind(FixtureChunk());
    const std::string text = console.text();
    const std::string path = GetExecutableDirectory() + "extension_fixture.so";

    // Refusals and the missing entry are reported; the rest binds.
    EXPECT_NE(text.find("ERROR :: Extension function n17 has too many parameters (limit 16) - has 17\n"),
              std::string::npos) << text;
    EXPECT_NE(text.find("ERROR :: Extension function ttttt has more than 4 parameters and they are not all numbers\n"),
              std::string::npos) << text;
    EXPECT_NE(text.find("Could not find function \"missing_entry\" in \"" + path + "\" with argument types [1, 0].\n"),
              std::string::npos) << text;
    EXPECT_EQ(text.find("LoadLibraryW"), std::string::npos) << text;
    EXPECT_EQ(Extension_MaxId(), 20);
    EXPECT_EQ(FormOf(0), 0);
    EXPECT_EQ(FormOf(10), 1);  // found under the C++ name of its declaration
    EXPECT_EQ(FormOf(11), 1);
    EXPECT_EQ(FormOf(12), 2);  // the built-in signature
    EXPECT_EQ(FormOf(13), -1);

    // The initialise entry ran once and found the table as promised; the
    // callbacks entry got the four runner operations.
    EXPECT_EQ(CallReal(19), 1.0);
    EXPECT_EQ(CallText(18), "");
    EXPECT_EQ(CallReal(20), 1.0);
    int32_t library = -1;
    Extension_CallKind(0, &library);
    using Getter = void* (*)(int);
    auto callback = reinterpret_cast<Getter>(dlsym(DLL_GetFunction(library)->handle, "fixture_callback"));
    ASSERT_NE(callback, nullptr);
    EXPECT_EQ(callback(0), reinterpret_cast<void*>(&PostAsyncEvent));
    EXPECT_EQ(callback(1), reinterpret_cast<void*>(&CreateDsMap));

    struct NumberCase {
        const char* what;
        int32_t id;
        std::vector<ExtArg> args;
        double expected;
    } numbers[] = {
        {"no arguments", 0, {}, 42.0},
        {"a number", 1, {N(2.5)}, 2.5},
        {"a string for a number", 1, {T("7")}, 0.0},
        {"an int64", 1, {I64((int64_t(1) << 53) + 1)}, 9007199254740992.0},
        {"one argument too many", 1, {N(1), N(2)}, 0.0},
        {"one too few", 1, {}, 0.0},
        {"a text", 2, {T("abcd")}, 4.0},
        {"a number for a text", 2, {N(3)}, -1.0},
        {"text number text number", 3, {T("ab"), N(10), T("xyz"), N(100)}, 115.0},
        {"number text text number", 4, {N(1), T("ab"), T(""), N(7)}, 1207.0},
        {"five numbers", 5, Numbers(5), 15.0},
        {"sixteen numbers", 6, Numbers(16, 2.0), 2015.0},
        {"C++ name, numbers", 10, {N(2), N(3)}, 5.0},
        {"C++ name, mixed", 11, {T("abc"), N(2)}, 6.0},
        {"refused: seventeen numbers", 13, Numbers(17), 0.0},
        {"entry not found", 16, {T("a"), N(1)}, 0.0},
        {"id beyond the tables", 21, {}, -12345.0},
    };
    for (const NumberCase& c : numbers) EXPECT_EQ(CallReal(c.id, c.args), c.expected) << c.what;

    struct TextCase {
        const char* what;
        int32_t id;
        std::vector<ExtArg> args;
        const char* expected;
    } texts[] = {
        {"two texts", 7, {T("a"), T("b")}, "a+b"},
        {"a number for a text", 7, {T("a"), N(1)}, "a+<null>"},
        {"a null text result", 8, {}, ""},
        {"numbers to text", 9, {N(1), N(2), N(3), N(4), N(5), N(6)}, "1,2,3,4,5,6"},
        {"built-in form takes any count", 12, {T("a"), N(1), N(2)}, "argc=3"},
        {"built-in form past sixteen", 15, Numbers(17), "seventeen"},
    };
    for (const TextCase& c : texts) EXPECT_EQ(CallText(c.id, c.args), c.expected) << c.what;

    // "-ext": plain entries give 0, the built-in form is still called.
    g_RunOptions.externalCallsIgnored = true;
    EXPECT_EQ(CallReal(0), 0.0);
    EXPECT_EQ(CallReal(7, {T("a"), T("b")}), 0.0);
    EXPECT_EQ(CallText(12), "argc=0");
    g_RunOptions.externalCallsIgnored = false;

    // A freed library gives the real 0.
    DLL_Free("extension_fixture.dll");
    EXPECT_EQ(CallReal(0), 0.0);
    EXPECT_EQ(CallReal(12), 0.0);
}

TEST_F(ExtensionLibraryTest, LoadingOrderAndRefusals)
{
    TempFolder folder("load");
    TempFolder save("save");
    Extension_SetLibraryFolder(folder.path);
    std::filesystem::copy_file(FixtureLibrary(), folder.path + "libx_x64.so");
    std::filesystem::copy_file(FixtureLibrary(), folder.path + "x_arm.so");
    std::filesystem::copy_file(FixtureLibrary(), save.path + "saved.so");
    std::filesystem::copy_file(FixtureLibrary(), save.path + "libsaved.so");
    ConsoleCapture console;

    // x.dll: x.so, libx.so, x_x64.so, libx_x64.so ...: the first that loads wins.
    char path[1024];
    void* handle = DLL_Load("x.dll", path, sizeof path);
    ASSERT_NE(handle, nullptr) << console.text();
    EXPECT_EQ(LoadedPath(handle), folder.path + "libx_x64.so");
    EXPECT_EQ(std::string(path), folder.path + "x.so");

    // Never from the save area, never by a path.
    const std::string oldSave = GetSavePrePend();
    FileAreas_SetSaveFolder(save.path.c_str());
    const char* refused[] = {"saved.dll", "../x.dll", "/tmp/x.dll", "sub/x.dll", "sub\\x.dll", "..", ""};
    for (const char* name : refused) {
        console.clear();
        EXPECT_EQ(DLL_Load(name, path, sizeof path), nullptr) << name;
        EXPECT_NE(console.text().find("LoadLibraryW(\""), std::string::npos) << name;
        EXPECT_EQ(DLL_Define(name, "n0", 0, nullptr, false), -1) << name;
    }
    FileAreas_SetSaveFolder(oldSave.c_str());

    // The report names the first path, its loader text and the diagnosis; a
    // second failure on the same path does not inspect the file again.
    console.clear();
    const int32_t before = DLL_DiagnosisCount();
    EXPECT_EQ(DLL_Load("nothere.dll", path, sizeof path), nullptr);
    EXPECT_EQ(DLL_Load("nothere.dll", path, sizeof path), nullptr);
    EXPECT_EQ(DLL_DiagnosisCount(), before + 1);
    const std::string text = console.text();
    EXPECT_NE(text.find("LoadLibraryW(\"" + folder.path + "nothere.so\") failed with error code "), std::string::npos)
        << text;
    EXPECT_NE(text.find("). File doesn't exist.\n"), std::string::npos) << text;
}

TEST_F(ExtensionLibraryTest, BindingPassSkipsScriptFilesAndLoadsEachLibraryOnce)
{
    ExtensionChunk chunk;
    ExtensionPackageDescription skipped = ExtPackage("Skipped", {ExtFile("extension_fixture.dll", {ExtFunction("n0", 50)})});
    skipped.origin = "QuillonGames";
    chunk.packages = {
        ExtPackage("Scripts", {ExtFile("code.pkx", {ExtFunction("s1", 1)}), ExtFile("noext", {ExtFunction("s2", 2)}),
                               ExtFile("code.pkxml", {}), ExtFile("upper.PKX", {ExtFunction("s3", 3)})}),
        ExtPackage("Twice", {ExtFile("extension_fixture.dll", {ExtFunction("fixture_initialise_calls", 4)}),
                             ExtFile("extension_fixture.dll", {ExtFunction("n0", 5)})}),
        skipped};
    ConsoleCapture console;
    LoadAndBind(chunk);
    const std::string text = console.text();

    // Only the upper-case extension is tried as a library.
    EXPECT_NE(text.find("upper.PKX"), std::string::npos) << text;
    EXPECT_EQ(text.find("code.pkx"), std::string::npos) << text;
    EXPECT_EQ(text.find("noext"), std::string::npos) << text;
    EXPECT_EQ(Extension_CallKind(1, nullptr), EXTENSION_CALL_NONE);
    EXPECT_EQ(Extension_CallKind(3, nullptr), EXTENSION_CALL_NATIVE);  // processed, though unbound

    // Two files of one library: one load, one initialise call per file.
    EXPECT_EQ(CallReal(4), 2.0);
    void* first = nullptr;
    for (int32_t i = 0; i < DLL_FunctionCount(); ++i) {
        const DLL_RFunction* f = DLL_GetFunction(i);
        if (first == nullptr) first = f->handle;
        EXPECT_EQ(f->handle, first) << f->entryName;
    }

    // A package of the excluded origin binds nothing, but its functions are found.
    EXPECT_EQ(Extension_MaxId(), 5);
    EXPECT_EQ(Extension_FindFunction("n0"), 5);
    EXPECT_EQ(CallReal(50), -12345.0);  // no call, the result untouched
    LocalValue result;
    EXPECT_FALSE(Extension_CallById(nullptr, nullptr, 50, 0, nullptr, &result.v));

    // Binding one entry again reuses its record and takes the new description;
    // the argument limit holds for a reused record too.
    const std::string path = GetExecutableDirectory() + "extension_fixture.so";
    const int32_t numberFlags[1] = {0}, textFlags[1] = {1};
    const int32_t a = DLL_BindFunction(first, path.c_str(), "n1", 1, numberFlags, false);
    const int32_t b = DLL_BindFunction(first, path.c_str(), "n1", 1, textFlags, true);
    EXPECT_GE(a, 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(DLL_GetFunction(a)->argumentIsText[0], 1);
    EXPECT_EQ(DLL_GetFunction(a)->resultIsText, 1);
    EXPECT_EQ(DLL_BindFunction(first, path.c_str(), "n1", 17, nullptr, false), -1);
    EXPECT_EQ(DLL_BindFunction(nullptr, path.c_str(), "n1", 1, numberFlags, false), -1);
}

TEST_F(ExtensionLibraryTest, ExternalBuiltins)
{
    External_RegisterBuiltins();
    auto call = [](const char* name, std::vector<ExtArg> args) {
        int32_t id = -1;
        EXPECT_TRUE(Function_Lookup(name, &id)) << name;
        const char* found = nullptr;
        BuiltinFunction function = nullptr;
        int32_t count = 0;
        Function_GetByIndex(id, &found, &function, &count);
        std::vector<RValue> values(args.size() + 1);
        for (size_t i = 0; i < args.size(); ++i) {
            if (args[i].kind == ExtArg::Text) RValue_InitString(&values[i], args[i].text.c_str());
            else RValue_InitReal(&values[i], args[i].number);
        }
        RuntimeError_ClearLast();
        LocalValue result;
        try {
            function(result.v, nullptr, nullptr, int32_t(args.size()), values.data());
        } catch (const VQPKXException&) {
        }
        for (RValue& v : values) RValue_ReleaseIfRef(&v);
        return std::make_pair(RValue_Kind(&result.v) == VALUE_REAL ? result.v.real : -999.0,
                              std::string(RuntimeError_LastMessage()));
    };

    const auto defined = call("external_define", {T("extension_fixture.dll"), T("n1"), N(0), N(0), N(1), N(0)});
    EXPECT_GE(defined.first, 0.0) << defined.second;
    EXPECT_EQ(call("external_call", {N(defined.first), N(7)}).first, 7.0);
    EXPECT_EQ(call("external_call", {N(-1)}).first, -1.0);
    const auto mixed = call("external_define", {T("extension_fixture.dll"), T("tntn"), N(0), N(0), N(4), N(1), N(0), N(1), N(2)});
    EXPECT_EQ(call("external_call", {N(mixed.first), T("ab"), N(1), T("c"), N(1)}).first, 5.0);

    struct Refusal {
        std::vector<ExtArg> args;
        const char* message;
    } refusals[] = {
        {{T("extension_fixture.dll"), T("n0"), N(0), N(0), N(0), N(0)}, "Wrong number of arguments to external_define()"},
        {{T("extension_fixture.dll"), T("n0"), N(0), N(0)}, "Wrong number of arguments to external_define()"},
        {{T("extension_fixture.dll"), T("n17"), N(0), N(0), N(17), N(0), N(0), N(0), N(0), N(0), N(0), N(0), N(0), N(0),
          N(0), N(0), N(0), N(0), N(0), N(0), N(0), N(0)},
         "DLL functions can have at most 16 arguments"},
        {{T("extension_fixture.dll"), T("n5"), N(0), N(0), N(5), N(0), N(1), N(0), N(0), N(0)},
         "DLL functions with more than 4 arguments cannot have string arguments"},
        {{T("extension_fixture.dll"), T("absent"), N(0), N(0), N(0)}, "Error defining an external function."},
    };
    for (const Refusal& r : refusals) {
        const auto outcome = call("external_define", r.args);
        EXPECT_EQ(outcome.first, -1.0) << r.message;
        EXPECT_EQ(outcome.second, r.message);
    }

    call("external_free", {T("extension_fixture.dll")});
    EXPECT_EQ(call("external_call", {N(defined.first), N(7)}).first, 0.0);
    Function_FreeTable();
}

TEST_F(ExtensionLibraryTest, StartAndEndPasses)
{
    ExtensionFileDescription first = ExtFile(
        "extension_fixture.dll", {ExtFunction("fixture_init", 0), ExtFunction("fixture_final", 1),
                                  ExtFunction("fixture_init_calls", 2), ExtFunction("fixture_final_calls", 3),
                                  ExtFunction("fixture_init_with_argument", 4, {2})});
    first.initName = "fixture_init";
    first.finalName = "fixture_final";
    ExtensionFileDescription withArgument = ExtFile("extension_fixture.dll", {});
    withArgument.initName = "fixture_init_with_argument";
    ExtensionFileDescription none = ExtFile("extension_fixture.dll", {});
    none.initName = "";
    ExtensionChunk chunk;
    chunk.packages = {ExtPackage("Passes", {first, withArgument, none})};
    LoadAndBind(chunk);

    // A native function declared with an argument is never called by the pass.
    EXPECT_TRUE(Extension_RunInitializers());
    EXPECT_EQ(CallReal(2), 1.0);
    EXPECT_TRUE(Extension_RunFinalizers());
    EXPECT_EQ(CallReal(3), 1.0);

    // A missing function stops the pass before the files behind it.
    ExtensionFileDescription missing = ExtFile("extension_fixture.dll", {});
    missing.initName = "absent_init";
    chunk.packages = {ExtPackage("Passes", {missing, first})};
    ASSERT_TRUE(Load(chunk));
    bool ok = true;
    try {
        ok = Extension_RunInitializers();
    } catch (const VQPKXException&) {
        ok = false;
    }
    EXPECT_FALSE(ok);
    EXPECT_STREQ(RuntimeError_LastMessage(), "Could not locate initialization function absent_init");
    EXPECT_EQ(CallReal(2), 1.0);
}

int g_scriptRuns = 0;
RValue* ScriptInit(CInstance*, CInstance*, RValue* result, int32_t, RValue**)
{
    ++g_scriptRuns;
    return result;
}

// A script named like the library function runs instead of it, also for a
// package that takes no part in binding.
TEST_F(ExtensionLibraryTest, ScriptOfTheSameNameRunsInsteadOfTheLibrary)
{
    TestGame game;
    game.AddScriptFunction("fixture_init", &ScriptInit);
    ASSERT_TRUE(game.Load());
    ExtensionFileDescription file =
        ExtFile("extension_fixture.dll", {ExtFunction("fixture_init", 0), ExtFunction("fixture_init_calls", 1)});
    file.initName = "fixture_init";
    ExtensionPackageDescription excluded = ExtPackage("Excluded", {ExtFile("extension_fixture.dll", {})});
    excluded.origin = "QuillonGames";
    excluded.files[0].initName = "fixture_init";
    ExtensionChunk chunk;
    chunk.packages = {ExtPackage("Scripted", {file}), excluded};
    LoadAndBind(chunk);
    g_scriptRuns = 0;
    EXPECT_TRUE(Extension_RunInitializers());
    EXPECT_EQ(g_scriptRuns, 2);
    EXPECT_EQ(CallReal(1), 0.0);
}

}  // namespace
