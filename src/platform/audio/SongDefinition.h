#pragma once
// Songs: a small pattern sequencer over the effect generator, for looping music made at load time.
// A song is data in assets/audio/ (a sound definition with a "song" object instead of "layers"):
//   {"song": {"tempo": 120, "stepsPerBeat": 4, "volume": 0.5,
//             "instruments": {"bass": {<a layer>}, "hat": {<a layer>}},
//             "patterns": {"A": {"bass": "A2 - - . E2 - . .", "hat": "x . x . x . x ."}},
//             "order": ["A", "A", "B"]}}
// Each step of a track is a note ("C4", "F#3", "Bb2") that starts there, "-" holding the note before
// one step more, "." a rest, or "x" the instrument at its own frequency (drums). A note plays the
// instrument's layer at the note's pitch with the sustain stretched to the note's length; its decay
// rings on. Tails that run past the end of the song wrap to its start, so the loop has no seam.
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/audio/SoundSynth.h"

namespace Engine {

struct SongNote {
    std::string instrument;
    int step = 0;          // from the start of the song
    int steps = 1;         // how long it is held
    double frequency = 0;  // 0: the instrument's own
};

struct SynthSong {
    int sampleRate = 44100;
    double volume = 1;
    double tempo = 120;  // beats per minute
    int stepsPerBeat = 4;
    int totalSteps = 0;
    std::map<std::string, SynthLayer> instruments;
    std::vector<SongNote> notes;

    double StepSeconds() const { return 60.0 / tempo / stepsPerBeat; }
    double Length() const { return totalSteps * StepSeconds(); }
};

// Hz of a note name ("A4" is 440); 0 when the text is not a note.
double NoteFrequency(const std::string& name);
// Throws SceneFault "<file>: <json pointer>: <what>" (via DataFault) for a broken song.
SynthSong ParseSong(const nlohmann::json& song, const std::string& file, const std::string& pointer,
                    int sampleRate);
// Mono samples of one pass of the song, loop-ready.
std::vector<float> Render(const SynthSong& song);

}  // namespace Engine
