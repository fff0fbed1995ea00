/*
 * Works out the local list's texts and folder paths by string handling alone, without asking the
 * file system. The folder paths it returns end in "/", so they can be passed back in for the next
 * step.
 */
#include "device/sessions/ftp/LocalListingText.h"

namespace {

constexpr std::uint64_t kKiB = 1024;
constexpr std::size_t kLongestFullLabel = 30;
// With the three dots this makes 30, the longest full label: a path of 31 characters loses its
// first 4.
constexpr std::size_t kLabelTail = 27;

} // namespace

std::string localSizeText(std::uint64_t size)
{
    if (size < kKiB)
        return " ";
    // Rounds down: 2047 bytes show as "1 K".
    return std::to_string(size / kKiB) + " K";
}

std::string localDirectoryLabel(std::string_view directory)
{
    if (directory.size() <= kLongestFullLabel)
        return "Local:" + std::string(directory);
    return "Local:..." + std::string(directory.substr(directory.size() - kLabelTail));
}

std::string parentLocalDirectory(std::string_view directory)
{
    // Otherwise "/a/b/" would be cut after its own last slash and lead to itself. The root becomes
    // empty here, has no slash left and returns "/".
    if (directory.ends_with('/'))
        directory.remove_suffix(1);
    const std::size_t lastSlash = directory.rfind('/');
    if (lastSlash == std::string_view::npos)
        return "/";
    return std::string(directory.substr(0, lastSlash + 1));
}

std::string childLocalDirectory(std::string_view directory, std::string_view name)
{
    std::string child(directory);
    if (!child.ends_with('/'))
        child += '/';
    child += name;
    child += '/';
    return child;
}

bool isSafeDownloadName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}
