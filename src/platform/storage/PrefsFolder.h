#pragma once
// PrefsFolder: the game's own writable folder for preferences, screenshots and other per-user files.
// It is SDL's preference path for ("ArrowRunner", "ArrowRunner") (~/.local/share/ArrowRunner/ArrowRunner/
// on Linux) unless an override is set (tests, or a flag that points the game elsewhere).
#include <string>

namespace Engine {

class PrefsFolder {
  public:
    static constexpr const char* kOrganization = "ArrowRunner";
    static constexpr const char* kApplication = "ArrowRunner";

    // The folder, created if missing, ending in '/'. Throws std::runtime_error naming the reason when
    // the platform has no such folder or it cannot be created.
    static std::string Path();
    // A folder inside it, created if missing, ending in '/': Subfolder("screenshots"). The name is
    // one plain path segment; anything else is std::invalid_argument.
    static std::string Subfolder(const std::string& name);

    // Every later call uses `folder` instead of SDL's path; an empty string goes back to SDL's.
    static void SetOverride(std::string folder);
    static const std::string& Override();
};

}  // namespace Engine
