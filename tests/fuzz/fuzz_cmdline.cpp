// The command line: tokenised and its options applied. The options name log
// files; the consoles are silent and the files are turned off again after
// every input, so nothing is written.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "Files/Run/CommandLine.h"
#include "Files/Run/RunConsoles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 16)) return -1;
    Fuzz_QuietRuntime();
    const std::string text(reinterpret_cast<const char*>(data), size);
    ParseCommandLine(text.c_str());
    CommandLine_ResetForTests();
    RunConsoles_Configure(nullptr, nullptr);
    Fuzz_SilenceConsoles();
    return 0;
}
