#include "trees/format_to_blob.hpp"

#include "commands/fatal.hpp"
#include "commands/git.hpp"
#include "commands/output.hpp"
#include "commands/text.hpp"

namespace gvf::trees {

namespace {

// The content reader's object word: the commit, ":" and the file name, or ":NAME" for the index.
std::string content_object(const discovery::Comparison& comparison, const std::string& filename)
{
    if (comparison.side == discovery::Side::commit) {
        return comparison.commit + ":" + filename;
    }
    // ":0:a.c" would name stage 0 of "a.c", not the staged file "0:a.c"; only such a name is
    // given its stage explicitly.
    bool reads_as_stage = filename.size() >= 2 && filename[0] >= '0' && filename[0] <= '3' && filename[1] == ':';
    return (reads_as_stage ? ":0:" : ":") + filename;
}

commands::StreamSpec error_stream(const commands::TemporaryFile* error_capture)
{
    return error_capture != nullptr ? commands::StreamSpec::descriptor(error_capture->duplicate())
                                    : commands::StreamSpec::inherit();
}

}  // namespace

BlobPipeline::BlobPipeline(const discovery::FileRanges& file, const PipelineSettings& settings,
                           const commands::TemporaryFile* error_capture)
{
    bool from_input = settings.comparison.side != discovery::Side::working_tree;
    commands::SpawnOptions formatter;
    if (from_input) {
        commands::SpawnOptions reader;
        reader.in = commands::StreamSpec::empty_input();
        reader.out = commands::StreamSpec::pipe();
        reader.err = error_stream(error_capture);
        m_reader.emplace(commands::git_command({"cat-file", "blob", content_object(settings.comparison, file.file)}),
                         std::move(reader));
        formatter.in = commands::StreamSpec::descriptor(std::move(m_reader->output()));
    } else {
        formatter.in = commands::StreamSpec::empty_input();
    }
    formatter.out = commands::StreamSpec::pipe();
    formatter.err = error_stream(error_capture);
    formatter.missing_message = discovery::missing_formatter_message(settings.formatter.binary);
    formatter.missing_hint = discovery::k_missing_formatter_hint;
    m_formatter.emplace(discovery::formatting_words(settings.formatter, file.file, file.ranges, from_input),
                        std::move(formatter));

    commands::SpawnOptions hash;
    hash.in = commands::StreamSpec::descriptor(std::move(m_formatter->output()));
    hash.out = commands::StreamSpec::pipe();
    hash.err = error_stream(error_capture);
    m_hash.emplace(commands::git_command({"hash-object", "-w", "--path=" + file.file, "--stdin"}), std::move(hash));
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
            commands::die(commands::command_failed(process->command()));
        }
    }
    if (reader_status != 0) {
        commands::die(commands::command_failed(m_reader->command()));
    }
    return std::string(commands::trim_line_ends(id));
}

}  // namespace gvf::trees
