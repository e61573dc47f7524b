// The floor of a formatting run: for every file of a plan, only the child processes that any
// implementation has to start, piped the way git varn-format pipes them, and nothing else.
//
//   floor_driver --mode=worktree|staged|commit [--revision=REV] [--binary=B] [--style=S]
//                [--jobs=J] [--hash=per-file|batch] PLAN
//
// PLAN holds one file a line: its name, a TAB, then the formatter's --lines words separated by
// single spaces. For each file, with posix_spawnp and no shell:
//   - staged mode: `git cat-file blob :NAME`; commit mode: `git cat-file blob REV:NAME`; its
//     output is the formatter's input;
//   - the formatter with [--style=S], the --lines words and NAME (working tree, input a pipe
//     closed at once) or --assume-filename=NAME (the other modes);
//   - `git hash-object -w --path=NAME --stdin` reading the formatter's output; the driver reads
//     its id.
// The three children of one file run at the same time; files follow each other back to back,
// or with --jobs=J, J files at a time on J threads. Any failing child ends the run with status 1.
//
// With --hash=batch the blobs are written the other way a tool could write them, measured
// beside the first: the formatter's output goes straight to a file of a private directory, and
// one `git hash-object -w --no-filters --stdin-paths`, started once for the whole run and shared
// by the threads, hashes each file when its formatter has ended (one path written, one id read,
// then the file removed). That saves a process per file but applies no conversion.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

enum class Mode { worktree, staged, commit };

struct Settings {
    Mode mode = Mode::worktree;
    std::string revision;
    std::string binary = "varn-format";
    std::string style;
    unsigned jobs = 1;
    bool batch_hash = false;
    std::string plan;
};

struct PlanEntry {
    std::string name;
    std::vector<std::string> line_words;
};

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    Fd(Fd&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    Fd& operator=(Fd&& other) noexcept
    {
        if (this != &other) {
            close();
            m_fd = other.m_fd;
            other.m_fd = -1;
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { close(); }

    int get() const { return m_fd; }
    void close()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }

private:
    int m_fd = -1;
};

struct Pipe {
    Fd read_end;
    Fd write_end;
};

Pipe make_pipe()
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        std::perror("floor_driver: pipe2");
        std::exit(1);
    }
    Pipe result;
    result.read_end = Fd(fds[0]);
    result.write_end = Fd(fds[1]);
    return result;
}

// Starts `words` with `in` as standard input and `out` as standard output; standard error and
// the environment are inherited. Every other descriptor is close-on-exec.
pid_t spawn(const std::vector<std::string>& words, int in, int out)
{
    std::vector<char*> argv;
    for (const std::string& word : words) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    pid_t pid = -1;
    int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        std::fprintf(stderr, "floor_driver: cannot start %s: %s\n", words[0].c_str(), std::strerror(error));
        std::exit(1);
    }
    return pid;
}

int wait_for(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string read_all(int fd)
{
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            return text;
        }
    }
}

// The run's one `git hash-object --stdin-paths` and the directory of the files it hashes.
class BatchHasher {
public:
    BatchHasher()
    {
        const char* tmp = std::getenv("TMPDIR");
        m_directory = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/floor-driver-XXXXXX";
        if (mkdtemp(m_directory.data()) == nullptr) {
            std::perror("floor_driver: mkdtemp");
            std::exit(1);
        }
        Pipe paths = make_pipe();
        Pipe ids = make_pipe();
        m_pid = spawn({"git", "hash-object", "-w", "--no-filters", "--stdin-paths"}, paths.read_end.get(),
                      ids.write_end.get());
        m_paths = std::move(paths.write_end);
        m_ids = std::move(ids.read_end);
    }
    ~BatchHasher()
    {
        m_paths.close();
        m_ids.close();
        wait_for(m_pid);
        rmdir(m_directory.c_str());
    }

    std::string path_of(std::size_t number) const { return m_directory + "/" + std::to_string(number); }

    // The id of the complete file `path`, which is then removed; empty on failure.
    std::string hash(const std::string& path)
    {
        std::string line = path + "\n";
        std::string id;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (write(m_paths.get(), line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
                return "";
            }
            char c = 0;
            while (read(m_ids.get(), &c, 1) == 1 && c != '\n') {
                id += c;
            }
        }
        unlink(path.c_str());
        return id;
    }

private:
    std::string m_directory;
    pid_t m_pid = -1;
    Fd m_paths;
    Fd m_ids;
    std::mutex m_mutex;
};

BatchHasher* g_hasher = nullptr;

