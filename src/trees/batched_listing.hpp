#pragma once
// Asking Git about every candidate file at once, within the limit on one command line.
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

}  // namespace gvf::trees
