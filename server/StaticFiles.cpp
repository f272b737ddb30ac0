#include "StaticFiles.h"

#include <filesystem>
#include <system_error>

namespace LeaderboardService {

namespace {
std::string TypeOf(const std::string& name) {
    const auto dot = name.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
    if (ext == ".html") return "text/html; charset=utf-8";
    if (ext == ".js") return "text/javascript; charset=utf-8";
    if (ext == ".wasm") return "application/wasm";
    if (ext == ".json") return "application/json";
    if (ext == ".png") return "image/png";
    if (ext == ".svg") return "image/svg+xml";
    return "application/octet-stream";
}
}  // namespace

StaticFiles::StaticFiles(std::string folder, std::string prefix, std::string index)
    : prefix_(std::move(prefix)), index_(std::move(index)) {
    std::error_code ec;
    folder_ = std::filesystem::weakly_canonical(folder, ec).string();
    if (ec) folder_ = folder;
    while (folder_.size() > 1 && folder_.back() == '/')
        folder_.pop_back();
}

bool StaticFiles::Covers(const std::string& urlPath) const {
    return urlPath.compare(0, prefix_.size(), prefix_) == 0 || urlPath + "/" == prefix_;
}

std::optional<StaticFile> StaticFiles::Resolve(const std::string& urlPath) const {
    if (urlPath.compare(0, prefix_.size(), prefix_) != 0) return std::nullopt;
    std::string rest = urlPath.substr(prefix_.size());
    if (rest.empty()) rest = index_;
    // Each segment a plain name: nothing hidden, nothing that climbs, no control bytes.
    std::size_t start = 0;
    while (start <= rest.size()) {
        const auto end = std::min(rest.find('/', start), rest.size());
        const std::string seg = rest.substr(start, end - start);
        if (seg.empty() || seg[0] == '.') return std::nullopt;
        for (unsigned char ch : seg)
            if (ch < 0x20 || ch == 0x7f || ch == '\\') return std::nullopt;
        start = end + 1;
    }
    std::error_code ec;
    const auto file = std::filesystem::canonical(folder_ + "/" + rest, ec);
    if (ec) return std::nullopt;
    const std::string real = file.string();
    // A link inside the folder that points out of it is refused too.
    if (real.compare(0, folder_.size() + 1, folder_ + "/") != 0) return std::nullopt;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    return StaticFile{real, TypeOf(real)};
}

}  // namespace LeaderboardService
