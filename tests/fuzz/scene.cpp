// The scene and prefab loader on any bytes, with every component of the game registered. The input
// is a scene file, optionally followed by a line "#prefab" and the prefab file prefabs/p.json it may
// name. A load builds the scene or throws an error naming the scene file, and never crashes.
#include <exception>
#include <string>

#include "app/GameHost.h"
#include "fuzz/FuzzSupport.h"
#include "harness/ServicedWorld.h"
#include "platform/core/Object.h"
#include "platform/core/Scene.h"
#include "platform/core/StaticReset.h"
#include "platform/data/AssetDatabase.h"
#include "platform/data/SceneLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool registered = (Game::RegisterGameComponents(), true);
    (void)registered;
    const std::string text = Fuzz::Text(data, size);
    const std::string marker = "\n#prefab\n";
    const std::size_t split = text.find(marker);
    // A copy of the game's assets, so that a scene may name the real prefabs, art and sounds.
    const std::filesystem::path& root = Fuzz::Scratch("scene");
    static const bool copied = (std::filesystem::copy(AR_DEFAULT_ASSETS, root,
                                                      std::filesystem::copy_options::recursive |
                                                          std::filesystem::copy_options::overwrite_existing),
                                true);
    (void)copied;
    Fuzz::WriteFile(root / "scenes/s.json", text.substr(0, split));
    Fuzz::WriteFile(root / "prefabs/p.json",
                    split == std::string::npos ? "{\"name\": \"P\"}" : text.substr(split + marker.size()));

    Engine::StaticReset::Run(Engine::ResetScope::Process);
    Harness::ServicedWorld world;
    world.logEcho = false;
    world.Get<Engine::AssetDatabase>().SetRoot(root.string());
    Engine::Scene scene("fuzz", 0);
    const std::string file = (root / "scenes/s.json").string();
    try {
        Engine::LoadSceneFile(scene, file);
    } catch (const Engine::SceneFault& e) {
        // A fault while building takes everything back and names the file; one from a component's
        // Awake comes after every object exists.
        if (scene.Roots().empty())
            Fuzz::Check(std::string(e.what()).rfind(file + ": ", 0) == 0, "the error names the scene file");
    } catch (const std::exception&) {
        // A component that refuses its state in Awake: an error, not a crash.
    }
    return 0;
}
