// The device's rendering thread: queued draws see the vertices and constants
// they were issued with, however the caller reuses its buffers afterwards.
// The backing under the thread is a stand-in that holds the thread at a gate,
// so that everything below is queued before any of it runs.
#include <condition_variable>
#include <map>
#include <mutex>

#include "compat/d3d11/internal.h"
#include "tests/compat/d3d11/D3D11TestSupport.h"

namespace {

using namespace d3d11test;
using namespace d3d11::detail;

class GatedBacking final : public Backend {
public:
    struct Seen {
        std::vector<uint8_t> vertices;
        std::vector<uint8_t> constants;
    };

    HRESULT Init() override { return S_OK; }
    bool Recording() const override { return false; }
    FeatureLevel MaxFeatureLevel() const override { return FeatureLevel::LEVEL_11_0; }
    void DescribeAdapter(AdapterDesc* desc) const override { *desc = AdapterDesc{}; }
    Rect OutputRect() const override { return Rect{0, 0, 1, 1}; }
    double RefreshRate() const override { return 60.0; }
    uint32_t FormatSupport(Format) const override { return 0xFFFFFFFFu; }
    uint32_t MultisampleLevels(Format, uint32_t) const override { return 1; }

    HRESULT CreateBuffer(BufferImpl& buffer, const void* initial) override
    {
        std::vector<uint8_t>& bytes = m_memory[&buffer];
        bytes.assign(buffer.desc.ByteWidth, 0);
        if (initial) std::memcpy(bytes.data(), initial, bytes.size());
        return S_OK;
    }
    void DestroyBuffer(BufferImpl& buffer) override { m_memory.erase(&buffer); }
    void* MapBuffer(BufferImpl& buffer, MapType) override { return m_memory[&buffer].data(); }
    void WriteBuffer(BufferImpl& buffer, uint32_t offset, uint32_t size, const void* data) override
    {
        std::memcpy(m_memory[&buffer].data() + offset, data, size);
    }
    void ReadBuffer(BufferImpl& buffer, uint32_t offset, uint32_t size, void* out) override
    {
        std::memcpy(out, m_memory[&buffer].data() + offset, size);
    }

    // Holds the thread until Open.
    void Flush() override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_open; });
    }

    void Draw(const PipelineState& s, uint32_t count, uint32_t start) override
    {
        Seen seen;
        const std::vector<uint8_t>& bytes = m_memory[s.vertexBuffers[0]];
        const size_t from = s.offsets[0] + static_cast<size_t>(start) * s.strides[0];
        seen.vertices.assign(bytes.begin() + from, bytes.begin() + from + static_cast<size_t>(count) * s.strides[0]);
        const ConstantBytes c = ConstantsOf(s, true, 0);
        seen.constants.assign(c.data, c.data + c.size);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_seen.push_back(std::move(seen));
    }

    // Records the vertices an indexed draw reads (4-byte vertices, 32-bit indices).
    void DrawIndexed(const PipelineState& s, uint32_t count, uint32_t startIndex, int32_t baseVertex) override
    {
        Seen seen;
        const std::vector<uint8_t>& indices = m_memory[s.indexBuffer];
        const std::vector<uint8_t>& bytes = m_memory[s.vertexBuffers[0]];
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t index;
            std::memcpy(&index, indices.data() + s.indexOffset + (startIndex + i) * 4, 4);
            const size_t at = s.offsets[0] + (index + baseVertex) * size_t(s.strides[0]);
            seen.vertices.insert(seen.vertices.end(), bytes.begin() + at, bytes.begin() + at + 4);
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_seen.push_back(std::move(seen));
    }

    void Open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

    std::vector<Seen> Draws()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen;
    }

private:
    std::map<const BufferImpl*, std::vector<uint8_t>> m_memory;  // the thread's alone
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    std::vector<Seen> m_seen;
};

std::vector<uint8_t> Bytes(uint8_t value, size_t count) { return std::vector<uint8_t>(count, value); }

