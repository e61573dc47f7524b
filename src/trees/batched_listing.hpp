#pragma once
// Asking Git about every candidate file at once, within the limit on one command line.
//
// Git matches every entry it lists against every name given, so a listing of many names costs
// their number times the size of the index or tree; a caller with many names does better to
// list everything with `list_records` and pick out its own.
//
// `list_in_batches` runs `base` followed by the candidates' names in as few calls as the
// argument room allows (`commands/argument_batches`), one call at a time and each built only
// when it runs, and hands every NUL-ended record of their output to `take`, in order, as it
// arrives. The calls run in the current directory with the tool's environment; a failing call
// ends the run. `base` should make Git read the names literally (`--literal-pathspecs ... --`).

#include "commands/process.hpp"
#include "discovery/changed_lines.hpp"

#include <functional>
#include <string_view>

namespace gvf::trees {

void list_in_batches(const commands::Command& base, const discovery::ChangedLines& files,
                     const std::function<void(std::string_view)>& take);

// Runs `command` once and hands every NUL-ended record of its output to `take`, as it arrives; a
// failure, named by `named`, ends the run.
void list_records(const commands::Command& command, const commands::Command& named,
                  const std::function<void(std::string_view)>& take);

}  // namespace gvf::trees
