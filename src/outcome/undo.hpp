#pragma once
// `--undo`: putting back the working copies the last writing run replaced.
//
// The files come from the way back of that run (way_back.hpp). The first look: each working copy
// must hold exactly what the run wrote (its bytes as they stand); one that already holds what was
// there before needs nothing, and one that holds anything else refuses the whole undo, naming
// every such file, before anything is written. The old contents are then written back as the
// run wrote the new ones (write_files.hpp), with the same last look, the same all-or-nothing
// replacement and the permission bits, owner and attributes the files have now; an undo is a run
// that replaces files, so its own way back is recorded too, and `--undo` again puts the
// formatting back. The current directory is the top level, under the repository lock.

namespace gvf::outcome {

struct UndoRequest {
    bool in_place_if_linked = false;  // `--force`: a file of several hard links is written in place
    int verbosity = 0;
};

// The run's exit status: 1 when files were put back, 0 when none needed it.
int undo_last_run(const UndoRequest& request);

}  // namespace gvf::outcome
