/*
 * Defines the options the command line accepts and the values they start from. Each table entry
 * pairs its names and help with a store function that writes into Options or returns a Refusal,
 * and default_options sends the configured extensions and job count through those same stores, so
 * that setting and option obey one rule. Refused settings are collected in bad_settings instead of
 * stopping the run, because only the parser learns whether the command line overrides them. An
 * entry's first long name links the two: BadSetting::option and value_hint refer to it.
 */
#include "frontend/option_table.hpp"

#include "commands/text.hpp"
#include "discovery/extensions.hpp"
#include "outcome/report.hpp"

#include <cstdlib>
#include <thread>

namespace gvf::frontend {

// An entry may hold a period itself, as "pb.txt" does, so an extension is not always the text
// after the last period.
const std::vector<std::string_view> k_default_extensions = {
    "c",   "h",   "m",     "mm",   "cc",     "cp",    "cpp",   "c++",    "cxx",       "hh",
    "hpp", "hxx", "inc",   "ccm",  "cppm",   "cxxm",  "c++m",  "cu",     "cuh",       "cl",
    "proto", "protodevel", "java", "js", "mjs", "cjs", "ts",   "cs",     "json",      "ipynb",
    "sv",  "svh", "v",     "vh",   "td",     "txtpb", "textpb", "pb.txt", "textproto", "asciipb",
};

namespace {

// What a store returns on success. A Refusal that holds a text means refused, even when that text
// is empty.
const Refusal k_stored = std::nullopt;

// A flag takes no value, so its store ignores the text it is handed, and giving the flag twice
// changes nothing.
OptionSpec flag(std::vector<std::string> names, char short_name, std::string help, bool Options::*field)
{
    return {std::move(names), short_name, OptionKind::flag, "", std::move(help),
            [field](Options& options, const std::string&) {
                options.*field = true;
                return k_stored;
            }};
}

// Each occurrence adds one, so "-vv" makes verbose 2; Options::verbosity() then subtracts quiet
// from it.
OptionSpec count(std::vector<std::string> names, char short_name, std::string help, int Options::*field)
{
    return {std::move(names), short_name, OptionKind::count, "", std::move(help),
            [field](Options& options, const std::string&) {
                ++(options.*field);
                return k_stored;
            }};
}

OptionSpec value(std::string name, std::string help, std::function<Refusal(Options&, const std::string&)> store)
{
    // Taken from `name` before the next line moves it away.
    std::string value_name = commands::upper_case(name);
    return {{std::move(name)}, '\0', OptionKind::value, value_name, std::move(help), std::move(store)};
}

// The same comma-separated form --extensions takes, so Options::extensions has one format whatever
// its source.
std::string joined_default_extensions()
{
    return commands::join(k_default_extensions, ",");
}

// The number of processors online now (as the standard library counts them, which POSIX leaves
// open); 1 when the system does not say.
int online_processors()
{
    unsigned count = std::thread::hardware_concurrency();
    // hardware_concurrency gives 0 when the count is unknown; the upper bound also keeps the cast
    // to int in range.
    return count >= 1 && count <= 100000 ? static_cast<int>(count) : 1;
}

// A positive decimal integer without sign or blanks, or nothing.
std::optional<int> parse_job_count(const std::string& text)
{
    // At most six digits, so std::stoi below cannot overflow: 999999 is the largest count
    // accepted. Leading zeros count towards the length, so "000004" gives 4 while "0000004" is
    // refused. Allowing digits only also matters because stoi would read "4x" as 4 and throw on
    // "x".
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    int value = std::stoi(text);
    if (value < 1) {
        return std::nullopt;
    }
    return value;
}

// Clearing binary_configured makes `binary` count as the command line's even when the
// configuration set it too.
Refusal store_binary(Options& options, const std::string& binary)
{
    options.binary = binary;
    options.binary_configured = false;
    options.binary_given = true;
    return k_stored;
}

// commit_configured is true for a commit from either source; commit_from_setting tells them apart,
// so both flags have to change together with the commit.
Refusal store_commit(Options& options, const std::string& commit)
{
    options.commit = commit;
    options.commit_configured = true;
    options.commit_from_setting = false;
    return k_stored;
}

Refusal store_extensions(Options& options, const std::string& extensions)
{
    // Checked before anything is stored, so a refused list leaves the earlier value;
    // default_options relies on this to keep the built-in list.
    if (std::optional<std::string> problem = discovery::extension_list_problem(extensions)) {
        return problem;
    }
    options.extensions = extensions;
    return k_stored;
}

Refusal store_style(Options& options, const std::string& style)
{
    options.style = style;
    return k_stored;
}

// A boolean as Git reads one: true, yes, on, false, no, off (in any case), the empty value, or an
// integer (true unless 0).
std::optional<bool> git_boolean(const std::string& text)
{
    std::string word = commands::lower_case(text);
    if (word == "true" || word == "yes" || word == "on") {
        return true;
    }
    if (word == "false" || word == "no" || word == "off" || word.empty()) {
        return false;
    }
    if (std::optional<std::uint64_t> number = commands::parse_unsigned(word, 10)) {
        return *number != 0;
    }
    return std::nullopt;
}

// A boolean setting stored into `field`.
template <bool Options::*field>
Refusal store_boolean_setting(Options& options, const std::string& text)
{
    std::optional<bool> value = git_boolean(text);
    if (!value) {
        return "not a boolean";
    }
    options.*field = *value;
    return k_stored;
}

Refusal store_report(Options& options, const std::string& format)
{
    if (!outcome::parse_report_format(format)) {
        return "the format is one of " + std::string(outcome::k_report_format_names);
    }
    options.report = format;
    return k_stored;
}

Refusal store_install_hook(Options& options, const std::string& mode)
{
    // The mode is empty both for "--install-hook" and for "--install-hook=", and either one means
    // check.
    if (!mode.empty() && mode != "check" && mode != "fix") {
        return "the mode is check or fix";
    }
    options.install_hook = mode.empty() ? "check" : mode;
    return k_stored;
}

Refusal store_jobs(Options& options, const std::string& text)
{
    std::optional<int> jobs = parse_job_count(text);
    if (!jobs) {
        // An empty text, as the refused value speaks for itself; value_hint adds what a job count
        // has to be.
        return "";
    }
    options.jobs = *jobs;
    return k_stored;
}

}  // namespace

// Built on the first call and kept for the rest of the run, so the references and pointers the
// parser takes into it stay valid. --help and --version have no entry here: the parser holds its
// own for them.
const std::vector<OptionSpec>& option_table()
{
    static const std::vector<OptionSpec> table = {
        value("binary", "path to varn-format", store_binary),
        value("commit", "default commit to use if none is specified", store_commit),
        flag({"diff"}, '\0', "print a diff instead of applying the changes", &Options::diff),
        flag({"diffstat"}, '\0', "print a diffstat instead of applying the changes", &Options::diffstat),
        flag({"confine"}, '\0', "keep only the formatter's edits that touch the changed lines", &Options::confine),
        {{"no-confine"}, '\0', OptionKind::flag, "", "keep all the formatter's edits (over varnFormat.confine)",
         [](Options& options, const std::string&) {
             options.confine = false;
             return k_stored;
         }},
        value("extensions",
              "comma-separated list of file extensions to format, excluding the period and case-insensitive",
              store_extensions),
        flag({"force"}, 'f', "allow changes to unstaged files", &Options::force),
        flag({"merge"}, 'm', "merge the formatting into files with unstaged changes", &Options::merge),
        flag({"patch"}, 'p', "select hunks interactively", &Options::patch),
        count({"quiet"}, 'q', "print less information", &Options::quiet),
        flag({"staged", "cached"}, '\0', "format lines in the stage instead of the working dir", &Options::staged),
        value("style", "passed to varn-format", store_style),
        {{"untracked"}, 'u', OptionKind::flag, "", "also format untracked files not ignored by Git (working tree only)",
         [](Options& options, const std::string&) {
             // untracked_given marks a request made on the command line; varnFormat.untracked sets
             // only `untracked`, which keeps the two distinguishable.
             options.untracked = true;
             options.untracked_given = true;
             return k_stored;
         }},
        {{"no-untracked"}, '\0', OptionKind::flag, "", "only untracked files that are named (over varnFormat.untracked)",
         [](Options& options, const std::string&) {
             // Both fields are cleared, so "-u --no-untracked" leaves nothing of the earlier
             // option: the last one given wins.
             options.untracked = false;
             options.untracked_given = false;
             return k_stored;
         }},
        count({"verbose"}, 'v', "print extra information", &Options::verbose),
        flag({"diff_from_common_commit"}, '\0',
             "diff from the last common commit for commits in separate branches rather than the exact point of "
             "the commits",
             &Options::diff_from_common_commit),
        flag({"diff-from-common-commit"}, '\0', "the same as --diff_from_common_commit",
             &Options::diff_from_common_commit),
        flag({"merge-base"}, '\0', "diff from the merge base of <commit> and HEAD, or of the two commits",
             &Options::merge_base),
        flag({"each-commit"}, '\0',
             "format every commit since <commit> on the lines it changed, making new commits and moving HEAD "
             "to them (the one mode that changes the index)",
             &Options::each_commit),
        {{"jobs"}, 'j', OptionKind::value, "N",
         "number of files to format at the same time (default: varnFormat.jobs, else the number of online "
         "processors)",
         store_jobs},
        {{"report"}, '\0', OptionKind::value, "FORMAT",
         "print a report in FORMAT (github, sarif, gitlab or json) instead of applying the changes", store_report},
        {{"install-hook"}, '\0', OptionKind::optional_value, "MODE",
         "install the pre-commit hook (MODE: check, the default, or fix)",
         store_install_hook},
        flag({"undo"}, '\0', "put back the files the last run replaced", &Options::undo),
    };
    return table;
}

std::string_view value_hint(std::string_view option)
{
    if (option == "jobs") {
        return "the number of jobs is a positive number: how many files to format at the same time";
    }
    // With an empty hint the parser prints no hint line.
    return {};
}

Options default_options(const ConfigMap& config, std::vector<BadSetting>& bad_settings)
{
    Options options;
    options.binary = config_value(config, "varnformat.binary").value_or("varn-format");
    options.binary_configured = config.count("varnformat.binary") != 0;
    if (options.binary_configured && config.bare_keys.count("varnformat.binary") == 0) {
        // A path setting, so "~/" is the home directory, as in Git's own path settings.
        const char* home = std::getenv("HOME");
        std::optional<std::string> expanded =
            expand_user_path(options.binary, home != nullptr ? std::optional<std::string>(home) : std::nullopt);
        if (expanded) {
            options.binary = *expanded;
        } else {
            // The unexpanded path stays in `binary`, so this entry has to stop the run unless
            // --binary replaces the path.
            bad_settings.push_back(BadSetting{"varnFormat.binary", "binary",
                                              "cannot expand the home directory in \"" + options.binary + "\"",
                                              options.binary});
        }
    }
    // No setting and a setting of "HEAD" give the same commit; only the two flags below show the
    // difference.
    std::optional<std::string> commit = config_value(config, "varnformat.commit");
    options.commit = commit.value_or("HEAD");
    options.commit_configured = commit.has_value();
    options.commit_from_setting = commit.has_value();
    // The built-in list and the processor count are in place before the checks below, so a refused
    // setting leaves them standing.
    options.extensions = joined_default_extensions();
    options.style = config_value(config, "varnformat.style");
    options.jobs = online_processors();
    // The settings an option would refuse, checked by that option's own store.
    struct Checked {
        // `key` is the lower-case form looked up in the configuration, `name` the spelling shown
        // to the user.
        const char* key;
        const char* name;
        std::string option;
        Refusal (*store)(Options&, const std::string&);
        bool needs_text = true;  // written without "=", it has no value (a boolean is true)
    };
    for (const Checked& checked : {Checked{"varnformat.extensions", "varnFormat.extensions", "extensions",
                                           store_extensions},
                                   Checked{"varnformat.jobs", "varnFormat.jobs", "jobs", store_jobs},
                                   Checked{"varnformat.confine", "varnFormat.confine", "confine",
                                           store_boolean_setting<&Options::confine>, false},
                                   Checked{"varnformat.untracked", "varnFormat.untracked", "untracked",
                                           store_boolean_setting<&Options::untracked>, false}}) {
        if (checked.needs_text && config.bare_keys.count(checked.key) != 0) {
            continue;  // reported below, with Git's words
        }
        if (std::optional<std::string> setting = config_value(config, checked.key)) {
            // An accepted setting is already in `options` after this call. With varnFormat.jobs=0,
            // store_jobs refuses with an empty text, jobs keeps the processor count, and the entry
            // added holds "jobs" as its option and "0" as its value.
            if (Refusal refusal = checked.store(options, *setting)) {
                bad_settings.push_back(BadSetting{checked.name, checked.option, *refusal, *setting});
            }
        }
    }
    // A text setting written without "=" has no value; Git reads it as "true", which would make
    // "true" the formatter or the style.
    for (const char* name : {"varnFormat.binary", "varnFormat.commit", "varnFormat.extensions", "varnFormat.jobs",
                             "varnFormat.style"}) {
        // The lower-cased key without its section is the option's first long name:
        // "varnFormat.jobs" becomes "varnformat.jobs" and then "jobs", which the parser compares
        // with the options it was given.
        std::string key = commands::lower_case(name);
        if (config.bare_keys.count(key) != 0) {
            bad_settings.push_back(BadSetting{name, key.substr(key.find('.') + 1), "", "", true});
        }
    }
    return options;
}

}  // namespace gvf::frontend
