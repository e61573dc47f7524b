// A small stand-in for the varn-format formatter, used only by the tests and benchmarks.
//
//   varn-format -list-ignored NAME...
//       prints each NAME (exactly as given) that matches a glob in the file
//       ".varn-format-ignore" of the current directory, one glob per line.
//   varn-format [--style=S] [--lines=A:B]... (--assume-filename=NAME | NAME)
//       writes the content (standard input with --assume-filename, else the named file) with
//       trailing blanks removed and leading tabs turned into four spaces on the lines inside the
//       ranges; every other byte passes unchanged.
//
// A style is a list of words separated by commas; words it does not know change nothing. Two
// make it edit beyond its ranges, as real formatters do: "spill" also re-indents (leading tabs
// to four spaces) the line two above each range and strips the trailing blanks of the line two
// below it, far enough that a diff without context keeps those edits apart from the range's
// own; "join" joins a range's first line onto the line before it when that one ends with ","
// (one edit over the range's edge); "separate" inserts an empty line after a range whose last
// line ends with "}" when the next line is not empty (an insertion at the range's edge);
// "sort-includes" sorts every block of consecutive lines beginning with "#include" that holds a
// line of a range, so that a line can move out of the ranges. "squeeze" removes an empty line
// of a range that follows another empty line, as formatters that limit empty lines do (lines
// deleted and none added).
//
// Styles that inject faults: "fail" (an error on standard error, status 1), "warn" (a warning
// on standard error, success), "slow" (sleeps VARN_FORMAT_DELAY_MS, default 30, first), the
// ways a broken formatter or its wrapper ends: "empty" (reads its content, prints nothing,
// status 0), "newline" (reads its content, prints a lone newline, status 0), "crash" (reads
// its content, then dies by SIGSEGV, without a core file) and
// "stop-reading" (reads at most the first 4096 bytes of its content, prints them, status 0).
// Content holding "FORMAT-FAIL" makes the call fail with a message naming the file. When
// VARN_FORMAT_LOG names a file, every call appends its words to it, separated by single spaces,
// one call a line.
//
// With VARN_FORMAT_NO_IGNORE_LIST set (to anything but the empty text) it behaves like the
// versions that predate the ignore list: "-list-ignored" is an unknown option like any other.
//
//   varn-format --version
//       prints "varn-format version 1.0.0-stand-in" (or VARN_FORMAT_VERSION's text, when set), as
//       real formatters name themselves; with VARN_FORMAT_NO_VERSION set it refuses the option.
//
// A test can hold a formatting call at its start: with VARN_FORMAT_STARTED it appends the file's
// name and a newline to that file, and with VARN_FORMAT_WAIT_FOR it then waits until that path
// exists before it reads anything. With VARN_FORMAT_HOLD_ONLY set to a file name, only the call
// for that file announces itself and waits; the others run on.
//
// With VARN_FORMAT_BACKGROUND_CHILD set, every call first leaves a child behind, as a formatter
// that starts a server of its own may: it holds the call's standard output and error open and
// runs until it is killed, while the call itself answers and exits as usual.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fnmatch.h>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

void leave_background_child()
{
    const char* wanted = std::getenv("VARN_FORMAT_BACKGROUND_CHILD");
    if (wanted == nullptr || *wanted == '\0') {
        return;
    }
    if (fork() == 0) {
        for (;;) {
            pause();
        }
    }
}

void log_call(int argc, char** argv)
{
    const char* log_path = std::getenv("VARN_FORMAT_LOG");
    if (log_path == nullptr || *log_path == '\0') {
        return;
    }
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            line += ' ';
        }
        line += argv[i];
    }
    line += '\n';
    // One write per call, so that calls running at the same time never mix their lines.
    if (std::FILE* log = std::fopen(log_path, "a")) {
        std::fwrite(line.data(), 1, line.size(), log);
        std::fclose(log);
    }
}

std::string read_all(std::FILE* stream, std::size_t at_most = std::string::npos)
{
    std::string bytes;
    char buffer[4096];
    while (bytes.size() < at_most) {
        std::size_t got = std::fread(buffer, 1, std::min(sizeof buffer, at_most - bytes.size()), stream);
        if (got == 0) {
            break;
        }
        bytes.append(buffer, got);
    }
    return bytes;
}

[[noreturn]] void crash()
{
    struct rlimit no_core {};
    setrlimit(RLIMIT_CORE, &no_core);
    std::signal(SIGSEGV, SIG_DFL);
    std::raise(SIGSEGV);
    std::abort();
}

