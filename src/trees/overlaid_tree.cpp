/*
 * Builds a tree by feeding entries to a writer over a temporary index, which starts either from an
 * existing tree or from none.
 */
#include "trees/overlaid_tree.hpp"

#include "trees/temporary_index.hpp"
#include "trees/tree_writer.hpp"

#include <optional>

namespace gvf::trees {

namespace {

std::string write_entries(const std::optional<std::string>& tree, const TreeEntries& entries)
{
    return temporary_index_file(tree, [&](const TemporaryIndexScope& scope) {
        TreeWriter writer(scope, "--index-info");
        for (const auto& [path, entry] : entries) {
            // Once the writer refuses an entry the rest are skipped, but `finish` is still called
            // and gives the result.
            if (!writer.add(entry + "\t" + path)) {
                break;
            }
        }
        return writer.finish();
    });
}

}  // namespace

std::string overlay_tree(const std::string& tree, const TreeEntries& entries)
{
    return write_entries(tree, entries);
}

std::string tree_of(const TreeEntries& entries)
{
    return write_entries(std::nullopt, entries);
}

}  // namespace gvf::trees
