#include "commands/fatal.hpp"
#include "commands/git_version.hpp"
#include "commands/output.hpp"
#include "commands/process.hpp"
#include "commands/signals.hpp"
#include "commands/watchdog.hpp"
#include "frontend/tool.hpp"

#include <exception>
#include <string>
#include <vector>

namespace {

// A status Git reports as ended by a signal becomes what a shell would show for it.
int exit_status(int status)
{
    return status < 0 ? 128 - status : status;
}

}  // namespace

int main(int argc, char** argv)
{
    gvf::commands::ensure_standard_descriptors();
    gvf::commands::install_interrupt_handlers();
    gvf::commands::start_watchdog();
    int status = 0;
    try {
        status = gvf::frontend::run_tool(argc > 0 ? argv[0] : "git-varn-format",
                                         std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    } catch (const gvf::commands::FatalStop& stop) {
        status = stop.status;
        if (status == 2) {
            // A Git command that failed may have refused what only a newer Git knows.
            gvf::commands::explain_old_git();
        }
    } catch (const std::exception& error) {
        // A failure of the library (memory exhausted, say) has unwound every scope on its way
        // here, the temporary index among them; it ends the run as any other failure.
        gvf::commands::write_error_line(std::string("error: ") + error.what());
        status = 2;
    }
    try {
        gvf::commands::flush_output();
    } catch (const gvf::commands::FatalStop& stop) {
        status = stop.status;
    }
    // Every child has been reaped and every file removed on the way here.
    gvf::commands::forget_everything_watched();
    return exit_status(status);
}
