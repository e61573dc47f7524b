#pragma once
// The way back from a run that replaced working copies: `refs/varn-format/last`.
//
// The ref names a commit whose tree holds each replaced working copy as it was, and whose one
// parent's tree holds what the run wrote in its place, both as the bytes stood in the file
// (blobs stored without Git's conversions, so that putting one back gives exactly the old file),
// except for a file that passes through a filter driver: of that, both trees hold the clean form,
// what `git add` would store, since its bytes may be what the filter keeps out of the repository
// (a decrypted file), and putting it back is a checkout of that form.
// The commit's message names the repository directory of the working tree the run wrote in, so
// that another worktree of the repository never takes it for its own. A file that had no working
// copy is not in either tree. Each run that replaces files moves the ref; its reflog keeps the
// earlier ones. The commits are made with a fixed identity of the tool's own, which needs no
// configuration.
//
// `make_way_back` builds the commit before any file is replaced (a failure stops the run with
// nothing changed); `record_way_back` moves the ref once the files are replaced (a failure is a
// warning: the files are written). `read_way_back` gives the files of the last record to
// `--undo`.

#include "outcome/changed_files.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace gvf::outcome {

extern const std::string_view k_way_back_ref;

struct WayBackEntry {
    std::string_view name;
    std::string_view mode;
    std::string_view before;  // the blob of the working copy as it was
    std::string_view after;   // the blob of what takes its place
};

// The entry of the file at a position, or nothing for a file left out.
using WayBackEntryAt = std::function<std::optional<WayBackEntry>(std::size_t position)>;

// The commit of `count` files' entries.
std::string make_way_back(std::size_t count, const WayBackEntryAt& entry_at);

// Points the ref at `commit`; false, after a warning, when Git refuses.
bool record_way_back(const std::string& commit);

// The files of the last record, each as a `ChangedFile` whose `old_blob` is what the run wrote
// and whose `new_blob` is what was there before. Stops the run when there is none, or when it is
// another working tree's.
ChangedFiles read_way_back();

}  // namespace gvf::outcome
