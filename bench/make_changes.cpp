// Writes the files of a synthetic change for the benchmark.
//
//   make_changes --root=DIR --state=base|changed --files=N --lines=L --blocks=B --block-lines=K
//                [--changed-files=C] [--spill-context] [--plan=PLAN]
//
// Makes N C files of L lines each under DIR/src/dNNN/ (a hundred files a directory). In the
// "changed" state, B blocks of K consecutive lines in every file, spread evenly, carry trailing
// blanks that the stand-in formatter removes, so each block is one changed range of the diff and
// the formatted content differs from the changed one. With --changed-files=C only C files,
// spread evenly over the N, are changed (a small change in a large repository). With
// --spill-context, in both states, the line two above each block starts with a tab and the line
// two below it ends with blanks, which the stand-in's "spill" style edits although they lie
// outside the changed lines. PLAN, written in the changed state, lists
// each file with the --lines words that git varn-format passes to the formatter for it, in the
// order of Git's diff (names sorted), as the floor driver reads them.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Settings {
    std::string root;
    bool changed = false;
    long files = 0;
    long lines = 0;
    long blocks = 0;
    long block_lines = 0;
    long changed_files = 0;  // 0: every file
    bool spill_context = false;
    std::string plan;
};

bool take(const std::string& word, const std::string& prefix, std::string& value)
{
    if (word.rfind(prefix, 0) != 0) {
        return false;
    }
    value = word.substr(prefix.size());
    return true;
}

Settings parse(int argc, char** argv)
{
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        std::string value;
        if (take(word, "--root=", value)) {
            settings.root = value;
        } else if (take(word, "--state=", value)) {
            settings.changed = value == "changed";
        } else if (take(word, "--files=", value)) {
            settings.files = std::atol(value.c_str());
        } else if (take(word, "--lines=", value)) {
            settings.lines = std::atol(value.c_str());
        } else if (take(word, "--blocks=", value)) {
            settings.blocks = std::atol(value.c_str());
        } else if (take(word, "--block-lines=", value)) {
            settings.block_lines = std::atol(value.c_str());
        } else if (take(word, "--changed-files=", value)) {
            settings.changed_files = std::atol(value.c_str());
        } else if (word == "--spill-context") {
            settings.spill_context = true;
        } else if (take(word, "--plan=", value)) {
            settings.plan = value;
        } else {
            std::fprintf(stderr, "make_changes: unexpected word %s\n", word.c_str());
            std::exit(2);
        }
    }
    long gap = settings.blocks > 0 ? settings.lines / settings.blocks : 0;
    if (settings.root.empty() || settings.files < 1 || settings.blocks < 1 || settings.block_lines < 1 ||
        gap <= settings.block_lines) {
        std::fprintf(stderr, "make_changes: need --root, --files, and blocks that fit in --lines\n");
        std::exit(2);
    }
    return settings;
}

// First line of each changed block: blocks centred in equal slices of the file.
std::vector<long> block_starts(const Settings& settings)
{
    long gap = settings.lines / settings.blocks;
    std::vector<long> starts;
    for (long b = 0; b < settings.blocks; ++b) {
        starts.push_back(b * gap + gap / 2 - settings.block_lines / 2 + 1);
    }
    return starts;
}

std::string file_name(long index)
{
    char name[64];
    std::snprintf(name, sizeof name, "src/d%03ld/file%05ld.c", index / 100, index);
    return name;
}

}  // namespace

int main(int argc, char** argv)
{
    Settings settings = parse(argc, argv);
    std::vector<long> starts = block_starts(settings);
    std::ofstream plan;
    if (!settings.plan.empty()) {
        plan.open(settings.plan);
    }
    std::string content;
    long stride = settings.changed_files > 0 ? std::max(1L, settings.files / settings.changed_files) : 1;
    for (long index = 0; index < settings.files; ++index) {
        bool changed = settings.changed && index % stride == 0 &&
                       (settings.changed_files == 0 || index / stride < settings.changed_files);
        std::string name = file_name(index);
        std::filesystem::path path = std::filesystem::path(settings.root) / name;
        std::filesystem::create_directories(path.parent_path());
        content.clear();
        std::size_t block = 0;
        char line[128];
        for (long number = 1; number <= settings.lines; ++number) {
            while (block < starts.size() && number >= starts[block] + settings.block_lines) {
                ++block;
            }
            bool in_block = block < starts.size() && number >= starts[block];
            bool above = false;
            bool below = false;
            for (long start : starts) {
                above = above || (settings.spill_context && number == start - 2);
                below = below || (settings.spill_context && number == start + settings.block_lines + 1);
            }
            std::snprintf(line, sizeof line, "%sint value_%ld_%ld = %ld;%s\n", above ? "\t" : "", index, number,
                          (index * 7 + number) % 1000, (changed && in_block) || below ? "   " : "");
            content += line;
        }
        std::ofstream output(path, std::ios::binary);
        output << content;
        if (!output) {
            std::fprintf(stderr, "make_changes: cannot write %s\n", path.c_str());
            return 1;
        }
        if (plan.is_open() && changed) {
            plan << name << '\t';
            for (std::size_t b = 0; b < starts.size(); ++b) {
                plan << (b == 0 ? "" : " ") << "--lines=" << starts[b] << ':' << starts[b] + settings.block_lines - 1;
            }
            plan << '\n';
        }
    }
    return plan.is_open() && !plan ? 1 : 0;
}
