#pragma once
// Runs independent pieces of the generation on a few threads: each piece's
// output depends only on its own input, so the bytes do not depend on which
// thread took which piece.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace gamedata {

// Calls work(i) once for every i below count, on up to four threads (the
// calling one among them).
template <class Work>
void ForEachOnThreads(size_t count, const Work& work)
{
    std::atomic<size_t> next{0};
    auto run = [&] {
        for (size_t i; (i = next.fetch_add(1)) < count;) work(i);
    };
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::vector<std::thread> pool;
    for (unsigned k = 1; k < threads && k < count; ++k) pool.emplace_back(run);
    run();
    for (std::thread& t : pool) t.join();
}

}  // namespace gamedata
