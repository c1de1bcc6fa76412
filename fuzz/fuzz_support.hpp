// Shared by the libFuzzer targets: a byte reader that never runs past the input and the check
// that ends the run with a message when an invariant breaks.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace fuzz {

[[noreturn]] inline void fail(const char* target, const char* what, int line) {
    std::fprintf(stderr, "%s invariant broken (line %d): %s\n", target, line, what);
    std::abort();
}

#define FUZZ_REQUIRE(cond)                                   \
    do {                                                     \
        if (!(cond)) ::fuzz::fail(kTarget, #cond, __LINE__); \
    } while (false)

// Reads the input front to back; past the end every read gives zeros.
class Reader {
  public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return pos_ >= size_; }
    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    bool flag() { return byte() & 1; }
    // A length byte (at most `limit`), then that many raw bytes.
    std::string bytes(std::size_t limit = 48) {
        std::size_t n = byte() % (limit + 1);
        n = std::min(n, size_ - std::min(pos_, size_));
        std::string s(reinterpret_cast<const char*>(data_ + std::min(pos_, size_)), n);
        pos_ += n;
        return s;
    }
    // Any float at all: four raw bytes, NaN, infinities and denormals included.
    float raw_float() {
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i)
            bits = (bits << 8) | byte();
        return std::bit_cast<float>(bits);
    }
    // Mostly a value in [base - 20, base + 20 + 1.7 * 255), sometimes NaN or huge.
    float coordinate(float base, float scale = 1.7f) {
        const std::uint8_t b = byte();
        if (b == 0xFF) return std::numeric_limits<float>::quiet_NaN();
        if (b == 0xFE) return 1e30f;
        if (b == 0xFD) return -1e30f;
        if (b == 0xFC) return std::numeric_limits<float>::infinity();
        return base - 20 + static_cast<float>(b) * scale;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

}  // namespace fuzz
