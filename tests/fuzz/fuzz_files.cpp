// Text and binary files: the input's last bytes choose a sequence of reads,
// the rest is the file, opened through the file built-ins as a text file and
// as a binary file and read that way.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzFiles.h"
#include "FuzzSupport.h"
#include "Files/Code/ObjectTeardown.h"
#include "Files/Code/ScriptError.h"
#include "Files/Function/BuiltinTestCall.h"
#include "Files/Support/BinaryFile.h"
#include "Files/Support/TextFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20)) return -1;
    Fuzz_QuietRuntime();
    FuzzedDataProvider input(data, size);
    std::vector<uint8_t> reads = input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, 48));
    std::vector<uint8_t> file = input.ConsumeRemainingBytes<uint8_t>();
    Fuzz_WriteBundleFile("in.dat", file.data(), file.size());

    try {
        const int text = int(Call("file_text_open_read", {"in.dat"}).Real());
        const int bin = int(Call("file_bin_open", {"in.dat", 0}).Real());
        for (uint8_t read : reads) {
            switch (read % 9) {
            case 0: Call("file_text_read_string", {text}); break;
            case 1: Call("file_text_read_real", {text}); break;
            case 2: Call("file_text_readln", {text}); break;
            case 3: Call("file_text_eof", {text}); break;
            case 4: Call("file_text_eoln", {text}); break;
            case 5: Call("file_bin_read_byte", {bin}); break;
            case 6: Call("file_bin_seek", {bin, int(read / 9) - 4}); break;
            case 7: Call("file_bin_position", {bin}); break;
            default: Call("file_bin_size", {bin}); break;
            }
        }
        Call("file_text_close", {text});
        Call("file_bin_close", {bin});
    } catch (const VQPKXException&) {
        // A runtime error raised for a script's misuse, not a fault of the reader.
    }
    TextFile_ResetTable();
    BinaryFile_ResetTable();
    Objects_DestroyAllForTests();
    return 0;
}
