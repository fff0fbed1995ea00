#pragma once

#include <stdexcept>

// Every failure of the setup carries the text the user is shown: during start-up it ends the
// program after an error box, later it is shown and the wizard stays on its page.
class SetupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
