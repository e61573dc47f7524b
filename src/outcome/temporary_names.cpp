#include "outcome/temporary_names.hpp"

#include <random>

namespace gvf::outcome {

std::string_view directory_of(std::string_view target)
{
    std::size_t slash = target.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : target.substr(0, slash + 1);
}

bool has_temporary_form(std::string_view path)
{
    std::string_view base = path.substr(directory_of(path).size());
    return base.size() >= k_temporary_marker.size() + k_random_length && base.front() == '.' &&
           base.substr(base.size() - k_random_length - k_temporary_marker.size(), k_temporary_marker.size()) ==
               k_temporary_marker;
}

std::optional<std::string> target_of_temporary(std::string_view path)
{
    if (!has_temporary_form(path)) {
        return std::nullopt;
    }
    std::string_view directory = directory_of(path);
    std::string_view base = path.substr(directory.size());
    // A dot, the target's name, the marker and the random end.
    std::size_t around = 1 + k_temporary_marker.size() + k_random_length;
    if (base.size() <= around) {
        return std::nullopt;  // the form of a name too long to be kept in it
    }
    return std::string(directory) + std::string(base.substr(1, base.size() - around));
}

void fill_random_end(char* end)
{
    // Unpredictable enough that no other program guesses a name first; the file is made with
    // O_EXCL in any case.
    static constexpr std::string_view k_characters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937_64 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, k_characters.size() - 1);
    for (std::size_t i = 0; i < k_random_length; ++i) {
        end[i] = k_characters[pick(generator)];
    }
}

}  // namespace gvf::outcome
