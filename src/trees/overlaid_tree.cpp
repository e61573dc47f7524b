#include "trees/overlaid_tree.hpp"

#include "trees/temporary_index.hpp"
#include "trees/tree_writer.hpp"

namespace gvf::trees {

std::string overlay_tree(const std::string& tree, const TreeEntries& entries)
{
    return temporary_index_file(tree, [&](const TemporaryIndexScope& scope) {
        TreeWriter writer(scope, "--index-info");
        for (const auto& [path, entry] : entries) {
            if (!writer.add(entry + "\t" + path)) {
                break;
            }
        }
        return writer.finish();
    });
}

}  // namespace gvf::trees
