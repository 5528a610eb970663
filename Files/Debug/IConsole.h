#pragma once
// The console interface every console of the runner implements.
#include <cstdarg>

class tagIConsole {
public:
    constexpr tagIConsole() = default;
    virtual ~tagIConsole() = default;
    // Answers true.
    virtual bool Query() = 0;
    // printf-style text; what happens with it is the console's business.
    virtual void Output(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;

protected:
    tagIConsole(const tagIConsole&) = default;
    tagIConsole& operator=(const tagIConsole&) = default;
};
