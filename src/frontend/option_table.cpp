#include "frontend/option_table.hpp"

#include "commands/text.hpp"

namespace gvf::frontend {

const std::vector<std::string_view> k_default_extensions = {
    "c",   "h",   "m",     "mm",   "cc",     "cp",    "cpp",   "c++",    "cxx",       "hh",
    "hpp", "hxx", "inc",   "ccm",  "cppm",   "cxxm",  "c++m",  "cu",     "cuh",       "cl",
    "proto", "protodevel", "java", "js", "mjs", "cjs", "ts",   "cs",     "json",      "ipynb",
    "sv",  "svh", "v",     "vh",   "td",     "txtpb", "textpb", "pb.txt", "textproto", "asciipb",
};

namespace {

OptionSpec flag(std::vector<std::string> names, char short_name, std::string help, bool Options::*field)
{
    return {std::move(names), short_name, OptionKind::flag, "", std::move(help),
            [field](Options& options, const std::string&) {
                options.*field = true;
                return true;
            }};
}

OptionSpec count(std::vector<std::string> names, char short_name, std::string help, int Options::*field)
{
    return {std::move(names), short_name, OptionKind::count, "", std::move(help),
            [field](Options& options, const std::string&) {
                ++(options.*field);
                return true;
            }};
}

OptionSpec text(std::string name, std::string help, std::string Options::*field)
{
    std::string value_name = commands::upper_case(name);
    return {{std::move(name)}, '\0', OptionKind::value, value_name, std::move(help),
            [field](Options& options, const std::string& value) {
                options.*field = value;
                return true;
            }};
}

std::string joined_default_extensions()
{
    return commands::join(k_default_extensions, ",");
}

// A positive decimal integer without sign or blanks, or nothing.
std::optional<int> parse_job_count(const std::string& text)
{
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    int value = std::stoi(text);
    if (value < 1) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

const std::vector<OptionSpec>& option_table()
{
    static const std::vector<OptionSpec> table = {
        text("binary", "path to varn-format", &Options::binary),
        {{"commit"}, '\0', OptionKind::value, "COMMIT", "default commit to use if none is specified",
         [](Options& options, const std::string& value) {
             options.commit = value;
             options.commit_configured = true;
             return true;
         }},
        flag({"diff"}, '\0', "print a diff instead of applying the changes", &Options::diff),
        flag({"diffstat"}, '\0', "print a diffstat instead of applying the changes", &Options::diffstat),
        text("extensions",
             "comma-separated list of file extensions to format, excluding the period and case-insensitive",
             &Options::extensions),
        flag({"force"}, 'f', "allow changes to unstaged files", &Options::force),
        flag({"merge"}, 'm', "merge the formatting into files with unstaged changes", &Options::merge),
        flag({"patch"}, 'p', "select hunks interactively", &Options::patch),
        count({"quiet"}, 'q', "print less information", &Options::quiet),
        flag({"staged", "cached"}, '\0', "format lines in the stage instead of the working dir", &Options::staged),
        {{"style"}, '\0', OptionKind::value, "STYLE", "passed to varn-format",
         [](Options& options, const std::string& value) {
             options.style = value;
             return true;
         }},
        count({"verbose"}, 'v', "print extra information", &Options::verbose),
        flag({"diff_from_common_commit"}, '\0',
             "diff from the last common commit for commits in separate branches rather than the exact point of "
             "the commits",
             &Options::diff_from_common_commit),
        {{"jobs"}, 'j', OptionKind::value, "N", "number of files to format at the same time (default: varnFormat.jobs, else 1)",
         [](Options& options, const std::string& value) {
             std::optional<int> jobs = parse_job_count(value);
             if (jobs) {
                 options.jobs = *jobs;
             }
             return jobs.has_value();
         }},
    };
    return table;
}

Options default_options(const ConfigMap& config, std::string& invalid_key)
{
    Options options;
    options.binary = config_value(config, "varnformat.binary").value_or("varn-format");
    std::optional<std::string> commit = config_value(config, "varnformat.commit");
    options.commit = commit.value_or("HEAD");
    options.commit_configured = commit.has_value();
    options.extensions = config_value(config, "varnformat.extensions").value_or(joined_default_extensions());
    options.style = config_value(config, "varnformat.style");
    if (std::optional<std::string> jobs = config_value(config, "varnformat.jobs")) {
        if (std::optional<int> count = parse_job_count(*jobs)) {
            options.jobs = *count;
        } else {
            invalid_key = "varnFormat.jobs";
        }
    }
    return options;
}

}  // namespace gvf::frontend
