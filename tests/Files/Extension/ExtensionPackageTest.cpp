// The package model read from the "EXTN" chunk, its option queries, and
// damaged chunks.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/Files/Extension/ExtensionTestSupport.h"

namespace {

using ExtensionPackageTest = ExtensionTest;

ExtensionChunk OptionsChunk()
{
    ExtensionPackageDescription p = ExtPackage("Options", {});
    p.version = "2.5.1";
    p.options = {{"yes", "True", 0}, {"lower", "true", 0}, {"upper", "TRUE", 0}, {"ratio", "3.7", 1},
                 {"label", "hello", 2}, {"odd", "x", 3},      {"dup", "1", 1},      {"dup", "2", 1}};
    ExtensionChunk chunk;
    chunk.packages = {std::nullopt, p};
    return chunk;
}

TEST_F(ExtensionPackageTest, PackagesFunctionsAndArgumentTypes)
{
    std::vector<int32_t> twenty(20, 1);
    twenty[17] = 1;
    ExtensionChunk chunk;
    chunk.packages = {std::nullopt,
                      ExtPackage("Pack", {ExtFile("script.pkx", {ExtFunction("first", 3, {1, 2}, 1),
                                                                ExtFunction("wide", 7, twenty)}),
                                          ExtFile("other.pkx", {ExtFunction("first", 9)})})};
    ASSERT_TRUE(Load(chunk)) << GameData_LoadError();

    ASSERT_EQ(Extension_PackageCount(), 2);
    EXPECT_EQ(Extension_Package(0), nullptr);  // an empty slot
    EXPECT_EQ(Extension_FindPackage("Pack"), 1);
    EXPECT_EQ(Extension_FindPackage("pack"), -1);  // names compare exactly
    EXPECT_EQ(Extension_FindPackage("Missing"), -1);

    CExtensionPackage* p = Extension_Package(1);
    EXPECT_FALSE(p->origin.has_value());
    ASSERT_EQ(p->FileCount(), 2);
    CExtensionFunction* first = p->FindFunction("first");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->id, 3);  // the first file's, in file order
    EXPECT_EQ(first->returnType, 1);
    EXPECT_EQ(first->ArgumentType(0), 1);
    EXPECT_EQ(first->ArgumentType(1), 2);

    CExtensionFunction* wide = p->FindFunction("wide");
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->argumentCount, 20);  // the declared count stays
    EXPECT_EQ(wide->ArgumentType(15), 1);
    EXPECT_EQ(wide->ArgumentType(17), 2);  // only 16 types are kept
    EXPECT_EQ(p->FindFunction("First"), nullptr);

    // Counts: negative counts count as 0; access outside the range is null.
    CExtensionFile* file = p->File(0);
    file->SetFunctionCount(-3);
    EXPECT_EQ(file->FunctionCount(), 0);
    EXPECT_EQ(file->Function(0), nullptr);
    EXPECT_EQ(p->File(2), nullptr);
    EXPECT_EQ(p->Option(-1), nullptr);

    // A fresh package has a temporary origin.
    CExtensionPackage fresh;
    ASSERT_TRUE(fresh.origin.has_value());
    EXPECT_EQ(fresh.origin->rfind("temp", 0), 0u);
    EXPECT_LT(std::stoi(fresh.origin->substr(4)), 999);
}

