// The replay file reader on any bytes: a record, or one error naming the file. A record read is written
// back and read again unchanged, so that what a replay plays is what the file said. "$VERSION" in the
// input stands for the running build's version (the reader refuses any other), so that the fixed corpus
// gets past that check on every build.
#include <stdexcept>
#include <string>

#include "app/PlayRecord.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text = Fuzz::Text(data, size);
    const std::string token = "$VERSION", version = Game::PlayRecord::BuildVersion();
    for (std::size_t at = text.find(token); at != std::string::npos;
         at = text.find(token, at + version.size()))
        text.replace(at, token.size(), version);
    const auto path = Fuzz::Scratch("replay") / "fuzz-replay.json";
    Fuzz::WriteFile(path, text);
    Game::PlayRecord record;
    try {
        record = Game::PlayRecord::Load(path.string());
    } catch (const std::runtime_error& e) {
        Fuzz::Check(std::string(e.what()).rfind(path.string() + ": ", 0) == 0, "the error names the file");
        return 0;
    }
    Fuzz::Check(record.frames >= 0 && record.plays >= 0, "frames and plays are counts");
    for (const Game::ScriptEvent& e : record.events)
        Fuzz::Check(e.frame >= 0, "events have frames from 0");
    const auto again = Fuzz::Scratch("replay") / "fuzz-replay-again.json";
    record.Write(again.string());
    Fuzz::Check(Game::PlayRecord::Load(again.string()).ToJson() == record.ToJson(),
                "a record written back reads back the same");
    return 0;
}
