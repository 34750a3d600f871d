// ellipsoid-set beside another writer: the document is appended to just
// before the program's last look at it, as a writer running at the same
// time would, so that a shell command can show what then happens. For the
// tests of the manual page's statuses; it is not installed.
#include <fstream>

#include "set/command_line.hpp"
#include "set/set.hpp"

int main(int argc, char** argv)
{
    const set::CommandLine line = set::parse_command_line(argc, argv);
    if (line.action != set::CommandLine::Action::set) {
        return set::status_failure;
    }
    return set::run_set(line, "ellipsoid-set", [&] {
        std::ofstream(line.document, std::ios::binary | std::ios::app) << "# another writer's line\n";
    });
}
