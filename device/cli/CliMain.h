#pragma once

#include <string>
#include <vector>

// The whole of sondel-cli: the command line (argv[1] onwards) to its exit status.
int cliMain(const std::vector<std::string>& arguments);
