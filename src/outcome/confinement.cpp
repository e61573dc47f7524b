#include "outcome/confinement.hpp"

#include "commands/fatal.hpp"
#include "commands/output.hpp"

#include <algorithm>
#include <cstdint>

namespace gvf::outcome {

namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The characters of some lines in order, blanks skipped.
class NonBlanks {
public:
    explicit NonBlanks(const std::vector<std::string>& lines) : m_lines(lines) { skip_blanks(); }

    bool at_end() const { return m_line == m_lines.size(); }
    char current() const { return m_lines[m_line][m_offset]; }
    void advance()
    {
        ++m_offset;
        skip_blanks();
    }

private:
    void skip_blanks()
    {
        while (m_line < m_lines.size()) {
            const std::string& line = m_lines[m_line];
            while (m_offset < line.size() && is_blank(line[m_offset])) {
                ++m_offset;
            }
            if (m_offset < line.size()) {
                return;
            }
            ++m_line;
            m_offset = 0;
        }
    }

    const std::vector<std::string>& m_lines;
    std::size_t m_line = 0;
    std::size_t m_offset = 0;
};

// A changed range as the places between lines it spans: from `low` (the place before its first
// line) to `high` (the place after its last); a deleted-only change is the one place after its line.
struct Span {
    std::int64_t low;
    std::int64_t high;
};

std::vector<Span> spans_of(std::span<const discovery::Range> ranges)
{
    std::vector<Span> spans;
    spans.reserve(ranges.size());
    for (const discovery::Range& range : ranges) {
        if (range.only_deleted) {
            spans.push_back(Span{range.start, range.start});
        } else {
            spans.push_back(Span{range.start - 1, range.start + range.count - 1});
        }
    }
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.low < b.low; });
    return spans;
}

// Whether `edit` touches one of `spans` (sorted), starting the search at `first`, which moves past
// spans that no later edit can touch either (edits come in order).
bool touches(const trees::Edit& edit, const std::vector<Span>& spans, std::size_t& first)
{
    auto a = static_cast<std::int64_t>(edit.old_start);
    auto b = a + static_cast<std::int64_t>(edit.old_count) - 1;
    // The places the edit reaches: between a - 1 and b, or the one place of an insertion.
    std::int64_t from = edit.old_count == 0 ? a : a - 1;
    std::int64_t to = edit.old_count == 0 ? a : b;
    while (first < spans.size() && spans[first].high < from) {
        ++first;
    }
    for (std::size_t i = first; i < spans.size() && spans[i].low <= to; ++i) {
        const Span& span = spans[i];
        bool touched = false;
        if (edit.old_count == 0) {
            touched = span.low <= a && a <= span.high;
        } else if (edit.new_count == 0) {
            touched = span.low <= b && a - 1 <= span.high;
        } else {
            touched = span.low < b && a - 1 < span.high;
        }
        if (touched) {
            return true;
        }
    }
    return false;
}

bool is_reindentation(const trees::Edit& edit)
{
    if (edit.old_count != edit.new_count || edit.old_count < 2) {
        return false;
    }
    for (std::size_t i = 0; i < edit.old_count; ++i) {
        if (!differs_in_blanks_only({edit.old_lines[i]}, {edit.new_lines[i]})) {
            return false;
        }
    }
    return true;
}

// The edits one at a time, a re-indentation line by line (lines it leaves as they were are no
// edits).
template <typename Take>
void for_each_edit(const std::vector<trees::Edit>& edits, Take take)
{
    for (const trees::Edit& edit : edits) {
        if (!is_reindentation(edit)) {
            take(edit);
            continue;
        }
        for (std::size_t i = 0; i < edit.old_count; ++i) {
            if (edit.old_lines[i] == edit.new_lines[i]) {
                continue;
            }
            trees::Edit line{edit.old_start + i, 1, edit.new_start + i, 1, {edit.old_lines[i]}, {edit.new_lines[i]}};
            take(line);
        }
    }
}

}  // namespace

bool differs_in_blanks_only(const std::vector<std::string>& old_lines, const std::vector<std::string>& new_lines)
{
    NonBlanks old_text(old_lines);
    NonBlanks new_text(new_lines);
    while (!old_text.at_end() && !new_text.at_end()) {
        if (old_text.current() != new_text.current()) {
            return false;
        }
        old_text.advance();
        new_text.advance();
    }
    return old_text.at_end() && new_text.at_end();
}

Confinement confine_edits(std::span<const discovery::Range> ranges, const std::vector<trees::Edit>& edits)
{
    std::vector<Span> spans = spans_of(ranges);
    Confinement confinement;
    std::size_t first_span = 0;
    for_each_edit(edits, [&](const trees::Edit& edit) {
        ++confinement.edit_count;
        if (confinement.code_outside || touches(edit, spans, first_span)) {
            return;
        }
        if (!differs_in_blanks_only(edit.old_lines, edit.new_lines)) {
            confinement.code_outside = true;
            confinement.left_out.clear();
            return;
        }
        confinement.left_out.push_back(edit);
    });
    return confinement;
}

std::string undo_edits(std::string_view formatted, const std::vector<trees::Edit>& left_out, std::string_view name)
{
    std::string result;
    result.reserve(formatted.size());
    std::size_t position = 0;  // in `formatted`
    std::size_t line = 0;      // lines of `formatted` before `position`
    auto next_line_end = [&]() {
        std::size_t newline = formatted.find('\n', position);
        return newline == std::string_view::npos ? formatted.size() : newline + 1;
    };
    auto mismatch = [&]() {
        commands::die("the formatted content of " + commands::display_name(name) +
                      " does not hold the formatter's edits");
    };
    for (const trees::Edit& edit : left_out) {
        // An edit without new lines sits after its line; one with new lines starts on its first.
        std::size_t before = edit.new_count == 0 ? edit.new_start : edit.new_start - 1;
        if (before < line) {
            mismatch();
        }
        while (line < before) {
            if (position == formatted.size()) {
                mismatch();
            }
            std::size_t end = next_line_end();
            result.append(formatted.substr(position, end - position));
            position = end;
            ++line;
        }
        for (const std::string& new_line : edit.new_lines) {
            std::size_t end = next_line_end();
            if (formatted.substr(position, end - position) != new_line) {
                mismatch();
            }
            position = end;
            ++line;
        }
        for (const std::string& old_line : edit.old_lines) {
            result += old_line;
        }
    }
    result.append(formatted.substr(position));
    return result;
}

}  // namespace gvf::outcome
