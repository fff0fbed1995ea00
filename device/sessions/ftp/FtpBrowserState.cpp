/*
 * Keeps the browser's directories and clicked names as raw bytes and derives the paths that
 * actions ask for. Text is converted for display only; on the way back, the field's text is
 * compared with the converted form to recover the original bytes. Entering a directory on either
 * side drops the name selected there.
 */
#include "device/sessions/ftp/FtpBrowserState.h"

#include "device/sessions/ftp/FtpListing.h"
#include "device/sessions/ftp/LocalListingText.h"

#include <utility>

namespace {

// An empty string becomes "/", and a path already ending in a slash is unchanged.
std::string withSlash(std::string directory)
{
    if (!directory.ends_with('/'))
        directory += '/';
    return directory;
}

// Each byte as the character of the same number, in UTF-8.
std::string latin1ToUtf8(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        if (value < 0x80) {
            text += byte;
        } else {
            // Values from 0x80 up take two bytes: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 =
            // 0xA9.
            text += static_cast<char>(0xC0 | (value >> 6));
            text += static_cast<char>(0x80 | (value & 0x3F));
        }
    }
    return text;
}

} // namespace

std::string FtpBrowserState::shownText(std::string_view bytes)
{
    if (isValidUtf8(bytes))
        return std::string(bytes);
    return latin1ToUtf8(bytes);
}

FtpBrowserState::FtpBrowserState(std::string localRoot)
{
    setLocalRoot(std::move(localRoot));
}

void FtpBrowserState::beginSession(std::string remoteDirectory)
{
    connectionLost_ = false;
    enterRemoteDirectory(std::move(remoteDirectory));
}

void FtpBrowserState::enterRemoteDirectory(std::string directory)
{
    remoteDirectory_ = std::move(directory);
    selectedRemote_.clear();
}

// If the server's name holds the single byte 0xE9, the field shows it as two UTF-8 bytes. Sending
// those back would name another directory, so a match returns the stored bytes.
std::string FtpBrowserState::remoteDirectoryFor(std::string_view fieldText) const
{
    if (!remoteDirectory_.empty() && fieldText == shownText(remoteDirectory_))
        return remoteDirectory_;
    return std::string(fieldText);
}

std::string FtpBrowserState::remotePath(std::string_view fieldText, std::string_view name) const
{
    return withSlash(remoteDirectoryFor(fieldText)) + std::string(name);
}

void FtpBrowserState::setLocalRoot(std::string folder)
{
    localRoot_ = withSlash(std::move(folder));
    localDirectory_ = localRoot_;
}

bool FtpBrowserState::localDirectoryHasParent() const
{
    // The length test also rules out a bare "/", which has no parent even when the local root is
    // some other folder.
    return localDirectory_ != localRoot_ && localDirectory_.size() >= 2;
}

std::string FtpBrowserState::localDirectoryAfter(std::string_view name) const
{
    return name == ".." ? parentLocalDirectory(localDirectory_) : childLocalDirectory(localDirectory_, name);
}

bool FtpBrowserState::isLocalRoot(std::string_view directory) const
{
    // An empty name leads from the root to the root with a second "/".
    return directory == localRoot_ || directory == localRoot_ + "/";
}

void FtpBrowserState::enterLocalDirectory(std::string directory)
{
    localDirectory_ = withSlash(std::move(directory));
    selectedLocal_.clear();
}

std::string FtpBrowserState::localPath(std::string_view name) const
{
    return localDirectory_ + std::string(name);
}

void FtpBrowserState::clearSelections()
{
    selectedRemote_.clear();
    selectedLocal_.clear();
}

void FtpBrowserState::disconnect()
{
    clearSelections();
    remoteDirectory_.clear();
    localDirectory_ = localRoot_;
    // A deliberate disconnect must not be taken for a session that broke off.
    connectionLost_ = false;
}
