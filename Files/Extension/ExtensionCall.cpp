// Calling a bound library entry with the runner's values. The native
// signature is picked from a table built at compile time: every mix of up to
// four text and number arguments, and five to sixteen numbers, each with a
// number or a text result.
#include <array>
#include <type_traits>
#include <utility>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/ArgGetters.h"
#include "Files/Code/String.h"
#include "Files/Code/Value.h"
#include "Files/Extension/ExtensionLibrary.h"
#include "Files/Run/CommandLine.h"
#include "Platform/Mutex.h"

namespace {

template <typename R>
using Shape = R (*)(void* entry, const double* numbers, const char* const* texts);

template <bool Text>
auto Slot(const double* numbers, const char* const* texts, size_t i)
{
    if constexpr (Text) return texts[i];
    else return numbers[i];
}

template <typename R, unsigned Mask, size_t... I>
R CallShape(void* entry, const double* numbers, const char* const* texts)
{
    using Entry = R (*)(std::conditional_t<((Mask >> I) & 1u) != 0, const char*, double>...);
    return reinterpret_cast<Entry>(entry)(Slot<((Mask >> I) & 1u) != 0>(numbers, texts, I)...);
}

template <typename R, unsigned Mask, size_t... I>
constexpr Shape<R> MakeShape(std::index_sequence<I...>)
{
    return &CallShape<R, Mask, I...>;
}

// Mixed shapes: entry (2^count - 1 + mask) for count 0..4; bit i of the mask
// set for a text argument i.
template <typename R, size_t K>
constexpr Shape<R> MixedShape()
{
    constexpr size_t count = K == 0 ? 0 : K < 3 ? 1 : K < 7 ? 2 : K < 15 ? 3 : 4;
    constexpr unsigned mask = unsigned(K - ((size_t(1) << count) - 1));
    return MakeShape<R, mask>(std::make_index_sequence<count>{});
}
template <typename R, size_t... K>
constexpr std::array<Shape<R>, sizeof...(K)> MixedTable(std::index_sequence<K...>)
{
    return {MixedShape<R, K>()...};
}
// Number shapes: entry n - 5 for n = 5..16.
template <typename R, size_t... K>
constexpr std::array<Shape<R>, sizeof...(K)> NumberTable(std::index_sequence<K...>)
{
    return {MakeShape<R, 0u>(std::make_index_sequence<K + 5>{})...};
}

constexpr auto kMixedNumber = MixedTable<double>(std::make_index_sequence<31>{});
constexpr auto kMixedText = MixedTable<const char*>(std::make_index_sequence<31>{});
constexpr auto kNumbersNumber = NumberTable<double>(std::make_index_sequence<12>{});
constexpr auto kNumbersText = NumberTable<const char*>(std::make_index_sequence<12>{});

struct FrameLock {
    FrameLock() : mutex(Buffer_FrameMutex()) { RunnerMutex_Lock(mutex); }
    ~FrameLock() { RunnerMutex_Unlock(mutex); }
    RunnerMutex* mutex;
};

using BuiltinEntry = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);

}  // namespace

void DLL_CallFunction(CInstance* self, CInstance* other, int32_t index, int32_t argc, RValue* args, RValue* result)
{
    RValue_SetReal(result, 0.0);
    const DLL_RFunction* f = DLL_GetFunction(index);
    if (f == nullptr || f->handle == nullptr || f->entry == nullptr) return;
    if (f->form == 2) {
        FrameLock lock;
        reinterpret_cast<BuiltinEntry>(f->entry)(*result, self, other, argc, args);
        return;
    }
    if (argc != f->argumentCount || argc < 0 || argc > 16) return;

    double numbers[16] = {};
    const char* texts[16] = {};
    for (int32_t i = 0; i < argc; ++i) {
        switch (RValue_Kind(&args[i])) {
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
        case VALUE_REF: numbers[i] = ArgAsReal(args, i); break;
        case VALUE_PTR: texts[i] = static_cast<const char*>(args[i].ptr); break;
        case VALUE_STRING: texts[i] = RValue_StringText(&args[i]); break;
        default: break;
        }
    }
    if (g_RunOptions.externalCallsIgnored) return;

    unsigned mask = 0;
    for (int32_t i = 0; i < argc && i < 4; ++i)
        if (f->argumentIsText[i] != 0) mask |= 1u << i;
    const size_t mixed = (size_t(1) << argc) - 1 + mask;
    FrameLock lock;
    if (f->resultIsText != 0) {
        const char* text = argc <= 4 ? kMixedText[mixed](f->entry, numbers, texts)
                                     : kNumbersText[size_t(argc - 5)](f->entry, numbers, texts);
        RValue_AssignString(result, text != nullptr ? text : "");
    } else {
        const double number = argc <= 4 ? kMixedNumber[mixed](f->entry, numbers, texts)
                                        : kNumbersNumber[size_t(argc - 5)](f->entry, numbers, texts);
        RValue_SetReal(result, number);
    }
}
