#include "trees/conversion_check.hpp"

#include "commands/fatal.hpp"
#include "commands/fd.hpp"
#include "commands/git.hpp"
#include "commands/run.hpp"
#include "commands/text.hpp"
#include "trees/pending_input.hpp"
#include "trees/poll_round.hpp"
#include "trees/record_reader.hpp"

#include <algorithm>

namespace gvf::trees {

const std::vector<std::string> k_conversion_attributes = {"text", "eol", "crlf", "ident", "filter",
                                                          "working-tree-encoding"};

namespace {

constexpr std::size_t k_refill_below = 65536;

// What the configuration read at the start of the run said of `core.autocrlf`, once told.
struct KnownSetting {
    bool told = false;
    std::optional<std::string> value;
};

KnownSetting& told_autocrlf()
{
    static KnownSetting setting;
    return setting;
}

// Git's own reading of the setting (a key without a value is "true"): nothing when it is not set.
std::optional<std::string> configured_autocrlf()
{
    if (told_autocrlf().told) {
        return told_autocrlf().value;
    }
    commands::CapturedRun asked =
        commands::capture(commands::git_command({"config", "--type=bool-or-str", "--get", "core.autocrlf"}));
    if (asked.status == 1) {
        return std::nullopt;
    }
    // A setting Git cannot read counts as converting, which is never wrong, only slower.
    if (asked.status != 0) {
        return "unknown";
    }
    return std::string(commands::trim_line_ends(asked.output.out));
}

// Reads `git check-attr -z` output: NAME, ATTRIBUTE, STATE, for each name every attribute in
// the order asked, the names in the order fed.
class AttributeListing {
public:
    explicit AttributeListing(const NameAt& name_at, std::size_t count, std::vector<Conversion>& conversions)
        : m_name_at(name_at), m_count(count), m_conversions(conversions)
    {
    }

    void take(std::string_view record)
    {
        std::size_t per_name = 3 * k_conversion_attributes.size();
        std::size_t position = m_records / per_name;
        std::size_t field = m_records % 3;
        bool is_filter = k_conversion_attributes[(m_records / 3) % k_conversion_attributes.size()] == "filter";
        ++m_records;
        if (position >= m_count) {
            return;
        }
        Conversion& conversion = m_conversions[position];
        if (field == 0 && record != m_name_at(position)) {
            // Not the name fed: count the path as filtered, which is never wrong, only slower.
            conversion = Conversion::filtered;
        }
        if (field == 2 && attribute_converts(record)) {
            conversion = is_filter ? Conversion::filtered : std::max(conversion, Conversion::text);
        }
    }

    bool complete() const { return m_records == m_count * 3 * k_conversion_attributes.size(); }

private:
    const NameAt& m_name_at;
    std::size_t m_count;
    std::vector<Conversion>& m_conversions;
    std::size_t m_records = 0;
};

void check_attributes(const NameAt& name_at, std::size_t count, std::vector<Conversion>& conversions)
{
    commands::Command command = commands::git_command({"check-attr", "--stdin", "-z"});
    command.insert(command.end(), k_conversion_attributes.begin(), k_conversion_attributes.end());
    commands::SpawnOptions spawn;
    spawn.in = commands::StreamSpec::pipe();
    spawn.out = commands::StreamSpec::pipe();
    commands::Process process(command, std::move(spawn));
    commands::set_nonblocking(process.input().get());

    AttributeListing listing(name_at, count, conversions);
    RecordReader reader(process.output().get(), '\0');
    PendingInput names;
    std::size_t next = 0;

    while (!reader.at_end()) {
        // The names go in as the pipe takes them, a bounded piece at a time.
        while (next < count && names.size() < k_refill_below) {
            names.queue(name_at(next));
            names.queue(std::string_view("\0", 1));
            ++next;
        }
        if (names.empty() && next == count && process.input().valid()) {
            process.input().close();
        }
        PollRound round;
        std::size_t in = process.input().valid() ? round.add(process.input().get(), POLLOUT) : PollRound::k_none;
        std::size_t out = round.add(process.output().get(), POLLIN);
        round.wait();
        if (round.ready(in) && !names.write_to(process.input().get())) {
            process.input().close();
            next = count;
        }
        if (round.ready(out)) {
            reader.fill();
            while (std::optional<std::string_view> record = reader.next()) {
                listing.take(*record);
            }
        }
    }
    process.output().close();
    int status = process.wait();
    if (status != 0 || !listing.complete()) {
        commands::die(commands::command_ended(command, status == 0 ? 1 : status));
    }
}

}  // namespace

std::optional<std::string> autocrlf_of_listed(const std::optional<std::string>& listed)
{
    if (!listed) {
        return std::nullopt;
    }
    // As Git reads a boolean or a word: its false values are "false", the rest as given.
    std::string lowered = commands::lower_case(*listed);
    bool is_false = lowered == "false" || lowered == "no" || lowered == "off" || lowered == "0" || lowered.empty();
    return is_false ? "false" : lowered;
}

void tell_autocrlf(const std::optional<std::string>& setting)
{
    told_autocrlf() = KnownSetting{true, autocrlf_of_listed(setting)};
}

bool autocrlf_converts(const std::optional<std::string>& value)
{
    if (!value) {
        return false;
    }
    return *value != "false";
}

bool attribute_converts(std::string_view state)
{
    return state != "unspecified" && state != "unset";
}

std::vector<bool> find_converted_paths(std::size_t count, const NameAt& name_at)
{
    if (autocrlf_converts(configured_autocrlf())) {
        return std::vector<bool>(count, true);
    }
    std::vector<Conversion> conversions(count, Conversion::none);
    if (count > 0) {
        check_attributes(name_at, count, conversions);
    }
    std::vector<bool> converted(count, false);
    for (std::size_t i = 0; i < count; ++i) {
        converted[i] = conversions[i] != Conversion::none;
    }
    return converted;
}

std::vector<Conversion> find_conversions(std::size_t count, const NameAt& name_at)
{
    std::vector<Conversion> conversions(count, Conversion::none);
    if (count > 0) {
        check_attributes(name_at, count, conversions);
    }
    if (autocrlf_converts(configured_autocrlf())) {
        for (Conversion& conversion : conversions) {
            conversion = std::max(conversion, Conversion::text);
        }
    }
    return conversions;
}

std::vector<bool> find_converted_paths(const discovery::ChangedLines& files)
{
    return find_converted_paths(files.size(), [&](std::size_t i) { return files[i].file; });
}

}  // namespace gvf::trees
