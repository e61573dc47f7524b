/*
 * Turns the command line's words into an Options record laid over the configured defaults.
 * parse_options gets the defaults and the refused settings from default_options, then Parser walks
 * the words once: each option is looked up, given its value and stored through its table entry,
 * while other words gather in args. Refused settings are judged after the last word, when the
 * parser knows which options were given. The words have to be cut at "--" with split_dash_dash
 * beforehand, since the parser refuses a bare "--" as an unknown option.
 */
#include "frontend/parse_options.hpp"

#include "commands/fatal.hpp"
#include "frontend/help.hpp"
#include "frontend/nearest_option.hpp"
#include "frontend/option_table.hpp"

#include <algorithm>

namespace gvf::frontend {

namespace {

// Recognized in apply by address, so the lookups must return references to these two objects and
// not copies. Their `store` is empty, and calling it would throw.
const OptionSpec k_help_option{{"help"}, 'h', OptionKind::flag, "", "", {}};
const OptionSpec k_version_option{{"version"}, '\0', OptionKind::flag, "", "", {}};

// Serves a single parse: m_given is not cleared between calls, and the words, options and streams
// are borrowed, so they must outlive the parser.
class Parser {
public:
    Parser(const std::vector<std::string>& words, Options& options, std::ostream& out, std::ostream& err)
        : m_words(words), m_options(options), m_out(out), m_err(err)
    {
    }

    void parse(const std::vector<BadSetting>& bad_settings)
    {
        for (m_next = 0; m_next < m_words.size();) {
            // m_next moves on before the word is handled, so take_value finds the option's value
            // there and the loop then skips it.
            const std::string& word = m_words[m_next++];
            if (word.size() > 2 && word.compare(0, 2, "--") == 0) {
                parse_long(word.substr(2));
            } else if (word.size() > 1 && word[0] == '-') {
                parse_short_cluster(word.substr(1));
            } else {
                // A lone "-" ends up here too, as an argument.
                m_options.args.push_back(word);
            }
        }
        // A setting the command line overrides is never used, so its value does not matter.
        for (const BadSetting& bad : bad_settings) {
            // A varnFormat.jobs=0, say, stops the run unless -j or --jobs has put "jobs" into
            // m_given.
            if (std::find(m_given.begin(), m_given.end(), bad.option) != m_given.end()) {
                continue;
            }
            if (bad.missing_value) {
                // Git's own words for such a setting.
                commands::die("missing value for '" + bad.key + "'");
            }
            fail("bad value for the configuration key " + bad.key + ": " +
                     (bad.problem.empty() ? "'" + bad.value + "'" : bad.problem),
                 value_hint(bad.option));
        }
    }

private:
    [[noreturn]] void fail(const std::string& message, std::string_view hint = {})
    {
        m_err << "usage: " << k_usage << "\nerror: " << message << '\n';
        if (!hint.empty()) {
            m_err << "hint: " << hint << '\n';
        }
        m_err.flush();
        commands::fatal_stop(2);
    }

    // "did you mean --staged?", naming every option as near as the nearest; empty for none.
    static std::string suggestion(const std::vector<std::string>& names)
    {
        if (names.empty()) {
            return "";
        }
        std::string text = "did you mean ";
        for (std::size_t i = 0; i < names.size(); ++i) {
            text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + ("--" + names[i]);
        }
        return text + "?";
    }

    // An exact name wins at once, so "--diff" is not ambiguous beside "--diffstat". Otherwise a
    // prefix that fits one option is enough: "--sta" means --staged, while "--st" also fits
    // --style and is refused.
    const OptionSpec& find_long(const std::string& name)
    {
        std::vector<const OptionSpec*> all{&k_help_option, &k_version_option};
        for (const OptionSpec& option : option_table()) {
            all.push_back(&option);
        }
        std::vector<const OptionSpec*> matches;
        std::vector<std::string> matched_names;
        std::vector<std::string> known_names;
        for (const OptionSpec* option : all) {
            for (const std::string& long_name : option->long_names) {
                known_names.push_back(long_name);
                if (long_name == name) {
                    return *option;
                }
                if (long_name.compare(0, name.size(), name) == 0) {
                    // Two names of one option that share the prefix are no ambiguity, so the
                    // option is counted once.
                    if (std::find(matches.begin(), matches.end(), option) == matches.end()) {
                        matches.push_back(option);
                    }
                    matched_names.push_back("--" + long_name);
                }
            }
        }
        if (matches.empty()) {
            fail("unrecognized option: --" + name, suggestion(nearest_names(name, known_names)));
        }
        if (matches.size() > 1) {
            std::string listed;
            for (const std::string& matched : matched_names) {
                listed += (listed.empty() ? "" : ", ") + matched;
            }
            fail("ambiguous option: --" + name + " could match " + listed);
        }
        return *matches.front();
    }

