// A backing run on a thread of its own. The OpenGL driver here is a software
// one: shading and binning the vertices of a draw happens on the thread that
// issues it, so the program's thread only queues work and goes on.
//
// Calls without a result (draws, writes, copies, clears, presents) are queued
// with copies of what they read that the caller may change afterwards (the
// pipeline state, the constant buffers' memory, the data written). Calls with
// a result, and the destruction of objects queued work may read, wait for
// the queue to drain first, so everything that reads back sees every earlier
// draw. Presenting waits for the previous frame's present only: the caller
// never runs more than one frame ahead.
//
// Dynamic buffers without a memory copy are mapped into memory of our own
// (a shadow of the buffer): the caller writes there without waiting, and each
// draw uploads, just before it runs, the vertex range it reads. A discarding
// map moves to another chunk of memory when queued draws still read the
// current one, as a driver renames a buffer.
#include <SDL2/SDL.h>
#include <malloc.h>
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "compat/d3d11/internal.h"

namespace d3d11::detail {

namespace {

// The driver allocates and frees blocks of megabytes for every long draw.
// With the allocator's defaults those come from fresh mappings that are
// unmapped again when freed (or trimmed off the thread's heap), so each
// frame pays the page faults of touching them anew and the unmapping stops
// the other threads to flush their address translations. Freed memory is
// kept for reuse instead, which the process pays for in a few megabytes.
void KeepFreedMemory()
{
    static const bool done = [] {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
        return true;
    }();
    (void)done;
}

struct Chunk {
    std::unique_ptr<uint8_t[]> bytes;
    uint64_t lastUse = 0;  // the last queued command reading it
};

struct Shadow {
    uint32_t size = 0;
    std::vector<std::unique_ptr<Chunk>> chunks;
    Chunk* current = nullptr;
    // The range uploaded since the last map, so that draws reading it again skip it.
    uint64_t uploadedFrom = 0, uploadedTo = 0;
    bool discarded = false;  // the next upload may drop the buffer's old contents
};

struct Upload {
    BufferImpl* buffer;
    const uint8_t* from;  // in a chunk kept until the draw has run
    uint32_t offset, size;
    bool discard;
};

struct DrawWork {
    PipelineState state;
    uint32_t count = 0, start = 0;
    std::vector<uint8_t> constants;
    uint32_t constantAt[2 * kMaxConstantBuffers] = {};
    uint32_t constantSize[2 * kMaxConstantBuffers] = {};
    bool hasConstant[2 * kMaxConstantBuffers] = {};
    std::vector<Upload> uploads;
    bool indexed = false;
    int32_t baseVertex = 0;
};

// The caller's side of an index buffer without a shadow, with the smallest
// and largest index of each block of kIndexBlock indices (of the width last
// drawn with), so that the range a draw reads costs a look at its ends and
// one value per block rather than at every index.
constexpr uint32_t kIndexBlock = 256;
struct IndexCopy {
    std::vector<uint8_t> bytes;
    bool blocksWide = false;
    bool blocksKnown = false;
    std::vector<uint32_t> blockLowest, blockHighest;
};

uint32_t IndexAt(const uint8_t* bytes, uint64_t element, bool wide)
{
    if (wide) {
        uint32_t index;
        std::memcpy(&index, bytes + element * 4, 4);
        return index;
    }
    uint16_t narrow;
    std::memcpy(&narrow, bytes + element * 2, 2);
    return narrow;
}

void ScanIndices(const uint8_t* bytes, uint64_t from, uint64_t to, bool wide, uint32_t* lo, uint32_t* hi)
{
    for (uint64_t e = from; e < to; ++e) {
        const uint32_t index = IndexAt(bytes, e, wide);
        *lo = std::min(*lo, index);
        *hi = std::max(*hi, index);
    }
}

void BuildIndexBlocks(IndexCopy& copy, bool wide)
{
    const uint64_t elements = copy.bytes.size() / (wide ? 4 : 2);
    const uint64_t blocks = elements / kIndexBlock;
    copy.blockLowest.assign(blocks, 0);
    copy.blockHighest.assign(blocks, 0);
    for (uint64_t b = 0; b < blocks; ++b) {
        uint32_t lo = 0xFFFFFFFFu, hi = 0;
        ScanIndices(copy.bytes.data(), b * kIndexBlock, (b + 1) * kIndexBlock, wide, &lo, &hi);
        copy.blockLowest[b] = lo;
        copy.blockHighest[b] = hi;
    }
    copy.blocksWide = wide;
    copy.blocksKnown = true;
}

class ThreadedBackend final : public Backend {
public:
    explicit ThreadedBackend(std::unique_ptr<Backend> inner) : m_inner(std::move(inner))
    {
        KeepFreedMemory();
        m_thread = std::thread([this] { Run(); });
        pthread_setname_np(m_thread.native_handle(), "pkx-render");
        if (pthread_getcpuclockid(m_thread.native_handle(), &m_clock) == 0) m_hasClock = true;
    }

