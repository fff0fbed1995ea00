#include "device/cli/CliMain.h"

int main(int argc, char** argv)
{
    return cliMain(std::vector<std::string>(argv + 1, argv + argc));
}