// One file through reader, formatter and hash process; returns false when any of them failed.
bool format_one(const Settings& settings, const PlanEntry& entry, std::size_t number)
{
    std::optional<pid_t> reader;
    Fd formatter_input;
    if (settings.mode == Mode::worktree) {
        Pipe empty = make_pipe();
        formatter_input = std::move(empty.read_end);
    } else {
        Pipe reader_input = make_pipe();
        reader_input.write_end.close();
        Pipe content = make_pipe();
        std::string object = (settings.mode == Mode::staged ? std::string() : settings.revision) + ":" + entry.name;
        reader = spawn({"git", "cat-file", "blob", object}, reader_input.read_end.get(), content.write_end.get());
        formatter_input = std::move(content.read_end);
    }

    std::vector<std::string> words{settings.binary};
    if (!settings.style.empty()) {
        words.push_back("--style=" + settings.style);
    }
    words.insert(words.end(), entry.line_words.begin(), entry.line_words.end());
    words.push_back(settings.mode == Mode::worktree ? entry.name : "--assume-filename=" + entry.name);
    if (g_hasher != nullptr) {
        std::string path = g_hasher->path_of(number);
        Fd output(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        pid_t formatter = spawn(words, formatter_input.get(), output.get());
        formatter_input.close();
        output.close();
        bool ok = wait_for(formatter) == 0;
        if (reader) {
            ok = wait_for(*reader) == 0 && ok;
        }
        std::string object_id = ok ? g_hasher->hash(path) : "";
        if (object_id.size() < 40) {
            std::fprintf(stderr, "floor_driver: formatting %s failed\n", entry.name.c_str());
            return false;
        }
        return true;
    }

    Pipe formatted = make_pipe();
    pid_t formatter = spawn(words, formatter_input.get(), formatted.write_end.get());
    formatter_input.close();
    formatted.write_end.close();

    Pipe id = make_pipe();
    pid_t hash = spawn({"git", "hash-object", "-w", "--path=" + entry.name, "--stdin"}, formatted.read_end.get(),
                       id.write_end.get());
    formatted.read_end.close();
    id.write_end.close();

    std::string object_id = read_all(id.read_end.get());
    bool ok = wait_for(hash) == 0;
    ok = wait_for(formatter) == 0 && ok;
    if (reader) {
        ok = wait_for(*reader) == 0 && ok;
    }
    if (!ok || object_id.size() < 40) {
        std::fprintf(stderr, "floor_driver: formatting %s failed\n", entry.name.c_str());
        return false;
    }
    return true;
}

std::vector<PlanEntry> read_plan(const std::string& path)
{
    std::ifstream input(path);
    if (!input) {
        std::fprintf(stderr, "floor_driver: cannot read %s\n", path.c_str());
        std::exit(1);
    }
    std::vector<PlanEntry> plan;
    for (std::string line; std::getline(input, line);) {
        std::size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            continue;
        }
        PlanEntry entry;
        entry.name = line.substr(0, tab);
        std::istringstream words(line.substr(tab + 1));
        for (std::string word; words >> word;) {
            entry.line_words.push_back(word);
        }
        plan.push_back(std::move(entry));
    }
    return plan;
}

bool starts_with(const std::string& text, const std::string& prefix, std::string& rest)
{
    if (text.rfind(prefix, 0) != 0) {
        return false;
    }
    rest = text.substr(prefix.size());
    return true;
}

Settings parse_settings(int argc, char** argv)
{
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        std::string value;
        if (starts_with(word, "--mode=", value)) {
            if (value == "worktree") {
                settings.mode = Mode::worktree;
            } else if (value == "staged") {
                settings.mode = Mode::staged;
            } else if (value == "commit") {
                settings.mode = Mode::commit;
            } else {
                std::fprintf(stderr, "floor_driver: unknown mode %s\n", value.c_str());
                std::exit(2);
            }
        } else if (starts_with(word, "--revision=", value)) {
            settings.revision = value;
        } else if (starts_with(word, "--binary=", value)) {
            settings.binary = value;
        } else if (starts_with(word, "--style=", value)) {
            settings.style = value;
        } else if (starts_with(word, "--jobs=", value)) {
            settings.jobs = static_cast<unsigned>(std::max(1L, std::strtol(value.c_str(), nullptr, 10)));
        } else if (starts_with(word, "--hash=", value) && (value == "per-file" || value == "batch")) {
            settings.batch_hash = value == "batch";
        } else if (!word.empty() && word[0] != '-' && settings.plan.empty()) {
            settings.plan = word;
        } else {
            std::fprintf(stderr, "floor_driver: unexpected word %s\n", word.c_str());
            std::exit(2);
        }
    }
    if (settings.plan.empty() || (settings.mode == Mode::commit && settings.revision.empty())) {
        std::fprintf(stderr, "usage: floor_driver --mode=worktree|staged|commit [--revision=REV] [--binary=B] "
                             "[--style=S] [--jobs=J] [--hash=per-file|batch] PLAN\n");
        std::exit(2);
    }
    return settings;
}

}  // namespace

int main(int argc, char** argv)
{
    Settings settings = parse_settings(argc, argv);
    std::vector<PlanEntry> plan = read_plan(settings.plan);
    std::optional<BatchHasher> hasher;
    if (settings.batch_hash) {
        hasher.emplace();
        g_hasher = &*hasher;
    }
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    auto work = [&]() {
        for (std::size_t i = next++; i < plan.size() && !failed; i = next++) {
            if (!format_one(settings, plan[i], i)) {
                failed = true;
            }
        }
    };
    if (settings.jobs <= 1) {
        work();
    } else {
        std::vector<std::thread> workers;
        for (unsigned j = 0; j < settings.jobs; ++j) {
            workers.emplace_back(work);
        }
        for (std::thread& worker : workers) {
            worker.join();
        }
    }
    return failed ? 1 : 0;
}
