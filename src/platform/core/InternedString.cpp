#include "platform/core/InternedString.h"

#include <functional>
#include <mutex>
#include <unordered_set>

namespace Engine {

namespace {

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

struct Texts {
    std::mutex mutex;
    std::unordered_set<std::string, TextHash, std::equal_to<>> set;  // nodes: references stay valid
};

Texts& Kept() {
    static Texts* texts = new Texts;  // never freed: references may be read by static destructors
    return *texts;
}

}  // namespace

const std::string& Intern(std::string_view text) {
    Texts& t = Kept();
    std::lock_guard lock(t.mutex);
    auto it = t.set.find(text);
    if (it == t.set.end()) it = t.set.emplace(text).first;
    return *it;
}

}  // namespace Engine