    void parse_long(const std::string& body)
    {
        // Only the first "=" splits, so "--style=a=b" passes "a=b"; without one, `equals` is npos
        // and the whole body is the name.
        std::size_t equals = body.find('=');
        std::string name = body.substr(0, equals);
        const OptionSpec& option = find_long(name);
        std::string shown = "--" + option.long_names.front();
        if (option.kind == OptionKind::value) {
            if (equals != std::string::npos) {
                apply(option, body.substr(equals + 1));
            } else {
                apply(option, take_value(shown));
            }
        } else if (option.kind == OptionKind::optional_value) {
            // The value only after "=": a next word is never taken for it.
            apply(option, equals != std::string::npos ? body.substr(equals + 1) : "");
        } else if (equals != std::string::npos) {
            fail("option " + shown + ": ignored explicit argument '" + body.substr(equals + 1) + "'");
        } else {
            apply(option, "");
        }
    }

    // Letters apply from left to right until one needs a value, which is the rest of the word or,
    // failing that, the next word. Both "-qj4" and "-qj 4" raise quiet and set jobs to 4, while
    // "-jq" offers "q" as the job count and is refused.
    void parse_short_cluster(const std::string& letters)
    {
        for (std::size_t i = 0; i < letters.size(); ++i) {
            const OptionSpec& option = find_short(letters[i]);
            if (option.kind == OptionKind::value) {
                std::string rest = letters.substr(i + 1);
                apply(option, rest.empty() ? take_value(std::string("-") + letters[i]) : rest);
                return;
            }
            apply(option, "");
        }
    }

    const OptionSpec& find_short(char letter)
    {
        if (letter == k_help_option.short_name) {
            return k_help_option;
        }
        for (const OptionSpec& option : option_table()) {
            if (option.short_name == letter) {
                return option;
            }
        }
        fail(std::string("unrecognized option: -") + letter);
    }

    std::string take_value(const std::string& shown)
    {
        if (m_next >= m_words.size()) {
            fail("option " + shown + ": expected one argument");
        }
        // The next word is taken whatever it looks like: "--style --diff" makes "--diff" the
        // style.
        return m_words[m_next++];
    }

    void apply(const OptionSpec& option, const std::string& value)
    {
        // Acts as soon as the option is reached, so later words and refused settings no longer
        // matter.
        if (&option == &k_help_option) {
            m_out << help_text();
            m_out.flush();
            commands::fatal_stop(0);
        }
        if (&option == &k_version_option) {
            m_out << version_text();
            m_out.flush();
            commands::fatal_stop(0);
        }
        if (Refusal refusal = option.store(m_options, value)) {
            fail("option " + shown_name(option) + ": invalid value: '" + value + "'" +
                     (refusal->empty() ? "" : ": " + *refusal),
                 value_hint(option.long_names.front()));
        }
        // Recorded once the store has accepted the value, and under the first long name, so
        // --cached counts as "staged".
        m_given.push_back(option.long_names.front());
    }

    static std::string shown_name(const OptionSpec& option)
    {
        std::string shown;
        if (option.short_name != '\0') {
            shown = std::string("-") + option.short_name + "/";
        }
        return shown + "--" + option.long_names.front();
    }

    const std::vector<std::string>& m_words;
    Options& m_options;
    std::ostream& m_out;
    std::ostream& m_err;
    std::size_t m_next = 0;
    std::vector<std::string> m_given;  // the first long name of every option the words set
};

}  // namespace

// The "--" itself opens the second part, so a "--" with nothing after it still differs from none
// at all, which leaves that part empty.
SplitWords split_dash_dash(const std::vector<std::string>& words)
{
    auto split = std::find(words.begin(), words.end(), "--");
    return SplitWords{std::vector<std::string>(words.begin(), split), std::vector<std::string>(split, words.end())};
}

Options parse_options(const std::vector<std::string>& words, const ConfigMap& config, std::ostream& out,
                      std::ostream& err)
{
    std::vector<BadSetting> bad_settings;
    Options options = default_options(config, bad_settings);
    Parser(words, options, out, err).parse(bad_settings);
    return options;
}

}  // namespace gvf::frontend
