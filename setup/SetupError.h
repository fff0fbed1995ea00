#pragma once

#include <cstring>
#include <stdexcept>
#include <string>

// Every failure of the setup carries the text the user is shown: during start-up it ends the
// program after an error box, later it is shown and the wizard stays on its page.
class SetupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file that cannot be opened, in the file library's words: "Cannot open file "<name>". <reason>".
inline SetupError FileOpenError(const std::string& fileName, int error)
{
    return SetupError("Cannot open file \"" + fileName + "\". " + std::strerror(error));
}
