// The preferences file on any bytes: read, or set aside with the game going on empty. Whatever was
// read survives a save and a reopen unchanged, with the new value beside it.
#include <map>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/core/World.h"
#include "platform/storage/Preferences.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Engine::World world;  // takes the log lines, which say what was set aside
    world.logEcho = false;
    world.logLines().clear();
    const std::filesystem::path& dir = Fuzz::Scratch("prefs");
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        std::filesystem::remove_all(entry.path());
    Fuzz::WriteFile(dir / Engine::Preferences::kFileName,
                    std::string_view(reinterpret_cast<const char*>(data), size));

    std::map<std::string, std::string> read;
    {
        Engine::Preferences prefs(dir.string());
        read = prefs.Values();
        Fuzz::Check(prefs.SetString("fuzzKey", "fuzz value"), "a value can be saved");
    }
    Engine::Preferences again(dir.string());
    read["fuzzKey"] = "fuzz value";
    Fuzz::Check(again.Values() == read, "what was read survives a save and a reopen");
    return 0;
}
