#pragma once
// PngImage: a PNG read back into memory, for checking saved frames without SDL in the caller.
#include <cstdint>
#include <string>
#include <vector>

namespace Engine {

struct Rgba8 {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba8&) const = default;
};

class PngImage {
  public:
    // Throws std::runtime_error naming the file when it cannot be read.
    static PngImage Load(const std::string& path);

    int width() const { return width_; }
    int height() const { return height_; }
    // Pixel at column x, row y counted from the top; throws std::out_of_range outside the image.
    Rgba8 At(int x, int y) const;

  private:
    int width_ = 0, height_ = 0;
    std::vector<Rgba8> pixels_;
};

}  // namespace Engine
