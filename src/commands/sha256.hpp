#pragma once
// SHA-256 (FIPS 180-4) of byte text, for identifiers that must stay the same across runs and
// machines (a report's fingerprints); nothing here is used to protect anything.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace gvf::commands {

class Sha256 {
public:
    Sha256();

    void add(std::string_view bytes);

    // The digest as 64 lower-case hexadecimal digits; the object is used up.
    std::string hex_digest();

private:
    void compress(const unsigned char* block);

    std::array<std::uint32_t, 8> m_state;
    std::array<unsigned char, 64> m_block{};
    std::size_t m_block_size = 0;
    std::uint64_t m_total_bytes = 0;
};

// The digest of `bytes` as `Sha256::hex_digest` gives it.
std::string sha256_hex(std::string_view bytes);

}  // namespace gvf::commands