    ~ThreadedBackend() override
    {
        Call([this] { m_inner->Shutdown(); });
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
            m_wake.notify_one();
        }
        m_thread.join();
        m_shadows.clear();
        m_inner.reset();  // its windows belong to this thread
    }

    HRESULT Init() override
    {
        HRESULT hr = m_inner->Prepare();
        if (Failed(hr)) return hr;
        return Call([this] { return m_inner->Init(); });
    }

    // Set by Init and read-only afterwards.
    bool Recording() const override { return m_inner->Recording(); }
    FeatureLevel MaxFeatureLevel() const override { return m_inner->MaxFeatureLevel(); }
    void DescribeAdapter(AdapterDesc* desc) const override { m_inner->DescribeAdapter(desc); }
    double RefreshRate() const override { return m_inner->RefreshRate(); }
    uint32_t FormatSupport(Format format) const override { return m_inner->FormatSupport(format); }
    uint32_t MultisampleLevels(Format format, uint32_t count) const override
    {
        return m_inner->MultisampleLevels(format, count);
    }
    bool Occluded(void* window) const override { return m_inner->Occluded(window); }

    Rect OutputRect() const override
    {
        const_cast<ThreadedBackend*>(this)->Drain();
        return m_inner->OutputRect();
    }

    HRESULT CreateBuffer(BufferImpl& buffer, const void* initial) override
    {
        HRESULT hr = Call([&] { return m_inner->CreateBuffer(buffer, initial); });
        if (Succeeded(hr) && (buffer.desc.BindFlags & BIND_INDEX_BUFFER) && buffer.desc.Usage != Usage::DYNAMIC) {
            IndexCopy& copy = m_indexCopies[&buffer];
            copy.bytes.assign(buffer.desc.ByteWidth, 0);
            if (initial) std::memcpy(copy.bytes.data(), initial, copy.bytes.size());
        }
        return hr;
    }
    void DestroyBuffer(BufferImpl& buffer) override
    {
        Drain();
        m_shadows.erase(&buffer);
        m_indexCopies.erase(&buffer);
        Call([&] { m_inner->DestroyBuffer(buffer); });
    }
    HRESULT CreateTexture(TextureImpl& texture, const SubresourceData* initial) override
    {
        return Call([&] { return m_inner->CreateTexture(texture, initial); });
    }
    void DestroyTexture(TextureImpl& texture) override
    {
        Call([&] { m_inner->DestroyTexture(texture); });
    }
    void DestroySampler(SamplerImpl& sampler) override
    {
        Call([&] { m_inner->DestroySampler(sampler); });
    }
    void DestroyShader(const Object& shader) override
    {
        Call([&] { m_inner->DestroyShader(shader); });
    }
    HRESULT CheckProgramSource(bool vertex, const std::string& glsl) override
    {
        return Call([&] { return m_inner->CheckProgramSource(vertex, glsl); });
    }
    void DestroyLayout(const InputLayoutImpl& layout) override
    {
        Call([&] { m_inner->DestroyLayout(layout); });
    }

    void* MapBuffer(BufferImpl& buffer, MapType type) override
    {
        Shadow& shadow = ShadowOf(buffer);
        if (type == MapType::WRITE_DISCARD) {
            if (shadow.current->lastUse > m_done.load(std::memory_order_acquire)) {
                Chunk* free = nullptr;
                const uint64_t done = m_done.load(std::memory_order_acquire);
                for (auto& c : shadow.chunks)
                    if (c->lastUse <= done) free = c.get();
                if (!free) free = NewChunk(shadow);
                shadow.current = free;
            }
            shadow.discarded = true;
        }
        shadow.uploadedFrom = shadow.uploadedTo = 0;
        return shadow.current->bytes.get();
    }
    void UnmapBuffer(BufferImpl& buffer) override {}

