/*
 * Chooses the per-user folder, either the override or SDL's preference path, and returns it with a
 * trailing slash. Nothing is cached: each Path() call looks at the override again and makes sure
 * the folder exists, and Subfolder builds on that result.
 */
#include "platform/storage/PrefsFolder.h"

#include <SDL.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "platform/core/StaticReset.h"

namespace Engine {

namespace {

// A function-local static is constructed on first use, so it is ready even for code that runs
// during static initialization.
std::string& OverrideFolder() {
    static std::string folder;
    return folder;
}
const StaticReset resetOverride{ResetScope::Process, [] { OverrideFolder().clear(); }};

std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

void Create(const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) throw std::runtime_error("cannot create the folder " + folder + ": " + ec.message());
    // create_directories may report no error when something already has that name, so the type is
    // checked separately.
    if (!std::filesystem::is_directory(folder, ec))
        throw std::runtime_error(folder + " exists but is not a folder");
}

}  // namespace

std::string PrefsFolder::Path() {
    if (!OverrideFolder().empty()) {
        const std::string folder = WithSlash(OverrideFolder());
        Create(folder);
        return folder;
    }
    // SDL creates the folder; it may be called without SDL_Init.
    std::unique_ptr<char, decltype(&SDL_free)> path(SDL_GetPrefPath(kOrganization, kApplication), &SDL_free);
    if (!path) throw std::runtime_error(std::string("no preferences folder: ") + SDL_GetError());
    return WithSlash(path.get());
}

std::string PrefsFolder::Subfolder(const std::string& name) {
    // Refusing separators and dot names keeps the result a direct child: with the override
    // "/tmp/x", "shots" gives "/tmp/x/shots/".
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\\') != std::string::npos || name.find('\0') != std::string::npos)
        throw std::invalid_argument("'" + name + "' is not a plain folder name");
    const std::string folder = Path() + name + "/";
    Create(folder);
    return folder;
}

void PrefsFolder::SetOverride(std::string folder) {
    OverrideFolder() = std::move(folder);
}

const std::string& PrefsFolder::Override() {
    return OverrideFolder();
}

}  // namespace Engine