TEST(ThreadedBacking, QueuedDrawsSeeTheVerticesAndConstantsTheyWereIssuedWith)
{
    auto owned = std::make_unique<GatedBacking>();
    GatedBacking* gate = owned.get();
    std::unique_ptr<Backend> backend = MakeThreadedBackend(std::move(owned));
    ASSERT_EQ(backend->Init(), S_OK);
    auto* device = new DeviceImpl(std::move(backend), FeatureLevel::LEVEL_11_0, false);
    Context* ctx = &device->context;
    {
        Ref<Buffer> vertices, constants;
        BufferDesc vd{64, Usage::DYNAMIC, BIND_VERTEX_BUFFER, CPU_ACCESS_WRITE};
        ASSERT_EQ(device->CreateBuffer(&vd, nullptr, vertices.Out()), S_OK);
        BufferDesc cd{16, Usage::DEFAULT, BIND_CONSTANT_BUFFER};
        ASSERT_EQ(device->CreateBuffer(&cd, nullptr, constants.Out()), S_OK);
        Ref<VertexShader> vs;
        const auto& code = BuiltinBytecode(BuiltinProgram::ColourVS);
        ASSERT_EQ(device->CreateVertexShader(code.data(), code.size(), vs.Out()), S_OK);
        ctx->VSSetShader(vs);
        Buffer* cb = constants;
        ctx->PSSetConstantBuffers(0, 1, &cb);
        Buffer* vb = vertices;
        uint32_t stride = 4, offset = 0;
        ctx->IASetVertexBuffers(0, 1, &vb, &stride, &offset);
        ctx->IASetPrimitiveTopology(PrimitiveTopology::TRIANGLELIST);

        auto write = [&](MapType type, uint32_t at, uint8_t value) {
            MappedSubresource m;
            ASSERT_EQ(ctx->Map(vertices, 0, type, 0, &m), S_OK);
            std::memset(static_cast<uint8_t*>(m.pData) + at, value, 16);
            ctx->Unmap(vertices, 0);
        };
        auto constant = [&](uint8_t value) {
            const std::vector<uint8_t> c = Bytes(value, 16);
            ctx->UpdateSubresource(constants, 0, nullptr, c.data(), 0, 0);
        };

        write(MapType::WRITE_DISCARD, 0, 0);  // the first map takes the buffer's contents
        ctx->Flush();                         // the thread waits at the gate from here on
        write(MapType::WRITE_DISCARD, 0, 1);
        constant(10);
        ctx->Draw(4, 0);
        // Discarding rewrites the same bytes while the first draw waits.
        write(MapType::WRITE_DISCARD, 0, 2);
        constant(20);
        ctx->Draw(4, 0);
        // Appending keeps what is already there.
        write(MapType::WRITE_NO_OVERWRITE, 16, 3);
        ctx->Draw(4, 4);
        ctx->Draw(4, 0);
        EXPECT_TRUE(gate->Draws().empty());

        gate->Open();
        device->backend->OutputRect();  // waits for the queue
        const std::vector<GatedBacking::Seen> seen = gate->Draws();
        ASSERT_EQ(seen.size(), 4u);
        const struct {
            uint8_t vertex, constant;
        } expected[4] = {{1, 10}, {2, 20}, {3, 20}, {2, 20}};
        for (size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(seen[i].vertices, Bytes(expected[i].vertex, 16));
            EXPECT_EQ(seen[i].constants, Bytes(expected[i].constant, 16));
        }

        // Reading the buffer back sees the caller's latest bytes.
        uint8_t back[32];
        device->backend->ReadBuffer(*static_cast<BufferImpl*>(vertices.Get()), 0, 32, back);
        EXPECT_EQ(std::vector<uint8_t>(back, back + 16), Bytes(2, 16));
        EXPECT_EQ(std::vector<uint8_t>(back + 16, back + 32), Bytes(3, 16));
    }
    device->Release();  // the bindings go with it
}