    void WriteBuffer(BufferImpl& buffer, uint32_t offset, uint32_t size, const void* data) override
    {
        if (auto found = m_shadows.find(&buffer); found != m_shadows.end()) {
            Drain();
            std::memmove(found->second.current->bytes.get() + offset, data, size);
            found->second.uploadedFrom = found->second.uploadedTo = 0;
            return;
        }
        if (auto copy = m_indexCopies.find(&buffer); copy != m_indexCopies.end()) {
            std::memmove(copy->second.bytes.data() + offset, data, size);
            copy->second.blocksKnown = false;
        }
        std::vector<uint8_t> bytes(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        Queue([this, &buffer, offset, bytes = std::move(bytes)] {
            m_inner->WriteBuffer(buffer, offset, static_cast<uint32_t>(bytes.size()), bytes.data());
        });
    }
    void ReadBuffer(BufferImpl& buffer, uint32_t offset, uint32_t size, void* out) override
    {
        if (auto found = m_shadows.find(&buffer); found != m_shadows.end()) {
            std::memcpy(out, found->second.current->bytes.get() + offset, size);
            return;
        }
        Call([&] { m_inner->ReadBuffer(buffer, offset, size, out); });
    }
    void CopyBuffer(BufferImpl& dst, uint32_t dstOffset, BufferImpl& src, uint32_t srcOffset, uint32_t size) override
    {
        if (auto found = m_shadows.find(&src); found != m_shadows.end()) {
            const uint8_t* from = found->second.current->bytes.get() + srcOffset;
            WriteBuffer(dst, dstOffset, size, from);
            return;
        }
        if (m_shadows.count(&dst)) {
            // The copy lands in the buffer itself: its shadow is taken again at the next map.
            Drain();
            m_shadows.erase(&dst);
        }
        m_indexCopies.erase(&dst);  // its indices are no longer known here
        Queue([this, &dst, dstOffset, &src, srcOffset, size] {
            m_inner->CopyBuffer(dst, dstOffset, src, srcOffset, size);
        });
    }

    void WriteTexture(TextureImpl& texture, uint32_t level, const Box& box, const void* data,
                      uint32_t rowPitch) override
    {
        const Format format = texture.desc.Format;
        const uint32_t rowBytes = RowPitch(format, box.right - box.left);
        const uint32_t rows = RowCount(format, box.bottom - box.top);
        std::vector<uint8_t> tight(static_cast<size_t>(rowBytes) * rows);
        for (uint32_t r = 0; r < rows; ++r)
            std::memcpy(tight.data() + static_cast<size_t>(r) * rowBytes,
                        static_cast<const uint8_t*>(data) + static_cast<size_t>(r) * rowPitch, rowBytes);
        Queue([this, &texture, level, box, rowBytes, tight = std::move(tight)] {
            m_inner->WriteTexture(texture, level, box, tight.data(), rowBytes);
        });
    }
    void ReadTexture(TextureImpl& texture, uint32_t level, const Box& box, void* out, uint32_t rowPitch) override
    {
        Call([&] { m_inner->ReadTexture(texture, level, box, out, rowPitch); });
    }
    void CopyTexture(TextureImpl& dst, uint32_t dstLevel, uint32_t x, uint32_t y, TextureImpl& src, uint32_t srcLevel,
                     const Box& box) override
    {
        Queue([this, &dst, dstLevel, x, y, &src, srcLevel, box] {
            m_inner->CopyTexture(dst, dstLevel, x, y, src, srcLevel, box);
        });
    }
    void Resolve(TextureImpl& dst, uint32_t dstLevel, TextureImpl& src) override
    {
        Queue([this, &dst, dstLevel, &src] { m_inner->Resolve(dst, dstLevel, src); });
    }
    void ClearTarget(RtvImpl& view, const float colour[4]) override
    {
        Queue([this, &view, c0 = colour[0], c1 = colour[1], c2 = colour[2], c3 = colour[3]] {
            const float c[4] = {c0, c1, c2, c3};
            m_inner->ClearTarget(view, c);
        });
    }
    void ClearDepthStencil(DsvImpl& view, uint32_t flags, float depth, uint8_t stencil) override
    {
        Queue([this, &view, flags, depth, stencil] { m_inner->ClearDepthStencil(view, flags, depth, stencil); });
    }
    void Draw(const PipelineState& state, uint32_t count, uint32_t start) override
    {
        QueueDraw(state, count, start, false, 0);
    }
    void DrawIndexed(const PipelineState& state, uint32_t count, uint32_t startIndex, int32_t baseVertex) override
    {
        QueueDraw(state, count, startIndex, true, baseVertex);
    }
    void Flush() override
    {
        Queue([this] { m_inner->Flush(); });
    }

    HRESULT AttachWindow(void* window) override
    {
        return Call([&] { return m_inner->AttachWindow(window); });
    }
    void DetachWindow(void* window) override
    {
        Call([&] { m_inner->DetachWindow(window); });
    }
    void WindowSize(void* window, uint32_t* width, uint32_t* height) override
    {
        m_inner->WindowSize(window, width, height);
    }
    HRESULT Present(void* window, TextureImpl& backBuffer, uint32_t syncInterval) override
    {
        if (m_inner->Occluded(window)) return DXGI_STATUS_OCCLUDED;
        const uint64_t previous = m_lastPresent;
        m_lastPresent = Queue([this, window, &backBuffer, syncInterval] {
            m_inner->Present(window, backBuffer, syncInterval);
        });
        WaitFor(previous);
        return S_OK;
    }
    HRESULT SetFullscreen(void* window, bool fullscreen) override
    {
        Drain();
        return m_inner->SetFullscreen(window, fullscreen);
    }

    void RunWithContext(const std::function<void()>& work) override
    {
        Call([&] { m_inner->RunWithContext(work); });
    }

    void Forget() override
    {
        if (m_done.load(std::memory_order_acquire) < m_queued) Drain();
    }

    double ThreadSeconds() const override
    {
        timespec t{};
        if (!m_hasClock || clock_gettime(m_clock, &t) != 0) return 0;
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    }

private:
    using Command = std::function<void()>;

    // Returns the command's number: it has run once m_done reaches it.
    uint64_t Queue(Command command)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending.push_back(std::move(command));
        m_wake.notify_one();
        return ++m_queued;
    }

