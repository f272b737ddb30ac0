/*
 * Turns a song's JSON into a flat list of notes at absolute steps, then renders that list to mono
 * samples. ParseSong checks the keys, ranges and instruments, then walks the order, so a pattern
 * named twice adds its notes twice at different offsets; the first fault throws. Render turns each
 * note into a one-layer sound, renders it with the effect generator and sums the result into a
 * buffer exactly as long as the song. It relies on each note's instrument being in the map, which
 * ParseSong ensures.
 */
#include "platform/audio/SongDefinition.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>

#include "platform/audio/SoundDefinition.h"
#include "platform/data/DataFile.h"

namespace Engine {

namespace {

using Json = nlohmann::json;
constexpr double kMaxSongSeconds = 180;

std::string Key(const std::string& pointer, const std::string& key) {
    return pointer + "/" + key;
}

// Splits on any run of whitespace, so extra spaces used to line up tracks add no steps, and a
// blank track has none.
std::vector<std::string> Steps(const std::string& track) {
    std::istringstream in(track);
    std::vector<std::string> out;
    for (std::string s; in >> s;)
        out.push_back(s);
    return out;
}

}  // namespace

// Counts semitones from C and bases the pitch on A4. A4 gives 12 x 5 + 9 = 69 and so 440 Hz; Bb2
// gives 12 x 3 + 10 = 46, which is 23 semitones lower, about 116.5 Hz.
double NoteFrequency(const std::string& name) {
    static const int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
    if (name.size() < 2) return 0;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    if (letter < 'A' || letter > 'G') return 0;
    int semitone = kSemitone[letter - 'A'];
    std::size_t i = 1;
    // The shift may leave the octave: B#3 reaches 60, the same as C4, and Cb4 reaches 59, the same
    // as B3.
    if (name[i] == '#') {
        ++semitone;
        ++i;
    } else if (name[i] == 'b') {
        --semitone;
        ++i;
    }
    // Exactly one digit must be left, so octaves run from 0 to 9. The length test comes first and
    // stops "C#" before name[i] is read past its last letter.
    if (i + 1 != name.size() || !std::isdigit(static_cast<unsigned char>(name[i]))) return 0;
    const int octave = name[i] - '0';
    const int midi = 12 * (octave + 1) + semitone;
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

SynthSong ParseSong(const Json& doc, const std::string& file, const std::string& pointer, int sampleRate) {
    auto fail = [&](const std::string& at, const std::string& what) -> void {
        throw DataFault(file, at, what);
    };
    if (!doc.is_object()) fail(pointer, "expected a song (an object)");
    SynthSong song;
    song.sampleRate = sampleRate;
    // Checked before any value is read, so a misspelt key is reported instead of the default being
    // used silently.
    for (const auto& [key, value] : doc.items())
        if (key != "tempo" && key != "stepsPerBeat" && key != "volume" && key != "instruments" &&
            key != "patterns" && key != "order" && key != "comment")
            fail(Key(pointer, key),
                 "unknown key '" + key +
                     "' (a song has tempo, stepsPerBeat, volume, instruments, patterns, order)");
    // A missing key leaves the default in place; both limits are allowed values.
    auto number = [&](const char* key, double& out, double lo, double hi) {
        if (!doc.contains(key)) return;
        const Json& v = doc[key];
        if (!v.is_number() || v.get<double>() < lo || v.get<double>() > hi)
            fail(Key(pointer, key),
                 "expected a number from " + std::to_string(lo) + " to " + std::to_string(hi));
        out = v.get<double>();
    };
    number("tempo", song.tempo, 30, 300);
    // Goes through a double because the range check writes one. The lower limits on tempo and
    // stepsPerBeat keep StepSeconds from dividing by zero.
    double spb = song.stepsPerBeat;
    number("stepsPerBeat", spb, 1, 8);
    song.stepsPerBeat = static_cast<int>(spb);
    number("volume", song.volume, 0, 1);

    const std::string ip = Key(pointer, "instruments");
    if (!doc.contains("instruments") || !doc["instruments"].is_object() || doc["instruments"].empty())
        fail(ip, "a song needs \"instruments\" (an object of layers by name)");
    for (const auto& [name, layer] : doc["instruments"].items())
        song.instruments[name] = ParseSynthLayer(layer, file, Key(ip, name), sampleRate);

    const std::string pp = Key(pointer, "patterns");
    if (!doc.contains("patterns") || !doc["patterns"].is_object())
        fail(pp, "a song needs \"patterns\" (an object of patterns by name)");
    const std::string op = Key(pointer, "order");
    if (!doc.contains("order") || !doc["order"].is_array() || doc["order"].empty())
        fail(op, "a song needs \"order\" (a list of pattern names)");

    // Patterns are expanded in playing order, with song.totalSteps as the start of the current
    // one. A pattern is checked when the order names it.
    for (std::size_t i = 0; i < doc["order"].size(); ++i) {
        const Json& entry = doc["order"][i];
        const std::string at = op + "/" + std::to_string(i);
        if (!entry.is_string() || !doc["patterns"].contains(entry.get<std::string>()))
            fail(at, "expected the name of a pattern");
        const std::string patternName = entry.get<std::string>();
        const Json& pattern = doc["patterns"][patternName];
        const std::string pat = Key(pp, patternName);
        if (!pattern.is_object() || pattern.empty()) fail(pat, "expected a pattern (tracks by instrument)");
        // Stays -1 until the first track sets the length that the pattern's other tracks must
        // match.
        int length = -1;
        for (const auto& [instrument, track] : pattern.items()) {
            const std::string tp = Key(pat, instrument);
            if (!song.instruments.count(instrument)) fail(tp, "no instrument named '" + instrument + "'");
            if (!track.is_string()) fail(tp, "expected a track (steps separated by spaces)");
            const auto steps = Steps(track.get<std::string>());
            if (length >= 0 && static_cast<int>(steps.size()) != length)
                fail(tp, "has " + std::to_string(steps.size()) + " steps; the pattern's other tracks have " +
                             std::to_string(length));
            length = static_cast<int>(steps.size());
            // The note that a "-" would lengthen. It starts empty for each track and is cleared by
            // a rest, so a "-" there adds nothing. It points into song.notes, whose storage may
            // move when it grows, so it is set again after each push_back.
            SongNote* open = nullptr;
            for (std::size_t s = 0; s < steps.size(); ++s) {
                const std::string& step = steps[s];
                // In a pattern starting at step 8, "A2 - - . E2 - . ." gives A2 at step 8 held for
                // 3 steps and E2 at step 12 held for 2.
                const int at = song.totalSteps + static_cast<int>(s);
                if (step == "-") {
                    if (open) ++open->steps;
                    continue;
                }
                open = nullptr;
                if (step == ".") continue;
                SongNote note{instrument, at, 1, 0};
                if (step != "x") {
                    note.frequency = NoteFrequency(step);
                    if (note.frequency <= 0)
                        fail(tp, "step " + std::to_string(s + 1) + ": '" + step +
                                     "' is not a note (C4, F#3, Bb2), '-', '.' or 'x'");
                }
                song.notes.push_back(note);
                open = &song.notes.back();
            }
        }
        // Added after all tracks are read, so they share one starting step.
        song.totalSteps += std::max(0, length);
    }
    // Reached when every track in the order is blank.
    if (song.totalSteps == 0) fail(op, "the song has no steps");
    // At tempo 120 with 4 steps per beat a step lasts 0.125 s, so the limit is 1440 steps.
    if (song.Length() > kMaxSongSeconds)
        fail(op, "the song lasts " + std::to_string(song.Length()) + " s; at most 180 s");
    return song;
}

std::vector<float> Render(const SynthSong& song) {
    const double rate = song.sampleRate;
    const auto total = static_cast<std::size_t>(std::llround(song.Length() * rate));
    std::vector<double> mix(total, 0.0);
    const double step = song.StepSeconds();
    for (const SongNote& n : song.notes) {
        // A copy, so the changes below do not carry over to the instrument's next note.
        SynthLayer layer = song.instruments.at(n.instrument);
        if (n.frequency > 0) {
            // Keep the instrument's pitch range relative to its own frequency.
            const double ratio = n.frequency / layer.frequency;
            layer.frequency = n.frequency;
            // An instrument at 220 Hz limited to 110..880 that plays 440 Hz gets a ratio of 2 and
            // limits of 220..1760, kept between 1 Hz and half the rate.
            layer.minFrequency = std::max(1.0, layer.minFrequency * ratio);
            layer.maxFrequency = std::min(rate / 2, layer.maxFrequency * ratio);
        }
        // The note holds for its steps (a little gap keeps repeated notes apart), then decays.
        layer.sustain = std::max(0.005, n.steps * step * 0.92 - layer.attack);
        // The step alone decides when a note starts; a delay left in the layer would push it off
        // the beat.
        layer.delay = 0;
        SynthSound one;
        one.sampleRate = song.sampleRate;
        one.layers = {layer};
        const std::vector<float> samples = Render(one);
        const auto start = static_cast<std::size_t>(std::llround(n.step * step * rate));
        // The modulo folds the tail back: in a buffer of 1000 samples, sample 150 of a note
        // starting at 900 lands at index 50.
        for (std::size_t i = 0; i < samples.size(); ++i)
            mix[(start + i) % total] += samples[i];
    }
    // Notes are summed as doubles without a limit and clamped only here, after the song volume, so
    // a low volume can bring a loud overlap back into range.
    std::vector<float> out(total);
    for (std::size_t i = 0; i < total; ++i)
        out[i] = static_cast<float>(std::clamp(mix[i] * song.volume, -1.0, 1.0));
    return out;
}

}  // namespace Engine
