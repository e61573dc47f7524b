#pragma once
// The new content of a working copy that Git converts on checkout (conversion_check.hpp).
//
// The formatting was made in the form Git stores, so its new content reaches the working tree
// one of two ways. Where the working copy is, byte for byte, what a checkout of the content it
// was formatted from writes, it is the checkout form of the formatted blob. Otherwise (an LF
// working copy under `core.autocrlf=true`, a stale `ident` expansion) a plain checkout would
// change more than the formatter did; the new content is the working copy with only the
// formatter's changed lines replaced, each in the line end the working copy uses there.
// That needs a conversion that keeps every line a line: each working-copy line, its line end
// and any `$Id: ...$` expansion put back to `$Id$`, must be the stored content's line of the
// same number. A filter or a working-tree encoding gives no such lines; a working copy that
// does not match line by line is refused, naming it, and nothing is written.
//
// `write_converted` writes one, asking Git for the formatter's edits (a diff of the two blobs)
// only when they are carried.

#include "outcome/changed_files.hpp"
#include "outcome/checkout_content.hpp"
#include "trees/formatter_edits.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gvf::outcome {

// Hands `sink` the new content of `file`, whose working copy is what was formatted (its form as
// Git stores it is `file.old_blob`).
void write_converted(const ChangedFile& file, CheckoutContent& content, const CheckoutContent::Sink& sink);

// The line-by-line part, for tests: `working` with `edits` made to it, or nothing when its lines
// are not those of `stored`.
std::optional<std::string> carry_edits(std::string_view working, std::string_view stored,
                                       const std::vector<trees::Edit>& edits);

}  // namespace gvf::outcome