    void WaitFor(uint64_t number)
    {
        if (m_done.load(std::memory_order_acquire) >= number) return;
        std::unique_lock<std::mutex> lock(m_mutex);
        m_waiting = true;
        m_finished.wait(lock, [&] { return m_done.load(std::memory_order_relaxed) >= number; });
        m_waiting = false;
    }

    void Drain() { WaitFor(m_queued); }

    // Runs `f` on the thread after everything queued, and waits for it.
    template <class F>
    auto Call(F f) -> decltype(f())
    {
        using Result = decltype(f());
        if constexpr (std::is_void_v<Result>) {
            WaitFor(Queue(f));
        } else {
            Result result{};
            WaitFor(Queue([&] { result = f(); }));
            return result;
        }
    }

    void Run()
    {
        std::vector<Command> batch;
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return m_stop || !m_pending.empty(); });
            if (m_pending.empty()) break;  // stopping, with nothing left
            batch.swap(m_pending);
            lock.unlock();
            for (Command& command : batch) {
                command();
                command = nullptr;  // what it kept goes before it counts as done
                std::lock_guard<std::mutex> done(m_mutex);
                m_done.store(m_done.load(std::memory_order_relaxed) + 1, std::memory_order_release);
                if (m_waiting) m_finished.notify_all();
            }
            batch.clear();
            lock.lock();
        }
        // SDL keeps per-thread records (the current context, errors) that a
        // thread it did not start must drop itself.
        SDL_TLSCleanup();
    }

    void QueueDraw(const PipelineState& state, uint32_t count, uint32_t start, bool indexed, int32_t baseVertex);
    void AddUpload(DrawWork& work, BufferImpl* buffer, Shadow& shadow, uint64_t from, uint64_t to, uint64_t number);
    bool IndexRange(const PipelineState& state, uint32_t count, uint32_t startIndex, uint32_t* lowest,
                    uint32_t* highest);

    Chunk* NewChunk(Shadow& shadow)
    {
        auto chunk = std::make_unique<Chunk>();
        chunk->bytes = std::make_unique<uint8_t[]>(shadow.size);
        shadow.chunks.push_back(std::move(chunk));
        return shadow.chunks.back().get();
    }

    // The buffer's shadow, taken from its contents on the first map.
    Shadow& ShadowOf(BufferImpl& buffer)
    {
        auto found = m_shadows.find(&buffer);
        if (found != m_shadows.end()) return found->second;
        Shadow& shadow = m_shadows[&buffer];
        shadow.size = buffer.desc.ByteWidth;
        shadow.current = NewChunk(shadow);
        uint8_t* bytes = shadow.current->bytes.get();
        Call([&] { m_inner->ReadBuffer(buffer, 0, shadow.size, bytes); });
        return shadow;
    }

    std::unique_ptr<Backend> m_inner;
    std::thread m_thread;
    clockid_t m_clock{};
    bool m_hasClock = false;

    std::mutex m_mutex;
    std::condition_variable m_wake;      // for the thread: work, or stop
    std::condition_variable m_finished;  // for the caller: work done
    std::vector<Command> m_pending;
    bool m_stop = false;
    bool m_waiting = false;
    std::atomic<uint64_t> m_done{0};  // commands run, written under the mutex

    // The caller's side only.
    uint64_t m_queued = 0;
    uint64_t m_lastPresent = 0;
    std::unordered_map<const BufferImpl*, Shadow> m_shadows;
    std::unordered_map<const BufferImpl*, IndexCopy> m_indexCopies;
};

