#pragma once

#include "tests/support/TempFolder.h"

#include <string>

namespace lab {

// Points this process's resolver elsewhere while it lives: a resolv.conf of the test's own is
// bind-mounted over /etc/resolv.conf in the process's private mount namespace (which `ip netns
// exec` and lab.sh give it), and unmounted again at the end, so the lab's own file is never
// changed and nothing outside the process ever sees the change. glibc rereads the file when it
// changes, so lookups after the constructor use it.
class LabResolverFile {
public:
    explicit LabResolverFile(const std::string& contents);
    ~LabResolverFile();
    LabResolverFile(const LabResolverFile&) = delete;
    LabResolverFile& operator=(const LabResolverFile&) = delete;

    // Empty when the file is in place; otherwise why it is not.
    const std::string& failure() const { return failure_; }

private:
    TempFolder folder_;
    std::string path_;
    std::string failure_;
    bool mounted_ = false;
};

} // namespace lab
