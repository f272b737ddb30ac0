/*
 * Converts between float samples and the bytes of a WAV file. EncodeWav writes a fixed 44-byte
 * header followed by the samples. DecodeWav first walks the chunks to collect the format and the
 * position of the data, then validates what it found, and only then reads samples and averages the
 * channels. Both use the small integer helpers, which spell out little-endian order and so do not
 * depend on the host's byte order.
 */
#include "platform/audio/WavFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/core/Object.h"

namespace Engine {

namespace {

void PutU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutU16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}
// Does no bounds check: the caller must know that four bytes exist at `at`. The unsigned char cast
// keeps bytes from 0x80 up from being sign-extended into the higher bits.
std::uint32_t GetU32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
    return v;
}
std::uint16_t GetU16(const std::string& s, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) |
                                      (static_cast<unsigned char>(s[at + 1]) << 8));
}

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

}  // namespace

std::string EncodeWav(const std::vector<float>& samples, int sampleRate) {
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::string out;
    out.reserve(44 + dataBytes);
    out += "RIFF";
    // Counts everything after this field: 4 for "WAVE", 24 for the fmt chunk and 8 for the data
    // header make 36, plus the samples.
    PutU32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    PutU32(out, 16);
    PutU16(out, kFormatPcm);
    PutU16(out, 1);
    PutU32(out, static_cast<std::uint32_t>(sampleRate));
    // Bytes per second, then bytes per frame: one channel of two bytes.
    PutU32(out, static_cast<std::uint32_t>(sampleRate) * 2);
    PutU16(out, 2);
    PutU16(out, 16);
    out += "data";
    PutU32(out, dataBytes);
    for (float s : samples) {
        // Scaling by 32767 keeps +1 inside the 16-bit range, where 32768 would not fit. -1 becomes
        // -32767.
        const long v = std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
        PutU16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
    }
    return out;
}

WavData DecodeWav(const std::string& bytes, const std::string& file) {
    const auto fail = [&](const std::string& what) { return SceneFault(file + ": " + what); };
    // The length test comes first so that both comparisons have their bytes.
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        throw fail("not a WAV file (no RIFF/WAVE header)");

    WavData out;
    std::uint16_t format = 0, blockAlign = 0;
    bool haveFormat = false;
    std::size_t dataAt = 0, dataSize = 0;
    bool haveData = false;
    // The condition guarantees a complete id and size field, so body never lies past the end and
    // bytes.size() - body cannot wrap around.
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const std::size_t size = GetU32(bytes, at + 4);
        const std::size_t body = at + 8;
        if (id == "fmt ") {
            if (size < 16 || body + 16 > bytes.size()) throw fail("the fmt chunk is cut short");
            format = GetU16(bytes, body);
            out.channels = GetU16(bytes, body + 2);
            out.sampleRate = static_cast<int>(GetU32(bytes, body + 4));
            blockAlign = GetU16(bytes, body + 12);
            out.bitsPerSample = GetU16(bytes, body + 14);
            // If the extension is too short to hold the sub-format, the extensible tag stays and
            // is rejected below as unsupported.
            if (format == kFormatExtensible && size >= 40 && body + 26 <= bytes.size())
                format = GetU16(bytes, body + 24);  // the sub-format's first two bytes are the plain tag
            haveFormat = true;
        } else if (id == "data") {
            dataAt = body;
            // A writer that never patched the size leaves it too big: take what is there.
            dataSize = std::min(size, bytes.size() - body);
            haveData = true;
        }
        // Chunks are padded to an even length: a size of 5 advances by 6 after the header. A size
        // that runs past the end simply ends the loop.
        at = body + size + (size & 1);
    }
    // Checked after the walk, so the fmt and data chunks may come in either order.
    if (!haveFormat) throw fail("no fmt chunk");
    if (!haveData) throw fail("no data chunk");
    if (out.channels < 1 || out.channels > 2)
        throw fail(std::to_string(out.channels) + " channels (1 or 2 are played)");
    if (out.sampleRate < 8000 || out.sampleRate > 192000)
        throw fail("sample rate " + std::to_string(out.sampleRate));
    const bool pcm = format == kFormatPcm && (out.bitsPerSample == 8 || out.bitsPerSample == 16);
    const bool flt = format == kFormatFloat && out.bitsPerSample == 32;
    if (!pcm && !flt)
        throw fail("unsupported sample format (tag " + std::to_string(format) + ", " +
                   std::to_string(out.bitsPerSample) + " bits); use 8/16-bit PCM or 32-bit float");
    const std::size_t bytesPerSample = static_cast<std::size_t>(out.bitsPerSample / 8);
    // For 16-bit stereo this must be 2 * 2 = 4. The check also rules out a zero divisor below and
    // keeps each sample read inside its frame.
    if (blockAlign != bytesPerSample * static_cast<std::size_t>(out.channels))
        throw fail("inconsistent block size");

    // An incomplete last frame is dropped: 10 bytes in frames of 4 give 2 frames.
    const std::size_t frames = dataSize / blockAlign;
    out.mono.resize(frames);
    for (std::size_t f = 0; f < frames; ++f) {
        float sum = 0;
        for (int c = 0; c < out.channels; ++c) {
            const std::size_t at = dataAt + f * blockAlign + static_cast<std::size_t>(c) * bytesPerSample;
            if (out.bitsPerSample == 8) {
                // 8-bit samples are unsigned with silence at 128: 0 becomes -1 and 255 about
                // 0.992.
                sum += (static_cast<unsigned char>(bytes[at]) - 128) / 128.0f;
            } else if (out.bitsPerSample == 16) {
                sum += static_cast<std::int16_t>(GetU16(bytes, at)) / 32768.0f;
            } else {
                const std::uint32_t raw = GetU32(bytes, at);
                float v;
                std::memcpy(&v, &raw, sizeof v);
                sum += v;
            }
        }
        out.mono[f] = sum / static_cast<float>(out.channels);
    }
    return out;
}

}  // namespace Engine