// Notes a range of a shadowed buffer that a queued draw reads, unless it went
// up since the buffer was last mapped.
void ThreadedBackend::AddUpload(DrawWork& work, BufferImpl* buffer, Shadow& shadow, uint64_t from, uint64_t to,
                                uint64_t number)
{
    to = std::min<uint64_t>(to, shadow.size);
    if (from >= to) return;
    if (from >= shadow.uploadedFrom && to <= shadow.uploadedTo) return;
    if (shadow.uploadedFrom == shadow.uploadedTo || to < shadow.uploadedFrom || from > shadow.uploadedTo) {
        shadow.uploadedFrom = from;
        shadow.uploadedTo = to;
    } else {
        shadow.uploadedFrom = std::min(shadow.uploadedFrom, from);
        shadow.uploadedTo = std::max(shadow.uploadedTo, to);
    }
    work.uploads.push_back({buffer, shadow.current->bytes.get() + from, static_cast<uint32_t>(from),
                            static_cast<uint32_t>(to - from), shadow.discarded});
    shadow.discarded = false;
    shadow.current->lastUse = number;
}

// The smallest and largest index an indexed draw reads, from the caller's
// side of the index buffer; false when that is not known here.
bool ThreadedBackend::IndexRange(const PipelineState& state, uint32_t count, uint32_t startIndex, uint32_t* lowest,
                                 uint32_t* highest)
{
    const BufferImpl* ib = state.indexBuffer;
    const bool wide = state.indexFormat == Format::R32_UINT;
    const uint64_t size = wide ? 4 : 2;
    const uint8_t* bytes = nullptr;
    uint64_t available = 0;
    IndexCopy* copy = nullptr;
    if (auto shadow = m_shadows.find(ib); shadow != m_shadows.end()) {
        bytes = shadow->second.current->bytes.get();
        available = shadow->second.size;
    } else if (auto found = m_indexCopies.find(ib); found != m_indexCopies.end()) {
        copy = &found->second;
        bytes = copy->bytes.data();
        available = copy->bytes.size();
    } else {
        return false;
    }
    const uint64_t from = state.indexOffset + startIndex * size;
    if (from + count * size > available) return false;
    uint32_t lo = 0xFFFFFFFFu, hi = 0;
    if (copy && state.indexOffset % size == 0) {
        // Whole blocks from the table, the ends index by index.
        if (!copy->blocksKnown || copy->blocksWide != wide) BuildIndexBlocks(*copy, wide);
        const uint64_t first = from / size, end = first + count;
        const uint64_t blockFrom = (first + kIndexBlock - 1) / kIndexBlock, blockTo = end / kIndexBlock;
        if (blockFrom < blockTo) {
            ScanIndices(bytes, first, blockFrom * kIndexBlock, wide, &lo, &hi);
            for (uint64_t b = blockFrom; b < blockTo; ++b) {
                lo = std::min(lo, copy->blockLowest[b]);
                hi = std::max(hi, copy->blockHighest[b]);
            }
            ScanIndices(bytes, blockTo * kIndexBlock, end, wide, &lo, &hi);
        } else {
            ScanIndices(bytes, first, end, wide, &lo, &hi);
        }
    } else {
        ScanIndices(bytes + from, 0, count, wide, &lo, &hi);
    }
    *lowest = lo;
    *highest = hi;
    return true;
}

