#include "tests/support/LabResolverFile.h"

#include "tests/support/LabCommand.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <unistd.h>

namespace lab {

namespace {

std::string mountNamespaceOf(const char* process)
{
    std::error_code error;
    return std::filesystem::read_symlink(std::string("/proc/") + process + "/ns/mnt", error).string();
}

} // namespace

LabResolverFile::LabResolverFile(const std::string& contents)
{
    // The machine's own resolv.conf must never be covered, not even for a moment.
    const std::string own = mountNamespaceOf("self");
    if (own.empty() || own == mountNamespaceOf("1")) {
        failure_ = "the process has no mount namespace of its own";
        return;
    }
    path_ = folder_.file("resolv.conf");
    writeBytes(path_, contents);
    const auto mount = runCommand("mount --bind " + path_ + " /etc/resolv.conf");
    if (mount.status != 0) {
        failure_ = "mount --bind failed: " + mount.output;
        return;
    }
    mounted_ = true;
}

LabResolverFile::~LabResolverFile()
{
    if (mounted_)
        runCommand("umount /etc/resolv.conf");
}

} // namespace lab
