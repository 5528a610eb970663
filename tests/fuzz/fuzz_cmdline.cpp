// The command line: tokenised and its options applied. The options name files
// (logs, recordings, profile dumps); the target runs in a folder of its own and
// turns the log files off again after every input, so nothing is written.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzFiles.h"
#include "FuzzSupport.h"
#include "Files/Run/CommandLine.h"
#include "Files/Run/RunConsoles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 16)) return -1;
    Fuzz_QuietRuntime();
    static bool moved = false;
    if (!moved) {
        Fuzz_MakeFileAreas();
        if (chdir(Fuzz_FileRoot().c_str()) != 0) std::abort();
        moved = true;
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    ParseCommandLine(text.c_str());
    CommandLine_ResetForTests();
    RunConsoles_Configure(nullptr, nullptr);
    Fuzz_SilenceConsoles();
    return 0;
}