void ThreadedBackend::QueueDraw(const PipelineState& state, uint32_t count, uint32_t start, bool indexed,
                                int32_t baseVertex)
{
    auto work = std::make_shared<DrawWork>();
    work->state = state;
    work->count = count;
    work->start = start;
    work->indexed = indexed;
    work->baseVertex = baseVertex;
    for (uint32_t i = 0; i < 2 * kMaxConstantBuffers; ++i) {
        const ConstantBytes c = ConstantsOf(state, i >= kMaxConstantBuffers, i % kMaxConstantBuffers);
        if (!c.data) continue;
        work->hasConstant[i] = true;
        work->constantAt[i] = static_cast<uint32_t>(work->constants.size());
        work->constantSize[i] = static_cast<uint32_t>(c.size);
        work->constants.insert(work->constants.end(), c.data, c.data + c.size);
    }
    const uint64_t number = m_queued + 1;  // this draw's, as Queue will give it
    // The vertices read: all of each shadowed buffer when the indices are not known here.
    bool whole = false;
    int64_t first = start, last = static_cast<int64_t>(start) + count - 1;
    if (indexed) {
        uint32_t lowest = 0, highest = 0;
        whole = !IndexRange(state, count, start, &lowest, &highest);
        first = static_cast<int64_t>(lowest) + baseVertex;
        last = static_cast<int64_t>(highest) + baseVertex;
        if (first < 0) whole = true;
        if (auto ib = m_shadows.find(state.indexBuffer); ib != m_shadows.end()) {
            const uint64_t size = state.indexFormat == Format::R32_UINT ? 4 : 2;
            const uint64_t from = state.indexOffset + start * size;
            AddUpload(*work, state.indexBuffer, ib->second, from, from + count * size, number);
        }
    }
    for (uint32_t slot = 0; slot < kMaxVertexBuffers && count > 0; ++slot) {
        BufferImpl* vb = state.vertexBuffers[slot];
        if (!vb) continue;
        auto found = m_shadows.find(vb);
        if (found == m_shadows.end()) continue;
        Shadow& shadow = found->second;
        if (whole) {
            AddUpload(*work, vb, shadow, 0, shadow.size, number);
            continue;
        }
        // Its vertices, and the elements' reach in the last one.
        uint32_t reach = state.strides[slot];
        if (state.layout)
            for (const LayoutElement& e : state.layout->elements)
                if (e.slot == slot)
                    if (const FormatInfo* info = GetFormatInfo(e.format)) reach = std::max(reach, e.offset + info->bytes);
        const uint64_t stride = state.strides[slot];
        const uint64_t from = state.offsets[slot] + static_cast<uint64_t>(first) * stride;
        AddUpload(*work, vb, shadow, from, from + static_cast<uint64_t>(last - first) * stride + reach, number);
    }
    Queue([this, work] {
        for (const Upload& u : work->uploads) {
            auto* to = static_cast<uint8_t*>(
                m_inner->MapBuffer(*u.buffer, u.discard ? MapType::WRITE_DISCARD : MapType::WRITE_NO_OVERWRITE));
            if (!to) continue;
            std::memcpy(to + u.offset, u.from, u.size);
            m_inner->UnmapBuffer(*u.buffer);
        }
        ConstantCopies copies;
        for (uint32_t i = 0; i < 2 * kMaxConstantBuffers; ++i) {
            if (!work->hasConstant[i]) continue;
            copies.data[i] = work->constants.data() + work->constantAt[i];
            copies.size[i] = work->constantSize[i];
        }
        PipelineState s = work->state;
        s.constantCopies = &copies;
        if (work->indexed)
            m_inner->DrawIndexed(s, work->count, work->start, work->baseVertex);
        else
            m_inner->Draw(s, work->count, work->start);
    });
}

}  // namespace

#if defined(__SANITIZE_THREAD__)
// Mesa's software driver orders its own threads partly through atomics in
// code built without the thread checker, which then takes its fences'
// mutexes, destroyed by the thread that waited, for races. Driving it from a
// thread of our own makes that visible; races inside the driver are not ours.
// Weak: a program with suppressions of its own (the art generator's) keeps them.
extern "C" __attribute__((weak)) const char* __tsan_default_suppressions() { return "race:swrast_dri.so\n"; }
#endif

std::unique_ptr<Backend> MakeThreadedBackend(std::unique_ptr<Backend> inner)
{
    return std::make_unique<ThreadedBackend>(std::move(inner));
}

}  // namespace d3d11::detail
