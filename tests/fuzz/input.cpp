// The input file parser on any bytes: events with frames from 0, or one error naming the file.
#include <stdexcept>
#include <string>

#include "app/InputScript.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        for (const Game::ScriptEvent& e : Game::ParseInputScript(Fuzz::Text(data, size), "fuzz-input.json"))
            Fuzz::Check(e.frame >= 0, "events have frames from 0");
    } catch (const std::runtime_error& e) {
        Fuzz::Check(std::string(e.what()).rfind("fuzz-input.json: ", 0) == 0, "the error names the file");
    }
    return 0;
}
