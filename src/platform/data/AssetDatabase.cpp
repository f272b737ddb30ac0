/*
 * Turns relative asset paths into files on disk and prefabs into reusable templates. NormalizePath
 * checks a path and gives it one spelling, which serves as the cache key and which FullPath joins
 * to the root before the file is opened. Templates sit in a second map keyed by the prefab's
 * address, with a weak pointer that tells whether the asset at that address is still the one the
 * template was built from.
 */
#include "platform/data/AssetDatabase.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/data/PrefabAsset.h"
#include "platform/data/PrefabTemplate.h"

namespace Engine {

AssetDatabase::AssetDatabase() : root_("assets") {}

AssetDatabase::AssetDatabase(std::string root) : root_(std::move(root)) {}

AssetDatabase::~AssetDatabase() = default;

// Cache keys are relative to the root, so entries loaded under the old one would answer for the
// wrong files.
void AssetDatabase::SetRoot(std::string root) {
    root_ = std::move(root);
    Clear();
}

// Assets held elsewhere by shared pointer live on, but references returned by TemplateOf end here.
void AssetDatabase::Clear() {
    templates_.clear();
    cache_.clear();
}

const PrefabTemplate& AssetDatabase::TemplateOf(const std::shared_ptr<const PrefabAsset>& prefab) {
    Template& t = templates_[prefab.get()];
    // While the asset it was built from lives, no other asset can be at its address: the entry is
    // this asset's (the same answer as comparing a locked copy, without the counted copy).
    if (t.built && !t.prefab.expired()) return *t.built;
    // The entry is new or belongs to a prefab since freed, so what it holds is dropped before it
    // is tied to this one.
    t.built.reset();
    t.prefab = prefab;
    try {
        t.built = std::make_unique<PrefabTemplate>(*this, *prefab);
    } catch (...) {
        // No half-filled entry stays behind; t dangles from here on.
        templates_.erase(prefab.get());
        throw;
    }
    return *t.built;
}

std::size_t AssetDatabase::BuildPrefabTemplates() {
    std::size_t built = 0;
    for (bool more = true; more;) {  // a template's build may load the prefabs nested in it
        more = false;
        // Copied out first, because a build may add to cache_ while the list is walked. The passes
        // end with one that builds nothing.
        std::vector<std::shared_ptr<const PrefabAsset>> prefabs;
        for (const auto& [key, asset] : cache_)
            if (key.first == std::type_index(typeid(PrefabAsset)))
                prefabs.push_back(std::static_pointer_cast<const PrefabAsset>(asset));
        for (const auto& prefab : prefabs) {
            const auto it = templates_.find(prefab.get());
            if (it != templates_.end() && it->second.built && !it->second.prefab.expired()) continue;
            TemplateOf(prefab);
            ++built;
            more = true;
        }
    }
    return built;
}

std::string AssetDatabase::NormalizePath(const std::string& relativePath) {
    const auto bad = [&](const std::string& why) -> SceneFault {
        return SceneFault("bad asset path '" + relativePath + "': " + why);
    };
    if (relativePath.empty()) throw bad("empty");
    if (relativePath.front() == '/' || relativePath.front() == '~')
        throw bad("absolute paths are not allowed");
    if (relativePath.find('\\') != std::string::npos) throw bad("use forward slashes");
    if (relativePath.find('\0') != std::string::npos) throw bad("contains a NUL character");
    if (relativePath.size() > 1 && relativePath[1] == ':') throw bad("absolute paths are not allowed");

    std::vector<std::string> parts;
    std::size_t start = 0;
    // The test is <= so that a trailing slash yields an empty last part: "art/" comes round with
    // start 4 and is refused.
    while (start <= relativePath.size()) {
        const std::size_t slash = relativePath.find('/', start);
        const std::size_t end = slash == std::string::npos ? relativePath.size() : slash;
        const std::string part = relativePath.substr(start, end - start);
        if (part.empty()) throw bad("empty path segment");
        if (part == "..") {
            // "a/../b.svg" becomes "b.svg", while "a/../../b.svg" finds parts empty at the second
            // ".." and throws.
            if (parts.empty()) throw bad("it leaves the assets folder");
            parts.pop_back();
        } else if (part != ".") {
            parts.push_back(part);
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    if (parts.empty()) throw bad("names no file");
    std::string out;
    for (const auto& p : parts)
        out += (out.empty() ? "" : "/") + p;
    return out;
}

std::string AssetDatabase::FullPath(const std::string& normalizedPath) const {
    if (root_.empty()) return normalizedPath;
    return root_.back() == '/' ? root_ + normalizedPath : root_ + "/" + normalizedPath;
}

// A malformed path still throws; a file system error counts as false.
bool AssetDatabase::Exists(const std::string& relativePath) const {
    std::error_code ec;
    return std::filesystem::is_regular_file(FullPath(NormalizePath(relativePath)), ec);
}

void AssetDatabase::RequireFile(const std::string& key, const std::string& full) const {
    std::error_code ec;
    if (std::filesystem::is_regular_file(full, ec)) return;
    if (std::filesystem::exists(full, ec))
        throw SceneFault("asset '" + key + "' is not a file (" + full + ")");
    throw SceneFault("missing asset '" + key + "' (no file " + full + ")");
}

}  // namespace Engine
