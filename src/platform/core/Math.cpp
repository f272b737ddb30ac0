/*
 * Parses a hex colour text into float channels, writing the output only after every digit has been
 * accepted, so a failed call leaves the caller's colour as it was.
 */
#include "platform/core/Math.h"

#include <cstring>

namespace Engine {

bool Color::FromHex(const char* text, Color& out) {
    if (!text || text[0] != '#') return false;
    const std::size_t n = std::strlen(text + 1);
    if (n != 6 && n != 8) return false;
    // Alpha starts at 255, so six digits give an opaque colour.
    unsigned v[4] = {0, 0, 0, 255};
    for (std::size_t i = 0; i < n / 2; ++i) {
        unsigned byte = 0;
        for (int k = 0; k < 2; ++k) {
            const char c = text[1 + i * 2 + k];
            // Shifts the first digit into the high half: "80" becomes 8 * 16 + 0 = 128.
            byte <<= 4;
            if (c >= '0' && c <= '9')
                byte |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                byte |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                byte |= static_cast<unsigned>(c - 'A' + 10);
            else
                return false;
        }
        v[i] = byte;
    }
    out = {v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f};
    return true;
}

}  // namespace Engine
