#pragma once
// The names of the temporary files that hold new contents beside their targets.
//
// The temporary file for `dir/base` is `dir/.base.varn-format-XXXXXX` (or, for a base too long to
// take that within a name's 255 bytes, `dir/.varn-format-XXXXXX`), the end six random letters
// and digits. The name is made from the target and its random end alone, so that a run holds six
// bytes a file and the interrupt handler can make it without allocating.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace gvf::outcome {

constexpr std::string_view k_temporary_marker = ".varn-format-";
constexpr std::size_t k_random_length = 6;
constexpr std::size_t k_longest_name = 255;

// The directory part of `target` with its "/", or empty.
std::string_view directory_of(std::string_view target);

// Calls `append` with each part of the temporary name for `target` before its random end.
template <typename Append>
void temporary_prefix(std::string_view target, const Append& append)
{
    std::string_view directory = directory_of(target);
    std::string_view base = target.substr(directory.size());
    append(directory);
    if (1 + base.size() + k_temporary_marker.size() + k_random_length <= k_longest_name) {
        append(".");
        append(base);
    }
    append(k_temporary_marker);
}

// Whether the last component of `path` has the form of a temporary name.
bool has_temporary_form(std::string_view path);

// The target whose temporary name `path` is, where the name keeps it; nothing for the form of
// a name too long to keep it, or a path of no temporary form.
std::optional<std::string> target_of_temporary(std::string_view path);

// Writes a random end of `k_random_length` letters and digits to `end`.
void fill_random_end(char* end);

}  // namespace gvf::outcome