void announce_and_wait(const std::string& name)
{
    const char* only = std::getenv("VARN_FORMAT_HOLD_ONLY");
    if (only != nullptr && *only != '\0' && name != only) {
        return;
    }
    const char* started = std::getenv("VARN_FORMAT_STARTED");
    if (started != nullptr && *started != '\0') {
        if (std::FILE* announcement = std::fopen(started, "a")) {
            std::string line = name + "\n";
            std::fwrite(line.data(), 1, line.size(), announcement);
            std::fclose(announcement);
        }
    }
    const char* release = std::getenv("VARN_FORMAT_WAIT_FOR");
    if (release != nullptr && *release != '\0') {
        while (access(release, F_OK) != 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
}

int list_ignored(int argc, char** argv)
{
    std::vector<std::string> patterns;
    std::ifstream ignore_file(".varn-format-ignore");
    for (std::string pattern; std::getline(ignore_file, pattern);) {
        if (!pattern.empty()) {
            patterns.push_back(pattern);
        }
    }
    for (int i = 2; i < argc; ++i) {
        std::string name = argv[i];
        std::string path = name.rfind("./", 0) == 0 ? name.substr(2) : name;
        for (const std::string& pattern : patterns) {
            if (fnmatch(pattern.c_str(), path.c_str(), 0) == 0) {
                std::cout << name << '\n';
                break;
            }
        }
    }
    return 0;
}

// Where a line's body ends: its line ending ("\n", "\r\n" or none) follows.
std::size_t body_end(const std::string& line)
{
    std::size_t end = line.size();
    if (end > 0 && line[end - 1] == '\n') {
        --end;
        if (end > 0 && line[end - 1] == '\r') {
            --end;
        }
    }
    return end;
}

std::string strip_trailing_blanks(const std::string& line)
{
    std::size_t end = body_end(line);
    std::size_t kept = end;
    while (kept > 0 && (line[kept - 1] == ' ' || line[kept - 1] == '\t')) {
        --kept;
    }
    return line.substr(0, kept) + line.substr(end);
}

std::string reindent(const std::string& line)
{
    std::size_t tabs = 0;
    while (tabs < body_end(line) && line[tabs] == '\t') {
        ++tabs;
    }
    return std::string(tabs * 4, ' ') + line.substr(tabs);
}

std::string format_line(const std::string& line)
{
    return reindent(strip_trailing_blanks(line));
}

bool has_word(const std::string& style, const std::string& word)
{
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = style.find(',', start);
        if (style.compare(start, comma == std::string::npos ? std::string::npos : comma - start, word) == 0) {
            return true;
        }
        if (comma == std::string::npos) {
            return false;
        }
        start = comma + 1;
    }
}

using Ranges = std::vector<std::pair<long, long>>;

bool inside(const Ranges& ranges, long number)
{
    for (const auto& [first, last] : ranges) {
        if (number >= first && number <= last) {
            return true;
        }
    }
    return false;
}

// `lines[i]` is line i + 1.
void sort_include_blocks(std::vector<std::string>& lines, const Ranges& ranges)
{
    auto is_include = [&](std::size_t i) { return lines[i].rfind("#include", 0) == 0; };
    std::size_t i = 0;
    while (i < lines.size()) {
        if (!is_include(i)) {
            ++i;
            continue;
        }
        std::size_t end = i;
        bool touched = false;
        while (end < lines.size() && is_include(end)) {
            touched = touched || inside(ranges, static_cast<long>(end) + 1);
            ++end;
        }
        if (touched) {
            std::sort(lines.begin() + static_cast<long>(i), lines.begin() + static_cast<long>(end));
        }
        i = end;
    }
}

// A removed line is left empty (no line is, since each has a line end but the last), so that
// the others keep their numbers until the output is put together.
void squeeze_empty_lines(std::vector<std::string>& lines, const Ranges& ranges)
{
    auto is_empty_line = [](const std::string& line) { return line == "\n" || line == "\r\n"; };
    const std::string* previous = nullptr;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty()) {
            continue;
        }
        if (inside(ranges, static_cast<long>(i) + 1) && is_empty_line(lines[i]) && previous != nullptr &&
            is_empty_line(*previous)) {
            lines[i].clear();
            continue;
        }
        previous = &lines[i];
    }
}

// The lines that change in number, from the last range up, so that the earlier ranges' line
// numbers still hold.
void join_and_separate(std::vector<std::string>& lines, Ranges ranges, bool join, bool separate)
{
    std::sort(ranges.begin(), ranges.end(), std::greater<>());
    auto body = [&](std::size_t i) { return lines[i].substr(0, body_end(lines[i])); };
    for (const auto& [first, last] : ranges) {
        auto last_index = static_cast<std::size_t>(last - 1);
        if (separate && last_index + 1 < lines.size() && !body(last_index).empty() && body(last_index).back() == '}' &&
            !body(last_index + 1).empty()) {
            std::string ending = lines[last_index].substr(body_end(lines[last_index]));
            lines.insert(lines.begin() + static_cast<long>(last_index) + 1, ending.empty() ? "\n" : ending);
        }
        auto first_index = static_cast<std::size_t>(first - 1);
        if (join && first_index >= 1 && first_index < lines.size() && !body(first_index - 1).empty() &&
            body(first_index - 1).back() == ',') {
            std::string joined = body(first_index);
            joined.erase(0, joined.find_first_not_of(" \t"));
            lines[first_index - 1] = body(first_index - 1) + " " + joined + lines[first_index].substr(body_end(lines[first_index]));
            lines.erase(lines.begin() + static_cast<long>(first_index));
        }
    }
}

