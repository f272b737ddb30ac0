/*
 * Turns a URL path into a file on disk that may be served, or into nothing. Resolve checks the
 * text of the path first, then the real location once links are resolved, and last looks for a
 * compressed sibling that is fresh and that AcceptsEncoding finds allowed. The constructor puts
 * folder_ in canonical form because Resolve compares real paths against it as text.
 */
#include "StaticFiles.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

namespace LeaderboardService {

namespace {
// The match is case-sensitive: ".HTML", like a name without a known ending, gets the default type.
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
std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

bool SameCoding(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    // tolower is not defined for negative char values, hence the casts.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The variant beside `plain` (a canonical path inside the folder), when it is a plain file not
// older than the original: a stale one from an earlier build is never served.
bool FreshVariant(const std::filesystem::path& plain, const std::string& variant) {
    std::error_code ec;
    // is_symlink is asked separately, because is_regular_file follows links.
    if (std::filesystem::is_symlink(variant, ec) || !std::filesystem::is_regular_file(variant, ec))
        return false;
    const auto made = std::filesystem::last_write_time(variant, ec);
    if (ec) return false;
    const auto source = std::filesystem::last_write_time(plain, ec);
    return !ec && made >= source;
}
}  // namespace

// For example, "gzip;q=0, *;q=0.5" refuses gzip, since its own entry wins over "*", and allows br
// through "*".
bool AcceptsEncoding(const char* acceptEncoding, const std::string& coding) {
    if (!acceptEncoding) return false;
    const std::string header = acceptEncoding;
    // The q-value of the coding named, else of "*"; -1 while neither was seen.
    double named = -1, any = -1;
    std::size_t start = 0;
    while (start <= header.size()) {
        // Without another comma, end is the header's size, so start moves past it and the loop
        // stops.
        const auto end = std::min(header.find(',', start), header.size());
        const std::string item = header.substr(start, end - start);
        start = end + 1;
        const auto semi = item.find(';');
        const std::string name = Trim(item.substr(0, semi));
        double q = 1;
        if (semi != std::string::npos) {
            const std::string param = Trim(item.substr(semi + 1));
            // strtod gives 0 when no number follows, which refuses the coding.
            if (param.size() >= 2 && (param[0] == 'q' || param[0] == 'Q') && param[1] == '=')
                q = std::strtod(param.c_str() + 2, nullptr);
        }
        if (SameCoding(name, coding))
            named = q;
        else if (name == "*")
            any = q;
    }
    return named >= 0 ? named > 0 : any > 0;
}

StaticFiles::StaticFiles(std::string folder, std::string prefix, std::string index)
    : prefix_(std::move(prefix)), index_(std::move(index)) {
    std::error_code ec;
    folder_ = std::filesystem::weakly_canonical(folder, ec).string();
    if (ec) folder_ = folder;
    while (folder_.size() > 1 && folder_.back() == '/')
        folder_.pop_back();
}

// With the prefix "/play/", the path "/play" is covered too, though Resolve gives nothing for it.
bool StaticFiles::Covers(const std::string& urlPath) const {
    return urlPath.compare(0, prefix_.size(), prefix_) == 0 || urlPath + "/" == prefix_;
}

std::optional<StaticFile> StaticFiles::Resolve(const std::string& urlPath, const char* acceptEncoding) const {
    if (urlPath.compare(0, prefix_.size(), prefix_) != 0) return std::nullopt;
    std::string rest = urlPath.substr(prefix_.size());
    if (rest.empty()) rest = index_;
    // Each segment a plain name: nothing hidden, nothing that climbs, no control bytes.
    std::size_t start = 0;
    // An empty segment is refused, so "a//b" and "a/" both give nothing.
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
    // The slash is part of the comparison below: with the folder /srv/play, a link to /srv/play2/x
    // does not pass.
    const std::string real = file.string();
    // A link inside the folder that points out of it is refused too.
    if (real.compare(0, folder_.size() + 1, folder_ + "/") != 0) return std::nullopt;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    StaticFile out{real, TypeOf(real), {}, false};
    // Brotli first: smaller than gzip for the same download.
    static const std::pair<const char*, const char*> kVariants[] = {{"br", ".br"}, {"gzip", ".gz"}};
    for (const auto& [coding, suffix] : kVariants) {
        if (!FreshVariant(file, real + suffix)) continue;
        // Set even when the client accepts no variant, since the answer still depends on its
        // header; hence no early exit from the loop.
        out.hasVariants = true;
        // The first allowed coding wins, whatever the q-values: "br;q=0.1, gzip" gets br.
        if (out.encoding.empty() && AcceptsEncoding(acceptEncoding, coding)) {
            out.encoding = coding;
            out.path = real + suffix;
        }
    }
    return out;
}

}  // namespace LeaderboardService
