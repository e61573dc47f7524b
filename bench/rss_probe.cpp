// A library the benchmark preloads (LD_PRELOAD) into `git varn-format` to record the peak resident
// memory of the git-varn-format process itself.
//
// The rusage that wait4 returns for a child, like /usr/bin/time, reports the largest peak of the
// child and of every descendant it has waited for, so a formatter or Git child holding a big file
// would hide the tool's own figure. Instead, loaded into git-varn-format, this library reads the
// process's own high-water mark (VmHWM of /proc/self/status) when the process exits and appends
// it, in KiB, to the file named by GVF_BENCH_RSS_FILE, followed on the same line by the processor
// time, user and system, that the process itself used (its own rusage, no child's), in seconds.
//
// In the `git` process that starts the tool the library does nothing; in the tool it removes
// LD_PRELOAD from the environment at load time, so that the tool's own children (Git, the
// formatter) start exactly as they would without it. With GVF_BENCH_COUNT_FILE set instead, every
// process keeps the variable and appends the name of its executable to that file: a count of the
// processes one run starts.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

bool g_is_tool = false;

std::string executable_name()
{
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return "";
    }
    path[length] = '\0';
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

void append_line(const char* file, const std::string& line)
{
    int fd = open(file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        // One write with O_APPEND: lines of processes running at the same time never mix.
        ssize_t written = write(fd, line.data(), line.size());
        (void)written;
        close(fd);
    }
}

__attribute__((constructor)) void on_load()
{
    std::string name = executable_name();
    if (const char* count_file = std::getenv("GVF_BENCH_COUNT_FILE"); count_file != nullptr && *count_file) {
        append_line(count_file, name + "\n");
        return;
    }
    if (name == "git-varn-format") {
        g_is_tool = true;
        unsetenv("LD_PRELOAD");
    }
}

__attribute__((destructor)) void on_exit()
{
    const char* rss_file = std::getenv("GVF_BENCH_RSS_FILE");
    if (!g_is_tool || rss_file == nullptr || *rss_file == '\0') {
        return;
    }
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) {
        return;
    }
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr) {
        long kib = 0;
        if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) {
            struct rusage usage;
            getrusage(RUSAGE_SELF, &usage);
            double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
            char text[64];
            std::snprintf(text, sizeof text, "%ld %.6f\n", kib, cpu);
            append_line(rss_file, text);
            break;
        }
    }
    std::fclose(status);
}

}  // namespace