std::string format_content(const std::string& content, const Ranges& ranges, const std::string& style)
{
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < content.size();) {
        std::size_t newline = content.find('\n', start);
        std::size_t end = newline == std::string::npos ? content.size() : newline + 1;
        lines.push_back(content.substr(start, end - start));
        start = end;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (inside(ranges, static_cast<long>(i) + 1)) {
            lines[i] = format_line(lines[i]);
        }
    }
    if (has_word(style, "spill")) {
        auto line = [&](long number) -> std::string& { return lines[static_cast<std::size_t>(number - 1)]; };
        for (const auto& [first, last] : ranges) {
            if (first - 2 >= 1 && !inside(ranges, first - 2)) {
                line(first - 2) = reindent(line(first - 2));
            }
            if (last + 2 <= static_cast<long>(lines.size()) && !inside(ranges, last + 2)) {
                line(last + 2) = strip_trailing_blanks(line(last + 2));
            }
        }
    }
    if (has_word(style, "sort-includes")) {
        sort_include_blocks(lines, ranges);
    }
    if (has_word(style, "squeeze")) {
        squeeze_empty_lines(lines, ranges);
    }
    join_and_separate(lines, ranges, has_word(style, "join"), has_word(style, "separate"));
    std::string output;
    output.reserve(content.size());
    for (const std::string& line : lines) {
        output += line;
    }
    return output;
}

}  // namespace

int main(int argc, char** argv)
{
    log_call(argc, argv);
    leave_background_child();
    const char* no_ignore_list = std::getenv("VARN_FORMAT_NO_IGNORE_LIST");
    bool has_ignore_list = no_ignore_list == nullptr || *no_ignore_list == '\0';
    if (has_ignore_list && argc >= 2 && std::strcmp(argv[1], "-list-ignored") == 0) {
        return list_ignored(argc, argv);
    }
    const char* no_version = std::getenv("VARN_FORMAT_NO_VERSION");
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0 && (no_version == nullptr || *no_version == '\0')) {
        const char* version = std::getenv("VARN_FORMAT_VERSION");
        std::cout << (version != nullptr && *version != '\0' ? version : "varn-format version 1.0.0-stand-in") << '\n';
        return 0;
    }
    std::string style;
    std::string assumed_name;
    std::string file_name;
    Ranges ranges;
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        if (word.rfind("--style=", 0) == 0) {
            style = word.substr(8);
        } else if (word.rfind("--lines=", 0) == 0) {
            long first = 0;
            long last = 0;
            if (std::sscanf(word.c_str() + 8, "%ld:%ld", &first, &last) != 2 || first < 1 || last < first) {
                std::cerr << "varn-format: bad line range: " << word << '\n';
                return 1;
            }
            ranges.emplace_back(first, last);
        } else if (word.rfind("--assume-filename=", 0) == 0) {
            assumed_name = word.substr(18);
        } else if (!word.empty() && word[0] == '-' && word.rfind("./", 0) != 0) {
            std::cerr << "varn-format: unknown option: " << word << '\n';
            return 1;
        } else {
            file_name = word;
        }
    }
    if (has_word(style, "fail")) {
        std::cerr << "varn-format: invalid style: fail\n";
        return 1;
    }
    if (has_word(style, "warn")) {
        std::cerr << "varn-format: warning: style \"warn\" is deprecated\n";
    }
    announce_and_wait(assumed_name.empty() ? file_name : assumed_name);
    if (has_word(style, "slow")) {
        const char* delay = std::getenv("VARN_FORMAT_DELAY_MS");
        std::this_thread::sleep_for(std::chrono::milliseconds(delay != nullptr ? std::atol(delay) : 30));
    }

    std::string content;
    std::string shown_name = assumed_name;
    std::size_t at_most = has_word(style, "stop-reading") ? 4096 : std::string::npos;
    if (!assumed_name.empty() || file_name.empty()) {
        content = read_all(stdin, at_most);
    } else {
        std::FILE* input = std::fopen(file_name.c_str(), "rb");
        if (input == nullptr) {
            std::cerr << "varn-format: cannot read " << file_name << ": " << std::strerror(errno) << '\n';
            return 1;
        }
        content = read_all(input, at_most);
        std::fclose(input);
        shown_name = file_name;
    }
    if (has_word(style, "crash")) {
        crash();
    }
    if (has_word(style, "empty")) {
        return 0;
    }
    if (style == "newline") {
        std::fputs("\n", stdout);
        return 0;
    }
    if (content.find("FORMAT-FAIL") != std::string::npos) {
        std::cerr << "varn-format: cannot format " << shown_name << '\n';
        return 1;
    }

    std::string output = format_content(content, ranges, style);
    std::fwrite(output.data(), 1, output.size(), stdout);
    return 0;
}
