// The reason given for a library file that did not load.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/Files/Extension/ExtensionTestSupport.h"

namespace {

std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

void Put16(std::string& bytes, size_t at, uint16_t v)
{
    bytes[at] = char(v & 0xFF);
    bytes[at + 1] = char(v >> 8);
}

void Put32(std::string& bytes, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

// A Windows library's headers: "MZ", the PE offset at 60, "PE\0\0" and the machine.
std::string WindowsLibrary(uint16_t machine)
{
    std::string bytes(256, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    Put32(bytes, 60, 128);
    Put32(bytes, 128, 0x00004550);
    Put16(bytes, 132, machine);
    return bytes;
}

TEST(ExtensionDiagnoseTest, ReasonsByFile)
{
    TempFolder folder("diagnose");
    const std::string elf = Bytes(FixtureLibrary());
    ASSERT_GT(elf.size(), 200u);
    std::string otherMachine = elf;
    Put16(otherMachine, 18, 183);  // AArch64
    std::string riscv = elf;
    Put16(riscv, 18, 243);
    std::string otherClass = elf;
    otherClass[4] = 1;
    std::string machO(100, '\0');
    Put32(machO, 0, 0xfeedfacf);

    struct Case {
        const char* name;
        std::string bytes;  // written unless the case is a folder or missing
        const char* expected;
    } cases[] = {
        {"library.so", elf, ""},
        {"empty.so", "", "The file is empty."},
        {"ten.so", "0123456789", "The file is too small to be a valid DLL."},
        {"windows.so", WindowsLibrary(0x8664),
         "The file is a Windows library (DLL) of type 34404 (x64/AMD64), not a shared object."},
        {"arm64.so", WindowsLibrary(0xaa64),
         "The file is a Windows library (DLL) of type 43620 (ARM64), not a shared object."},
        {"arm.so", otherMachine, "Machine type mismatch - library is type 183 (AArch64), game is type 62 (x86-64)."},
        {"riscv.so", riscv, "Possible machine type mismatch - library is type 243 (RISC-V), game is type 62 (x86-64)."},
        {"thirty-two.so", otherClass, "Machine type mismatch - library is 32-bit, game is 64-bit."},
        {"truncated.so", elf.substr(0, 100),
         "The file is not a valid shared object (file size of 100B is too small to fit its program headers at "
         "reported offset 64)."},
        {"macho.so", machO,
         "The file is not a valid shared object (expected a 0x464c457f signature, got 0xfeedfacf). Looks like a "
         "Mac binary (DyLib)."},
        {"text.so", std::string(80, 'a'),
         "The file is not a valid shared object (expected a 0x464c457f signature, got 0x61616161)."},
    };
    for (const Case& c : cases) {
        Write(folder.path + c.name, c.bytes);
        EXPECT_EQ(DLL_DiagnoseFile((folder.path + c.name).c_str()), c.expected) << c.name;
    }
    EXPECT_EQ(DLL_DiagnoseFile((folder.path + "missing.so").c_str()), "File doesn't exist.");
    EXPECT_EQ(DLL_DiagnoseFile(folder.path.c_str()), "Path points to a directory, not a file.");

    EXPECT_STREQ(PE_MachineName(0x014c), "x86/I386");
    EXPECT_STREQ(PE_MachineName(0xc0ee), "CEE");
    EXPECT_STREQ(PE_MachineName(0x1234), "Unknown");
}

}  // namespace
