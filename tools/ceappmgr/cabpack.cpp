// cabpack: writes a cabinet file for the sample distribution, so the build can put the built
// device program in the cabinet that the application manager unpacks.
//
//   cabpack OUT.cab NAME=FILE...
//
// Each NAME=FILE adds FILE under the member name NAME ("\" separates folders); a member is
// marked executable when FILE is. Every member carries the newest modification time of the files.

#include "tools/ceappmgr/Cabinet.h"

#include "tools/ceappmgr/AppManagerIni.h"

#include <chrono>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

namespace {

std::string readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw AppManagerError("Cannot open file \"" + file.string() + "\".");
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in && !in.eof())
        throw AppManagerError("Cannot read file \"" + file.string() + "\".");
    return bytes.str();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::cerr << "Usage: cabpack OUT.cab NAME=FILE...\n";
        return 2;
    }
    try {
        std::vector<CabinetSource> members;
        std::int64_t newest = 0;
        for (int i = 2; i < argc; ++i) {
            const std::string argument = argv[i];
            const std::size_t equals = argument.find('=');
            if (equals == 0 || equals == std::string::npos) {
                std::cerr << "cabpack: \"" << argument << "\" is not NAME=FILE\n";
                return 2;
            }
            const std::filesystem::path file = argument.substr(equals + 1);
            using std::filesystem::perms;
            const bool executable = (std::filesystem::status(file).permissions() & perms::owner_exec) != perms::none;
            members.push_back({argument.substr(0, equals), readFile(file), executable});
            const auto modified = std::chrono::file_clock::to_sys(std::filesystem::last_write_time(file));
            newest = std::max<std::int64_t>(
                newest, std::chrono::duration_cast<std::chrono::seconds>(modified.time_since_epoch()).count());
        }
        WriteCabinet(argv[1], members, newest);
    } catch (const std::exception& error) {
        std::cerr << "cabpack: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
