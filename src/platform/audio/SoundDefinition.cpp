/*
 * Reads sound definitions and single layers from JSON into the structs the generator renders,
 * throwing a DataFault that points at the first bad value. ObjectReader remembers each key it is
 * asked for, and its Finish then rejects whatever is left over. The sample rate is read before the
 * layers because their frequency limits depend on it. ParseSynthLayer offers the same layer reader
 * to other callers, with the rate passed in.
 */
#include "platform/audio/SoundDefinition.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "platform/data/DataFile.h"

namespace Engine {

namespace {

constexpr std::size_t kMaxLayers = 16;
constexpr double kMaxSeconds = 10;  // longer is surely a typo, and would be rendered at every load
// A name's position here is cast to Waveform, so the order must match that enum.
constexpr std::array<const char*, 5> kWaveNames{"square", "saw", "sine", "noise", "triangle"};

// Trims the six decimals of to_string for messages: 0.950000 becomes 0.95, and 10.000000 becomes
// 10 once the bare point is dropped. Zeros before the point are kept because trimming stops at it.
std::string Number(double v) {
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

// Reads one JSON object key by key, remembering which keys were asked for so the rest can be reported.
class ObjectReader {
  public:
    // Keeps a reference to the object, so the JSON must outlive the reader; the strings are its
    // own.
    ObjectReader(const Json& object, std::string file, std::string pointer, std::string what)
        : object_(object), file_(std::move(file)), pointer_(std::move(pointer)), what_(std::move(what)) {
        if (!object_.is_object())
            Fail(pointer_, "expected " + what_ + " (an object), got " + JsonKind(object_));
    }

    [[noreturn]] void Fail(const std::string& pointer, const std::string& what) const {
        throw DataFault(file_, pointer, what);
    }
    std::string At(const std::string& key) const { return PointerKey(pointer_, key); }

    const Json* Find(const std::string& key) {
        // Recorded even when the key is absent, so Finish can list it among the keys the object
        // may have.
        known_.push_back(key);
        const auto it = object_.find(key);
        return it == object_.end() ? nullptr : &*it;
    }

    void Read(const std::string& key, double& value, double min, double max) {
        const Json* v = Find(key);
        if (!v) return;
        if (!v->is_number()) Fail(At(key), "expected a number, got " + JsonKind(*v));
        const double d = v->get<double>();
        // Written as a negated "in range" so that NaN, which fails every comparison, is refused as
        // well.
        if (!(d >= min && d <= max))
            Fail(At(key), Number(d) + " is out of range (" + Number(min) + " to " + Number(max) + ")");
        value = d;
    }

    // A cutoff: 0 (off) or within min..max.
    void ReadCutoff(const std::string& key, double& value, double min, double max) {
        Read(key, value, 0, max);
        // The first check lets everything from 0 to max through, so the gap between 0 and min is
        // closed here: with a minimum of 20, 0 passes and 10 fails.
        if (value != 0 && value < min)
            Fail(At(key), Number(value) + " Hz is too low (0 turns the filter off, else at least " +
                              Number(min) + ")");
    }

    // Call it after the last Find; a key that has not been asked for yet would be reported as
    // unknown. "comment" is accepted but left out of the list shown to the user.
    void Finish() const {
        for (const auto& [key, value] : object_.items()) {
            if (std::find(known_.begin(), known_.end(), key) != known_.end()) continue;
            std::string list;
            for (const auto& k : known_)
                if (k != "comment") list += (list.empty() ? "" : ", ") + k;
            Fail(At(key), "unknown key '" + key + "' (" + what_ + " has " + list + ")");
        }
    }

  private:
    const Json& object_;
    std::string file_, pointer_, what_;
    std::vector<std::string> known_;
};

// Asking for the key is what makes it a known one, so any object read this way may carry a note.
void ReadComment(ObjectReader& r) {
    if (const Json* c = r.Find("comment"); c && !c->is_string())
        r.Fail(r.At("comment"), "expected a string, got " + JsonKind(*c));
}

SynthLayer ReadLayer(const Json& json, const std::string& file, const std::string& pointer, int rate) {
    ObjectReader r(json, file, pointer, "a layer");
    SynthLayer l;
    ReadComment(r);

    const Json* wave = r.Find("wave");
    if (!wave) r.Fail(pointer, "a layer needs a \"wave\" (square, saw, sine, noise or triangle)");
    if (!wave->is_string()) r.Fail(r.At("wave"), "expected a string, got " + JsonKind(*wave));
    const std::string name = wave->get<std::string>();
    // The string_view makes this compare text; two plain char pointers would compare addresses.
    const auto it = std::find(kWaveNames.begin(), kWaveNames.end(), std::string_view(name));
    if (it == kWaveNames.end())
        r.Fail(r.At("wave"), "unknown wave '" + name + "' (square, saw, sine, noise or triangle)");
    l.wave = static_cast<Waveform>(it - kWaveNames.begin());

    // Noise may redraw every sample; a tone above half the rate would only alias.
    const double top = l.wave == Waveform::Noise ? rate : rate / 2.0;
    // Without its own maxFrequency a layer may go up to this limit: at 44100 Hz, 22050 for a tone
    // and 44100 for noise.
    l.maxFrequency = top;

    // From here on an absent key keeps the SynthLayer default, and a value outside the two limits
    // throws.
    r.Read("attack", l.attack, 0, 5);
    r.Read("sustain", l.sustain, 0, 5);
    r.Read("punch", l.punch, 0, 1);
    r.Read("decay", l.decay, 0, 5);
    r.Read("delay", l.delay, 0, 5);
    r.Read("frequency", l.frequency, 1, top);
    r.Read("slide", l.slide, -40, 40);
    r.Read("deltaSlide", l.deltaSlide, -400, 400);
    r.Read("minFrequency", l.minFrequency, 1, top);
    r.Read("maxFrequency", l.maxFrequency, 1, top);
    r.Read("vibratoDepth", l.vibratoDepth, 0, 1);
    r.Read("vibratoSpeed", l.vibratoSpeed, 0, 200);
    r.Read("arpeggio", l.arpeggio, 0.1, 10);
    r.Read("arpeggioTime", l.arpeggioTime, 0, 5);
    r.Read("duty", l.duty, 0.05, 0.95);
    r.Read("dutySweep", l.dutySweep, -20, 20);
    r.ReadCutoff("lowPass", l.lowPass, 20, rate / 2.0);
    r.Read("lowPassSweep", l.lowPassSweep, -40, 40);
    r.Read("lowPassDeltaSweep", l.lowPassDeltaSweep, -400, 400);
    r.Read("lowPassResonance", l.lowPassResonance, 0, 0.95);
    r.ReadCutoff("highPass", l.highPass, 1, rate / 2.0);
    r.Read("highPassSweep", l.highPassSweep, -40, 40);
    r.Read("volume", l.volume, 0, 1);
    // Tested as a 64-bit value before narrowing, so 4294967296 is refused instead of wrapping to
    // 0. A number written with a decimal point is refused too.
    if (const Json* seed = r.Find("seed")) {
        if (!seed->is_number_integer() || seed->get<std::int64_t>() < 0 ||
            seed->get<std::int64_t>() > 0xFFFFFFFFll)
            r.Fail(r.At("seed"), "expected a whole number from 0 to 4294967295");
        l.seed = static_cast<std::uint32_t>(seed->get<std::int64_t>());
    }
    r.Finish();

    // Compared once both are read, so a maxFrequency given alone is also held against the default
    // minimum.
    if (l.minFrequency > l.maxFrequency)
        r.Fail(r.At("minFrequency"),
               "minFrequency " + Number(l.minFrequency) + " is above maxFrequency " + Number(l.maxFrequency));
    // Delay and punch do not count, since neither gives the layer any length of its own.
    if (l.attack + l.sustain + l.decay <= 0)
        r.Fail(pointer, "the layer is silent: attack + sustain + decay must be more than 0 seconds");
    return l;
}

}  // namespace

SynthLayer ParseSynthLayer(const Json& layer, const std::string& file, const std::string& pointer,
                           int sampleRate) {
    return ReadLayer(layer, file, pointer, sampleRate);
}

double ParseDuck(const Json& doc, const std::string& file) {
    // A sound without the key gives 1, which leaves the music at full level.
    if (!doc.is_object() || !doc.contains("duck")) return 1;
    const Json& d = doc["duck"];
    if (!d.is_number() || d.get<double>() < 0 || d.get<double>() > 1)
        throw DataFault(file, "/duck", "expected a number from 0 to 1 (the music's level under the sound)");
    return d.get<double>();
}

SynthSound ParseSoundDefinition(const Json& doc, const std::string& file) {
    ObjectReader r(doc, file, "", "a sound definition");
    SynthSound sound;
    ReadComment(r);

    if (const Json* rate = r.Find("sampleRate")) {
        if (!rate->is_number_integer() ||
            (rate->get<std::int64_t>() != 44100 && rate->get<std::int64_t>() != 48000))
            r.Fail(r.At("sampleRate"), "expected 44100 or 48000");
        sound.sampleRate = rate->get<int>();
    }
    r.Read("volume", sound.volume, 0, 1);
    // The value is dropped here, as ParseDuck is what returns it. Reading it checks the range and
    // makes the key known to Finish.
    double duck = 1;
    r.Read("duck", duck, 0, 1);

    const Json* layers = r.Find("layers");
    if (!layers) r.Fail("", "a sound definition needs \"layers\" (an array of layers)");
    const std::string lp = r.At("layers");
    if (!layers->is_array()) r.Fail(lp, "expected an array of layers, got " + JsonKind(*layers));
    if (layers->empty()) r.Fail(lp, "a sound needs at least one layer");
    if (layers->size() > kMaxLayers) r.Fail(lp, "at most " + std::to_string(kMaxLayers) + " layers");
    // Covers the keys of the sound itself; each layer gets its own reader and its own Finish.
    r.Finish();

    for (std::size_t i = 0; i < layers->size(); ++i) {
        // The seed test below looks at the JSON, since a default seed cannot be told from a
        // written one. Three layers without seeds get 1, 2 and 3, so a sound renders the same at
        // each load.
        SynthLayer l = ReadLayer((*layers)[i], file, PointerIndex(lp, i), sound.sampleRate);
        // Layers without their own seed still get different noise.
        if (!(*layers)[i].contains("seed")) l.seed = static_cast<std::uint32_t>(i + 1);
        sound.layers.push_back(l);
    }
    // The limits on single times do not ensure this: attack, sustain, decay and delay may each be
    // 5 s, 20 s in all.
    if (sound.Length() > kMaxSeconds)
        r.Fail(lp, "the sound lasts " + Number(sound.Length()) + " s; at most " + Number(kMaxSeconds) + " s");
    return sound;
}

}  // namespace Engine
