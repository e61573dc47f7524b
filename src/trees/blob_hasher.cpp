/*
 * Feeds file names to one running Git process and matches the ids that come back to positions by
 * order alone, since an id does not say which file it is of. `submit` queues a name and its
 * position together; in each round `add_to` says what to wait for, and `handle` writes the rest of
 * the names and moves finished positions to the results. `finish` drops unread output, so it
 * belongs after `idle` holds.
 */
#include "trees/blob_hasher.hpp"

#include "commands/fatal.hpp"
#include "commands/git.hpp"
#include "commands/text.hpp"
#include "trees/long_lived_git.hpp"

namespace gvf::trees {

namespace {

// A name as `--stdin-paths` reads it: one a line, in C-style quotes when it needs them.
std::string path_line(const std::string& path)
{
    if (path.find_first_of("\n\\\"") == std::string::npos) {
        return path + "\n";
    }
    // A name a"b is sent as "a\"b", and a newline as a backslash and an n, since a real one would
    // end the line early.
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '\n') {
            quoted += "\\n";
        } else {
            if (c == '\\' || c == '"') {
                quoted += '\\';
            }
            quoted += c;
        }
    }
    return quoted + "\"\n";
}

}  // namespace

// `m_ids` reads the output of `m_process`, so it must stay declared after it.
BlobHasher::BlobHasher() : m_directory(commands::git_dir()), m_process(start_long_lived_git({"hash-object", "-w", "--no-filters", "--stdin-paths"})), m_ids(m_process.output().get(), '\n')
{
    // A blocking write to a full pipe could stall both sides: Git waiting for its ids to be read,
    // this process for its names to be taken.
    commands::set_nonblocking(m_process.input().get());
}

commands::Fd BlobHasher::create_file(std::size_t position) const
{
    return m_directory.create(position);
}

void BlobHasher::submit(std::size_t position)
{
    m_paths.queue(path_line(m_directory.file_path(position)));
    m_outstanding.push_back(Result{position, {}});
    // Most names fit at once; the rest waits for room in the next round.
    if (!m_paths.write_to(m_process.input().get())) {
        fail();
    }
}

void BlobHasher::add_to(PollRound& round)
{
    // Cleared first, because a slot of an earlier round would point at the wrong entry in this
    // one.
    m_input_slot = m_output_slot = PollRound::k_none;
    if (!m_paths.empty()) {
        m_input_slot = round.add(m_process.input().get(), POLLOUT);
    }
    if (!m_outstanding.empty()) {
        m_output_slot = round.add(m_process.output().get(), POLLIN);
    }
}

void BlobHasher::handle(const PollRound& round)
{
    if (round.ready(m_input_slot) && !m_paths.write_to(m_process.input().get())) {
        fail();
    }
    if (!round.ready(m_output_slot)) {
        return;
    }
    m_ids.fill();
    while (std::optional<std::string_view> id = m_ids.next()) {
        // An id nobody waits for, or an empty line, means the order can no longer be relied on.
        if (m_outstanding.empty() || id->empty()) {
            fail();
        }
        Result result = std::move(m_outstanding.front());
        m_outstanding.pop_front();
        m_directory.remove(result.position);
        result.blob = std::string(*id);
        m_results.push_back(std::move(result));
    }
    // Checked after the loop, since the last ids and the end of the output may arrive together.
    if (m_ids.at_end() && !m_outstanding.empty()) {
        fail();
    }
}

std::optional<BlobHasher::Result> BlobHasher::take_result()
{
    if (m_results.empty()) {
        return std::nullopt;
    }
    Result result = std::move(m_results.front());
    m_results.pop_front();
    return result;
}

void BlobHasher::fail()
{
    m_process.input().close();
    m_process.output().close();
    int status = m_process.wait();
    // Git ending early is a failure here even with status 0, so that is reported as 1.
    commands::die(commands::command_ended(m_process.command(), status == 0 ? 1 : status));
}

void BlobHasher::finish()
{
    // The end of its input is what makes Git exit; waiting before this close would never return.
    m_process.input().close();
    m_process.output().close();
    if (int status = m_process.wait(); status != 0) {
        commands::die(commands::command_ended(m_process.command(), status));
    }
}

}  // namespace gvf::trees
