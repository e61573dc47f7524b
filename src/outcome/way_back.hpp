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
// nothing changed). A `WayBackRecord` then points the ref at it, still before the first file is
// replaced, so that a run killed among its renames (SIGKILL) can be undone: the files it had not
// replaced yet hold what the record says they held before. A failure to move the ref is a
// warning, and the run goes on without a way back. A run that stops and puts every file back
// itself takes its record back too: the ref points where it did, and its reflog loses the
// entry, so that the reflog holds only runs that may have changed files. `read_way_back` gives
// the files of the last record to `--undo`.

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

// A record not yet in the ref: its commit, and where the ref points (nothing: nowhere).
struct WayBack {
    std::string commit;
    std::optional<std::string> previous;
};

// The commit of `count` files' entries.
WayBack make_way_back(std::size_t count, const WayBackEntryAt& entry_at);

// The ref pointed at a record for as long as files are being replaced, and after, once kept.
class WayBackRecord {
public:
    // Called when the record goes before `keep`: puts back the files replaced so far, and says
    // whether every one is as it was.
    using PutBackAll = std::function<bool()>;

    // Points the ref at the record's commit, with `message` in its reflog (a failure is a
    // warning).
    WayBackRecord(WayBack way_back, std::string_view message, PutBackAll put_back_all);
    ~WayBackRecord();
    WayBackRecord(const WayBackRecord&) = delete;
    WayBackRecord& operator=(const WayBackRecord&) = delete;

    bool recorded() const { return m_recorded; }
    // The files are replaced: the ref stays.
    void keep() { m_kept = true; }

private:
    void withdraw() noexcept;

    WayBack m_way_back;
    PutBackAll m_put_back_all;
    bool m_recorded = false;
    bool m_kept = false;
};

// The files of the last record, each as a `ChangedFile` whose `old_blob` is what the run wrote
// and whose `new_blob` is what was there before. Stops the run when there is none, or when it is
// another working tree's.
ChangedFiles read_way_back();

}  // namespace gvf::outcome
