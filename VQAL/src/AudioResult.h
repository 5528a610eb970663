#pragma once
// Result codes of the audio library's calls and the one last-error text that
// goes with a failure. A call that succeeds leaves the text as it was.
#include <cstdint>

enum VQALResult : int32_t {
    VQAL_OK = 0,
    VQAL_FAILED = 1,
    VQAL_NOT_INITIALISED = 2,
    VQAL_MISSING_ARGUMENT = 3,
    VQAL_WRONG_STATE = 4,
    VQAL_NOT_FOUND = 5,
    VQAL_NO_INSTANCE = 6,
    VQAL_OUT_OF_RANGE = 7,
    VQAL_NOTHING = 8,
};

// Formats the message into the 1024-byte last-error text (cut to fit) and
// answers code.
int32_t VQAL_ReportError(int32_t code, const char* format, ...) __attribute__((format(printf, 2, 3)));
const char* VQAL_GetLastError();

// The texts shared by many calls.
inline constexpr const char* kVQALNullParameter = "A given parameter was nullptr\n";

// A fixed message as the last error; answers code.
inline int32_t VQAL_ReportText(int32_t code, const char* text) { return VQAL_ReportError(code, "%s", text); }
// 3 with "A given parameter was nullptr".
inline int32_t VQAL_ReportNullParameter() { return VQAL_ReportText(VQAL_MISSING_ARGUMENT, kVQALNullParameter); }
