// The service's form decoder on any body: fields or a reason, and the fields re-encoded decode to
// the same fields.
#include <string>

#include "FormDecoder.h"
#include "fuzz/FuzzSupport.h"

namespace {
// Bytes outside the unreserved set become % and two hex digits: '&' (0x26) turns into %26, so a
// name or value cannot split the body.
std::string Encode(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // An unsigned char keeps bytes from 0x80 up non-negative, as isalnum and the hex index
    // require: 0xE9 gives 14 and 9, so %E9.
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body = Fuzz::Text(data, size);
    LeaderboardService::IsFormContentType(body);
    std::string reason;
    const auto fields = LeaderboardService::DecodeForm(body, reason);
    if (!fields) {
        Fuzz::Check(!reason.empty(), "a refused body has a reason");
        return 0;
    }
    std::string again;
    // Even a field with empty name and value adds "=", so again is empty only before the first
    // field.
    for (const auto& f : *fields)
        again += (again.empty() ? "" : "&") + Encode(f.name) + "=" + Encode(f.value);
    std::string reason2;
    const auto back = LeaderboardService::DecodeForm(again, reason2);
    // Check aborts on failure, so it must come before back is dereferenced, and the count check
    // before fields is indexed.
    Fuzz::Check(back.has_value(), "re-encoded fields decode");
    Fuzz::Check(back->size() == fields->size(), "re-encoded fields keep their count");
    for (std::size_t i = 0; i < back->size(); ++i)
        Fuzz::Check((*back)[i].name == (*fields)[i].name && (*back)[i].value == (*fields)[i].value,
                    "re-encoded fields keep their names and values");
    return 0;
}
