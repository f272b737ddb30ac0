#pragma once
// Scene files (scenes/*.json, format in docs/scene-format.md). Loading is all or nothing: a broken
// file throws SceneFault "<file>: <json pointer>: <what>", leaves nothing of itself in the scene and
// runs no lifecycle callback. On success Awake/OnEnable are delivered once every field is bound.
#include <string>

namespace Engine {

class AssetDatabase;
class Scene;

// `path` is the file to read (as given, it is also the name errors use); prefab and asset paths
// inside it are relative to the assets folder of `assets`.
void LoadSceneFile(Scene& scene, const std::string& path, AssetDatabase& assets);
// The same with the current World's asset database.
void LoadSceneFile(Scene& scene, const std::string& path);

}  // namespace Engine