// An indexed draw uploads the vertices its indices reach, found from the
// caller's side of the index buffer, which stays right when the indices change.
TEST(ThreadedBacking, IndexedDrawsSeeEveryVertexTheirIndicesReach)
{
    auto owned = std::make_unique<GatedBacking>();
    GatedBacking* gate = owned.get();
    gate->Open();  // nothing waits here
    std::unique_ptr<Backend> backend = MakeThreadedBackend(std::move(owned));
    ASSERT_EQ(backend->Init(), S_OK);
    auto* device = new DeviceImpl(std::move(backend), FeatureLevel::LEVEL_11_0, false);
    Context* ctx = &device->context;
    {
        constexpr uint32_t kVertices = 4096, kIndices = 1024;
        Ref<Buffer> vertices, indices;
        BufferDesc vd{kVertices * 4, Usage::DYNAMIC, BIND_VERTEX_BUFFER, CPU_ACCESS_WRITE};
        ASSERT_EQ(device->CreateBuffer(&vd, nullptr, vertices.Out()), S_OK);
        // Indices 2047 down to 1024; later 3000 up to 4023.
        std::vector<uint32_t> down(kIndices), up(kIndices);
        for (uint32_t i = 0; i < kIndices; ++i) down[i] = 2047 - i, up[i] = 3000 + i;
        BufferDesc id{kIndices * 4, Usage::DEFAULT, BIND_INDEX_BUFFER};
        SubresourceData initial;
        initial.pSysMem = down.data();
        ASSERT_EQ(device->CreateBuffer(&id, &initial, indices.Out()), S_OK);
        Ref<VertexShader> vs;
        const auto& code = BuiltinBytecode(BuiltinProgram::ColourVS);
        ASSERT_EQ(device->CreateVertexShader(code.data(), code.size(), vs.Out()), S_OK);
        ctx->VSSetShader(vs);
        Buffer* vb = vertices;
        uint32_t stride = 4, offset = 0;
        ctx->IASetVertexBuffers(0, 1, &vb, &stride, &offset);
        ctx->IASetIndexBuffer(indices, Format::R32_UINT, 0);
        ctx->IASetPrimitiveTopology(PrimitiveTopology::TRIANGLELIST);
        // Vertex v holds v + 1.
        auto fill = [&](MapType type) {
            MappedSubresource m;
            ASSERT_EQ(ctx->Map(vertices, 0, type, 0, &m), S_OK);
            for (uint32_t v = 0; v < kVertices; ++v) {
                const uint32_t value = v + 1;
                std::memcpy(static_cast<uint8_t*>(m.pData) + v * 4, &value, 4);
            }
            ctx->Unmap(vertices, 0);
        };
        auto expect = [](const std::vector<uint32_t>& from, uint32_t start, uint32_t count) {
            std::vector<uint8_t> out;
            for (uint32_t i = start; i < start + count; ++i) {
                const uint32_t value = from[i] + 1;
                const auto* b = reinterpret_cast<const uint8_t*>(&value);
                out.insert(out.end(), b, b + 4);
            }
            return out;
        };
        fill(MapType::WRITE_DISCARD);
        // Starting and ending inside blocks of indices, and a short range within one.
        ctx->DrawIndexed(600, 300, 0);
        ctx->DrawIndexed(5, 3, 0);
        ctx->UpdateSubresource(indices, 0, nullptr, up.data(), 0, 0);
        fill(MapType::WRITE_NO_OVERWRITE);
        ctx->DrawIndexed(600, 300, 0);

        device->backend->OutputRect();  // waits for the queue
        const std::vector<GatedBacking::Seen> seen = gate->Draws();
        ASSERT_EQ(seen.size(), 3u);
        EXPECT_EQ(seen[0].vertices, expect(down, 300, 600));
        EXPECT_EQ(seen[1].vertices, expect(down, 3, 5));
        EXPECT_EQ(seen[2].vertices, expect(up, 300, 600));
    }
    device->Release();
}

}  // namespace
