// Why a library file failed to load, read from its first bytes; the file is
// never loaded. Libraries here are ELF shared objects; a Windows library is
// named as such, with the machine it was built for.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "Files/Extension/ExtensionLibrary.h"

namespace {

struct Machine {
    uint32_t value;
    const char* name;
};

constexpr Machine kPeMachines[] = {
    {0x0001, "TARGET_HOST"}, {0x014c, "x86/I386"},  {0x0162, "R3000"},     {0x0166, "R4000"},
    {0x0168, "R10000"},      {0x0169, "WCEMIPSV2"}, {0x0184, "ALPHA"},     {0x01a2, "SH3"},
    {0x01a3, "SH3DSP"},      {0x01a4, "SH3E"},      {0x01a6, "SH4"},       {0x01a8, "SH5"},
    {0x01c0, "ARM"},         {0x01c2, "THUMB"},     {0x01c4, "ARMNT"},     {0x01d3, "AM33"},
    {0x01f0, "POWERPC"},     {0x01f1, "POWERPCFP"}, {0x0200, "IA64"},      {0x0266, "MIPS16"},
    {0x0284, "ALPHA64"},     {0x0366, "MIPSFPU"},   {0x0466, "MIPSFPU16"}, {0x0520, "TRICORE"},
    {0x0cef, "CEF"},         {0x0ebc, "EBC"},       {0x8664, "x64/AMD64"}, {0x9041, "M32R"},
    {0xaa64, "ARM64"},       {0xc0ee, "CEE"},
};

constexpr Machine kElfMachines[] = {
    {2, "SPARC"},     {3, "x86"},       {8, "MIPS"},     {20, "PowerPC"},  {21, "PowerPC64"},
    {22, "S390"},     {40, "ARM"},      {43, "SPARCV9"}, {62, "x86-64"},   {183, "AArch64"},
    {243, "RISC-V"},  {258, "LoongArch"},
};

#if defined(__x86_64__)
constexpr uint32_t kOwnMachine = 62;
#elif defined(__aarch64__)
constexpr uint32_t kOwnMachine = 183;
#elif defined(__i386__)
constexpr uint32_t kOwnMachine = 3;
#elif defined(__arm__)
constexpr uint32_t kOwnMachine = 40;
#else
constexpr uint32_t kOwnMachine = 0;
#endif
constexpr int kOwnClass = sizeof(void*) == 8 ? 2 : 1;

const char* ElfMachineName(uint32_t machine)
{
    for (const Machine& m : kElfMachines)
        if (m.value == machine) return m.name;
    return "Unknown";
}

std::string Format(const char* format, auto... args)
{
    char text[512];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

struct File {
    int fd = -1;
    ~File()
    {
        if (fd >= 0) close(fd);
    }
    bool Read(uint64_t at, void* out, size_t n) const { return pread(fd, out, n, off_t(at)) == ssize_t(n); }
    bool U16(uint64_t at, uint32_t& v) const
    {
        uint8_t b[2];
        if (!Read(at, b, 2)) return false;
        v = uint32_t(b[0]) | (uint32_t(b[1]) << 8);
        return true;
    }
    bool U32(uint64_t at, uint32_t& v) const
    {
        uint8_t b[4];
        if (!Read(at, b, 4)) return false;
        v = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
        return true;
    }
    bool U64(uint64_t at, uint64_t& v) const
    {
        uint32_t lo = 0, hi = 0;
        if (!U32(at, lo) || !U32(at + 4, hi)) return false;
        v = uint64_t(lo) | (uint64_t(hi) << 32);
        return true;
    }
};

std::string DiagnoseWindows(const File& f, uint64_t size)
{
    uint32_t peAt = 0, signature = 0, machine = 0;
    if (!f.U32(60, peAt)) return "Couldn't read the PE offset from the file.";
    if (uint64_t(peAt) + 18 >= size || !f.U32(peAt, signature) || signature != 0x00004550 ||
        !f.U16(uint64_t(peAt) + 4, machine))
        return "The file is a Windows library (DLL), not a shared object.";
    return Format("The file is a Windows library (DLL) of type %u (%s), not a shared object.", machine,
                  PE_MachineName(machine));
}

std::string DiagnoseElf(const File& f, uint64_t size)
{
    uint8_t ident[6];
    uint32_t machine = 0;
    if (!f.Read(0, ident, sizeof ident) || !f.U16(18, machine)) return "Couldn't check the ELF signature for the file.";
    if (ident[4] != kOwnClass)
        return Format("Machine type mismatch - library is %d-bit, game is %d-bit.", ident[4] == 1 ? 32 : 64,
                      kOwnClass == 1 ? 32 : 64);
    if (ident[5] != 1) return "The file is not a little-endian shared object.";
    if (machine != kOwnMachine) {
        const bool common = machine == 3 || machine == 40 || machine == 62 || machine == 183;
        return Format("%s mismatch - library is type %u (%s), game is type %u (%s).",
                      common ? "Machine type" : "Possible machine type", machine, ElfMachineName(machine), kOwnMachine,
                      ElfMachineName(kOwnMachine));
    }
    if (kOwnClass == 2) {
        uint64_t headersAt = 0;
        uint32_t entrySize = 0, count = 0;
        if (!f.U64(32, headersAt) || !f.U16(54, entrySize) || !f.U16(56, count))
            return "Couldn't read the program header offset from the file.";
        if (headersAt + uint64_t(entrySize) * count > size)
            return Format("The file is not a valid shared object (file size of %lluB is too small to fit its "
                          "program headers at reported offset %llu).",
                          static_cast<unsigned long long>(size), static_cast<unsigned long long>(headersAt));
    }
    return "";
}

}  // namespace

const char* PE_MachineName(uint32_t machine)
{
    for (const Machine& m : kPeMachines)
        if (m.value == machine) return m.name;
    return "Unknown";
}

std::string DLL_DiagnoseFile(const char* path)
{
    struct stat st {};
    if (path == nullptr || stat(path, &st) != 0) return "File doesn't exist.";
    if (S_ISDIR(st.st_mode)) return "Path points to a directory, not a file.";
    File f;
    f.fd = open(path, O_RDONLY | O_CLOEXEC);
    if (f.fd < 0) return "Couldn't open the file for inspection.";
    const uint64_t size = uint64_t(st.st_size);
    if (size == 0) return "The file is empty.";
    if (size <= 64) return "The file is too small to be a valid DLL.";
    uint8_t magic[4];
    if (!f.Read(0, magic, 2)) return "Couldn't check the PE signature for the file.";
    if (magic[0] == 'M' && magic[1] == 'Z') return DiagnoseWindows(f, size);
    if (!f.Read(0, magic, 4)) return "Couldn't check the ELF signature for the file.";
    const uint32_t v = uint32_t(magic[0]) | (uint32_t(magic[1]) << 8);
    const uint32_t w = uint32_t(magic[2]) | (uint32_t(magic[3]) << 8);
    if (v != 0x457f || w != 0x464c) {
        const char* hint = "";
        if ((v == 0xface || v == 0xfacf) && w == 0xfeed) hint = " Looks like a Mac binary (DyLib).";
        if (v == 0xfeca && w == 0xbeba) hint = " Looks like a Mac binary (DyLib).";
        return Format("The file is not a valid shared object (expected a 0x464c457f signature, got 0x%04x%04x).%s", w,
                      v, hint);
    }
    return DiagnoseElf(f, size);
}