TEST_F(ExtensionPackageTest, OptionValuesDecodeByKind)
{
    ASSERT_TRUE(Load(OptionsChunk())) << GameData_LoadError();
    const int32_t p = Extension_FindPackage("Options");
    ASSERT_EQ(p, 1);
    EXPECT_STREQ(Extension_GetVersion(p), "2.5.1");

    struct Case {
        const char* option;
        uint32_t kind;
        double real;
        const char* text;
    } cases[] = {
        {"yes", VALUE_BOOL, 1.0, nullptr},
        {"lower", VALUE_BOOL, 0.0, nullptr},  // only "True" reads as true
        {"upper", VALUE_BOOL, 0.0, nullptr},
        {"ratio", VALUE_REAL, double(3.7f), nullptr},  // single precision, widened
        {"label", VALUE_STRING, 0.0, "hello"},
        {"odd", VALUE_UNDEFINED, 0.0, nullptr},  // kind 3
        {"missing", VALUE_UNDEFINED, 0.0, nullptr},
    };
    for (const Case& c : cases) {
        LocalValue v;
        Extension_GetOptionValue(p, c.option, &v.v);
        EXPECT_EQ(RValue_Kind(&v.v), c.kind) << c.option;
        if (c.kind == VALUE_BOOL || c.kind == VALUE_REAL) {
            EXPECT_EQ(v.v.real, c.real) << c.option;
        }
        if (c.text != nullptr) {
            EXPECT_STREQ(RValue_StringText(&v.v), c.text);
        }
    }
    EXPECT_NE(double(3.7f), 3.7);

    LocalValue count, names, all, outside;
    Extension_GetOptionCount(p, &count.v);
    EXPECT_EQ(count.v.real, 8.0);
    Extension_GetOptionCount(5, &outside.v);
    EXPECT_EQ(RValue_Kind(&outside.v), VALUE_UNDEFINED);
    Extension_GetOptionNames(p, &names.v);
    ASSERT_EQ(RValue_Kind(&names.v), VALUE_ARRAY);
    EXPECT_EQ(names.v.arr->length, 8);
    EXPECT_STREQ(RValue_StringText(ArrayRef_ItemAt(names.v.arr, 3)), "ratio");

    // Two options of one name: the struct holds the first one's value.
    Extension_GetOptions(p, &all.v);
    ASSERT_EQ(RValue_Kind(&all.v), VALUE_OBJECT);
    RValue* dup = all.v.obj->FindProperty("dup");
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(dup->real, 1.0);
    Extension_GetOptions(-1, &outside.v);
    EXPECT_EQ(RValue_Kind(&outside.v), VALUE_UNDEFINED);
}

// Each damage names the chunk, fails the read and leaves no package behind.
TEST_F(ExtensionPackageTest, DamagedChunksFailCleanly)
{
    ExtensionChunk chunk;
    chunk.packages = {ExtPackage("Pack", {ExtFile("lib.dll", {ExtFunction("f", 4, {1, 2})})})};
    chunk.packages[0]->options = {{"o", "v", 2}};
    DataFileWriter w;
    chunk.AddTo(w);
    const std::vector<uint8_t> good = w.Build();
    const DataFileWriter::Placed placed = *w.Find("EXTN");
    const uint32_t package = w.LabelOffset("EXTN:x0");
    const uint32_t file = w.LabelOffset("EXTN:x0f0");
    const uint32_t function = w.LabelOffset("EXTN:x0f0n0");
    const uint32_t options = w.LabelOffset("EXTN:x0options");
    ASSERT_NE(function, 0u);
    const uint32_t past = uint32_t(good.size()) + 100;

    struct Damage {
        const char* what;
        uint32_t at;
        uint32_t value;
        const char* message;
    } damages[] = {
        {"package count", placed.payloadAt, 1000000, "EXTN"},
        {"package offset", placed.payloadAt + 4, past, "extension package"},
        {"name text", package + 4, past, "extension name"},
        {"file list", package + 16, past, "extension file"},
        {"file offset", w.LabelOffset("EXTN:x0files") + 4, uint32_t(good.size()) - 4, "extension file"},
        {"function count", file + 16, 0x40000000, "extension function list"},
        {"negative function count", file + 16, 0xFFFFFFFF, "negative"},
        {"function id too large", function + 4, 1048576, "id 1048576"},
        {"negative function id", function + 4, 0xFFFFFFFF, "id -1"},
        {"argument count", function + 20, 5000, "argument types"},
        {"negative argument count", function + 20, 0xFFFFFFF0, "negative"},
        {"option count", options, 0x7FFFFFFF, "extension option"},
    };
    for (const Damage& d : damages) {
        m_image = good;
        WriteLE32(m_image.data() + d.at, d.value);
        EXPECT_FALSE(ReadChunk(placed.payloadAt, placed.length)) << d.what;
        EXPECT_NE(GameData_LoadError().find("EXTN"), std::string::npos) << d.what << ": " << GameData_LoadError();
        EXPECT_NE(GameData_LoadError().find(d.message), std::string::npos) << d.what << ": " << GameData_LoadError();
        EXPECT_EQ(Extension_PackageCount(), 0) << d.what;
    }
    // The largest id reads.
    m_image = good;
    WriteLE32(m_image.data() + function + 4, 1048575);
    EXPECT_TRUE(ReadChunk(placed.payloadAt, placed.length)) << GameData_LoadError();
}

}  // namespace
