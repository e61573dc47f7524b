#include "outcome/checkout_content.hpp"

#include "commands/fatal.hpp"
#include "commands/fd.hpp"
#include "commands/git.hpp"
#include "commands/output.hpp"
#include "commands/process.hpp"

namespace gvf::outcome {

void CheckoutContent::read(const std::string& blob, const std::string& name, const Sink& sink)
{
    commands::SpawnOptions spawn;
    spawn.in = commands::StreamSpec::empty_input();
    spawn.out = commands::StreamSpec::pipe();
    commands::Process reader(commands::git_command({"cat-file", "--filters", "--path=" + name, blob}),
                             std::move(spawn));
    char buffer[65536];
    while (std::size_t got = commands::read_some(reader.output().get(), buffer, sizeof buffer)) {
        sink(std::string_view(buffer, got));
    }
    reader.output().close();
    if (reader.wait() != 0) {
        commands::die("cannot read the formatted content of " + commands::display_name(name));
    }
}

}  // namespace gvf::outcome
