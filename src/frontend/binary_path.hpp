#pragma once
// The formatter path, made usable after the run moves to the top level of the working tree.

#include <string>

namespace gvf::frontend {

// A path with a directory part becomes absolute against `current_directory` and lexically
// normal (no ".", "..", or repeated "/"; symbolic links are not resolved). A bare name stays as
// it is, to be looked up on PATH.
std::string absolute_binary_path(const std::string& binary, const std::string& current_directory);

// The current directory as the system reports it.
std::string current_directory();

}  // namespace gvf::frontend
