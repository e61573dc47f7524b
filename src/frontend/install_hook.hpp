#pragma once
// `git varn-format --install-hook[=check|fix]`: the pre-commit hook, installed where Git runs it.
//
// The hook written is two lines that run the script the tool ships, share/git-varn-format/
// pre-commit beside the tool's own bin directory (found from the program's path, symbolic links
// followed), so that an upgrade of the tool needs no new hook. It goes into the hooks directory
// Git runs hooks from for this working tree (`git rev-parse --git-path hooks`: core.hooksPath
// when set, else the hooks of the repository's common directory, which linked worktrees share),
// which is made when missing. A hook there that the tool did not write is never replaced: the run
// stops, naming it; one it wrote is brought up to date. With "fix" varnFormat.hook=fix is set in
// the repository's configuration, so that a refused commit gets its formatting written into the
// working tree; "check" removes a varnFormat.hook=fix of the repository's configuration. Each
// step is said on standard output, and how to remove the hook.

#include <string>
#include <string_view>

namespace gvf::frontend {

// The hook's text for the shipped script at `script`.
std::string hook_text(const std::string& script);

// Whether `text` is a hook this tool wrote (for any script path).
bool is_written_hook(std::string_view text);

// Installs the hook; `program` is the word the tool was started by (its argv[0]). Returns the
// run's exit status.
int install_hook(const std::string& mode, const std::string& program);

}  // namespace gvf::frontend
