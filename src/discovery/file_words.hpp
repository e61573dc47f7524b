#pragma once
// File words that name nothing at all.
//
// A word after "--" is a path that Git matches against what it knows, so a mistyped name would
// pass as a change without files ("no modified files to format"). `check_file_words_match`
// stops the run with "'WORD' matches no file" for a word that matches nothing on disk and no
// path of the index, of the base or of the formatted commit: a file deleted since the base, a
// pattern or a directory stays a word that matches. Words found on disk cost nothing; the others
// are asked of Git together (`git ls-files --cached --others --with-tree=TREE --error-unmatch`,
// once for the base and, in the two-commit mode, once for the commit), and word by word only
// when that finds one matching nothing, to name it. A word Git itself refuses is left to the
// diff's own message, as is a repository without a working tree.

#include "discovery/comparison.hpp"

#include <string>
#include <vector>

namespace gvf::discovery {

void check_file_words_match(const std::vector<std::string>& words, const Comparison& comparison);

}  // namespace gvf::discovery
