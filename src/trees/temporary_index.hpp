#pragma once
// The tool's private index file.
//
// Every index the tool needs is the file "varn-format-index" in the repository directory, put
// in force for children through GIT_INDEX_FILE. `temporary_index_file(tree, body)` runs `body`
// with a fresh temporary index holding `tree` (or nothing) and, on every way out, restores
// GIT_INDEX_FILE to what it was (or unsets it) and deletes the file. Children started inside
// the body must be reaped inside it, so that none is left writing the file as it goes: a body
// that starts children owns them, and they are reaped when it returns or unwinds, before the
// scope deletes the file. Scopes never nest. The run holds the repository lock (see
// repository_lock.hpp) around every scope, and an interrupt removes the file before the tool
// ends.

#include <optional>
#include <string>
#include <string_view>

namespace gvf::trees {

extern const std::string_view k_temp_index_basename;

class TemporaryIndexScope {
public:
    explicit TemporaryIndexScope(const std::optional<std::string>& tree);
    ~TemporaryIndexScope();
    TemporaryIndexScope(const TemporaryIndexScope&) = delete;
    TemporaryIndexScope& operator=(const TemporaryIndexScope&) = delete;

private:
    std::string m_git_dir;
    std::string m_path;
    std::optional<std::string> m_saved_index_file;
};

template <typename Body>
auto temporary_index_file(const std::optional<std::string>& tree, Body&& body)
{
    TemporaryIndexScope scope(tree);
    return body();
}

}  // namespace gvf::trees
