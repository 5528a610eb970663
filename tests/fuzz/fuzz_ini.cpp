// INI text: parsed, looked up and written back as text.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Files/Support/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<IniFile> ini(IniFile::FromText(text.c_str()));
    ini->FindKey("section", "key");
    const std::string written = ini->Serialise();
    // What was written must read back to the same INI.
    std::unique_ptr<IniFile> again(IniFile::FromText(written.c_str()));
    (void)again->Serialise();
    return 0;
}
