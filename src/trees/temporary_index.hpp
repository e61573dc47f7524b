#pragma once
// The tool's private index file.
//
// Every index the tool needs is the file "varn-format-index" in the repository directory. A
// `TemporaryIndexScope` creates it afresh holding a tree (or nothing) and deletes it on every way
// out; only the Git commands run with its `environment()` (GIT_INDEX_FILE pointing at the file,
// `core.splitIndex` off) ever see it. The tool's own environment is never changed, so every
// other child (the formatter above all) sees the user's index as the user left it, and no
// command of a run writes or locks the user's index: the file is created by Git with
// GIT_INDEX_FILE already pointing at it, and written whole (`core.splitIndex` off), so no
// shared index is left beside it.
//
// `temporary_index_file(tree, body)` runs `body` with the scope. Children started inside the body
// must be reaped inside it: a body that starts children owns them, and they are reaped when it
// returns or unwinds, before the scope deletes the file. Scopes never nest. The run holds the
// repository lock (see repository_lock.hpp) around every scope; since no other run can own the
// file then, a file or lock left by a killed run is removed first. An interrupt removes the file
// before the tool ends.

#include "commands/environment.hpp"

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

    // The tool's environment with GIT_INDEX_FILE naming the temporary index, and the setting that
    // keeps it whole added last to the command-line settings Git was given, so that it wins.
    const commands::Environment& environment() const { return m_environment; }

private:
    void forget_index_files();

    std::string m_path;
    commands::Environment m_environment;
};

template <typename Body>
auto temporary_index_file(const std::optional<std::string>& tree, Body&& body)
{
    TemporaryIndexScope scope(tree);
    return body(scope);
}

}  // namespace gvf::trees
