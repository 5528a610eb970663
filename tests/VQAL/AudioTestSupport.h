#pragma once
// Shared helpers of the audio engine tests: a current context per test, WAVE
// images built in memory, and a log capture.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "VQAL/src/VQALOps.h"
#include "VQAL/src/VQOpenAL/AudioContext.h"
#include "VQAL/src/VQOpenAL/vqal.h"

// A fresh current context for each test; the last error starts and ends clear.
class AudioContextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        context = vqalCreateContext(nullptr);
        vqalSetCurrentContext(context);
        vqalGetError();
        AudioCore_SetRequestTime(0);
    }
    void TearDown() override
    {
        vqalSetCurrentContext(nullptr);
        vqalDestroyContext(context);
        vqalGetError();
    }

    SourceObject* Source(int32_t id) { return context->FindSource(id); }
    int32_t GenSource()
    {
        int32_t id = 0;
        vqalGenSources(1, &id);
        return id;
    }
    int32_t GenBuffer()
    {
        int32_t id = 0;
        vqalGenBuffers(1, &id);
        return id;
    }
    int32_t Geti(int32_t source, int32_t code)
    {
        int32_t value = -12345;
        vqalGetSourcei(source, code, &value);
        return value;
    }
    int32_t BufferCount()
    {
        int32_t count = 0;
        for (BufferObject* b = context->buffersHead; b; b = b->next) ++count;
        return count;
    }

    AudioContext* context = nullptr;
};

// Little-endian RIFF WAVE images.
class WavWriter {
public:
    WavWriter() { Append("RIFF"); Put32(0); Append("WAVE"); }

    WavWriter& Format(uint16_t audioFormat, uint16_t channels, uint32_t rate, uint16_t bits, uint32_t bodySize = 16)
    {
        Append("fmt ");
        Put32(bodySize);
        size_t start = bytes.size();
        Put16(audioFormat);
        Put16(channels);
        Put32(rate);
        Put32(rate * channels * (bits / 8));
        Put16(static_cast<uint16_t>(channels * (bits / 8)));
        Put16(bits);
        bytes.resize(start + bodySize, 0);
        if (bodySize & 1) bytes.push_back(0);
        return *this;
    }
    WavWriter& Chunk(const char* id, const std::vector<uint8_t>& body)
    {
        Append(id);
        Put32(static_cast<uint32_t>(body.size()));
        for (uint8_t byte : body) bytes.push_back(byte);
        if (body.size() & 1) bytes.push_back(0);
        return *this;
    }
    WavWriter& Data(const std::vector<uint8_t>& body) { return Chunk("data", body); }
    std::vector<uint8_t> Image()
    {
        uint32_t riffSize = static_cast<uint32_t>(bytes.size() - 8);
        std::memcpy(&bytes[4], &riffSize, 4);
        return bytes;
    }

    std::vector<uint8_t> bytes;

private:
    void Append(const char* four) { for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(four[i])); }
    void Put16(uint16_t v) { bytes.push_back(v & 0xFF); bytes.push_back(v >> 8); }
    void Put32(uint32_t v) { for (int i = 0; i < 4; ++i) bytes.push_back((v >> (8 * i)) & 0xFF); }
};

// A 16-bit PCM ramp of the given frames and channels.
inline std::vector<uint8_t> Pcm16(int frames, int channels)
{
    std::vector<uint8_t> body;
    for (int i = 0; i < frames * channels; ++i) {
        int16_t v = static_cast<int16_t>(i * 7);
        body.push_back(static_cast<uint8_t>(v & 0xFF));
        body.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    }
    return body;
}

// Captures the engine's log lines (level and text) while alive.
class LogCapture {
public:
    struct Line {
        int level;
        std::string text;
    };

    LogCapture()
    {
        lines().clear();
        static const VQALLogOps ops{&LogCapture::Log};
        VQAL_SetLogOps(&ops);
    }
    ~LogCapture() { VQAL_SetLogOps(nullptr); }

    static std::vector<Line>& lines()
    {
        static std::vector<Line> captured;
        return captured;
    }
    // The captured lines as "level text".
    static std::vector<std::string> Texts()
    {
        std::vector<std::string> texts;
        for (const Line& line : lines()) texts.push_back(std::to_string(line.level) + " " + line.text);
        return texts;
    }

private:
    static void Log(int level, const char* format, ...)
    {
        char text[1024];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        lines().push_back({level, text});
    }
};

// Sets environment variables for a test and puts the old values back.
class EnvironmentScope {
public:
    void Set(const char* name, const char* value)
    {
        const char* old = std::getenv(name);
        m_saved.push_back({name, old ? old : "", old != nullptr});
        setenv(name, value, 1);
    }
    ~EnvironmentScope()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->had)
                setenv(it->name.c_str(), it->value.c_str(), 1);
            else
                unsetenv(it->name.c_str());
        }
    }

private:
    struct Saved {
        std::string name;
        std::string value;
        bool had;
    };
    std::vector<Saved> m_saved;
};
