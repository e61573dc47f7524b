#include "trees/format_to_blob.hpp"

#include "commands/fatal.hpp"
#include "commands/git.hpp"
#include "commands/output.hpp"
#include "commands/run.hpp"
#include "discovery/candidate_selection.hpp"

namespace gvf::trees {

commands::Command formatter_words(const BlobRequest& request)
{
    commands::Command words{request.binary};
    if (request.style && !request.style->empty()) {
        words.push_back("--style=" + *request.style);
    }
    for (const discovery::Range& range : request.line_ranges) {
        words.push_back("--lines=" + std::to_string(range.start) + ":" +
                        std::to_string(range.start + range.count - 1));
    }
    if (request.revision) {
        words.push_back("--assume-filename=" + request.filename);
    } else {
        words.push_back(commands::path_word(request.filename));
    }
    return words;
}

std::string content_object(const std::string& revision, const std::string& filename)
{
    // ":0:a.c" would name stage 0 of "a.c", not the staged file "0:a.c"; only such a name is
    // given its stage explicitly.
    bool reads_as_stage = revision.empty() && filename.size() >= 2 && filename[0] >= '0' &&
                          filename[0] <= '3' && filename[1] == ':';
    return revision + (reads_as_stage ? ":0:" : ":") + filename;
}

namespace {

commands::StreamSpec error_stream(const commands::TemporaryFile* error_capture)
{
    return error_capture != nullptr ? commands::StreamSpec::descriptor(error_capture->duplicate())
                                    : commands::StreamSpec::inherit();
}

}  // namespace

BlobPipeline::BlobPipeline(const BlobRequest& request, const commands::TemporaryFile* error_capture)
{
    commands::SpawnOptions formatter;
    if (request.revision) {
        commands::SpawnOptions reader;
        reader.in = commands::StreamSpec::empty_input();
        reader.out = commands::StreamSpec::pipe();
        reader.err = error_stream(error_capture);
        reader.env = request.env;
        m_reader.emplace(commands::git_command({"cat-file", "blob", content_object(*request.revision, request.filename)}),
                         std::move(reader));
        formatter.in = commands::StreamSpec::descriptor(std::move(m_reader->output()));
    } else {
        formatter.in = commands::StreamSpec::empty_input();
    }
    formatter.out = commands::StreamSpec::pipe();
    formatter.err = error_stream(error_capture);
    formatter.missing_message = discovery::missing_formatter_message(request.binary);
    m_formatter.emplace(formatter_words(request), std::move(formatter));

    commands::SpawnOptions hash;
    hash.in = commands::StreamSpec::descriptor(std::move(m_formatter->output()));
    hash.out = commands::StreamSpec::pipe();
    hash.err = error_stream(error_capture);
    m_hash.emplace(commands::git_command({"hash-object", "-w", "--path=" + request.filename, "--stdin"}),
                   std::move(hash));
}

std::string BlobPipeline::finish(const commands::TemporaryFile* error_capture)
{
    std::string id = commands::read_all(m_hash->output().get());
    m_hash->output().close();
    int hash_status = m_hash->wait();
    int formatter_status = m_formatter->wait();
    int reader_status = m_reader ? m_reader->wait() : 0;
    if (error_capture != nullptr) {
        commands::begin_error_output();
        error_capture->copy_to(2);
    }
    for (auto [status, process] : {std::pair{hash_status, &*m_hash}, std::pair{formatter_status, &*m_formatter}}) {
        if (status != 0) {
            commands::die("`" + commands::join_words(process->command()) + "` failed");
        }
    }
    if (reader_status != 0) {
        commands::die("`" + commands::join_words(m_reader->command()) + "` failed");
    }
    return std::string(commands::trim_line_ends(id));
}

}  // namespace gvf::trees
