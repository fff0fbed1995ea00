#pragma once

#include <string>
#include <string_view>

// What the FTP browser knows between its actions, apart from its widgets: the remote directory
// as the server named it, the local root and directory, the name last clicked in each list, and
// whether the session broke off. Every path and name is kept once, as its bytes: the server's and
// the file system's bytes are what is asked for again, whatever the window shows for them.
//
// Local directories always end in "/", the root "/" too; remote paths get their "/" only when a
// name is joined to them, so that the field shows what the server said.
class FtpBrowserState {
public:
    // Remote names and paths as shown: the bytes where they are valid UTF-8, else one character a
    // byte (Latin-1), in UTF-8.
    static std::string shownText(std::string_view bytes);

    explicit FtpBrowserState(std::string localRoot = "/");

    // A session began, in the server's `remoteDirectory`: it is no longer lost.
    void beginSession(std::string remoteDirectory);
    // The server went to `directory`; a name clicked in the last one is not looked for here.
    void enterRemoteDirectory(std::string directory);
    const std::string& remoteDirectory() const { return remoteDirectory_; }
    // The remote directory the field names when it shows `fieldText` (UTF-8): the server's own
    // bytes while the text is what the field was given, else the typed text itself.
    std::string remoteDirectoryFor(std::string_view fieldText) const;
    // That directory with `name` joined to it.
    std::string remotePath(std::string_view fieldText, std::string_view name) const;

    // Where the local side starts and returns to on Disconnect.
    void setLocalRoot(std::string folder);
    const std::string& localRoot() const { return localRoot_; }
    const std::string& localDirectory() const { return localDirectory_; }
    // Whether the local list offers ".." to go up: everywhere but in the root.
    bool localDirectoryHasParent() const;
    // Where a double click on the local row `name` leads: ".." goes up, any other name into it.
    std::string localDirectoryAfter(std::string_view name) const;
    // Whether `directory` is the local root, which is always there to go back to.
    bool isLocalRoot(std::string_view directory) const;
    void enterLocalDirectory(std::string directory);
    // The local directory with `name` joined to it.
    std::string localPath(std::string_view name) const;

    // The name clicked in each list, as its bytes; empty: none. Download takes the remote one,
    // Upload the local one.
    void selectRemote(std::string name) { selectedRemote_ = std::move(name); }
    void selectLocal(std::string name) { selectedLocal_ = std::move(name); }
    const std::string& selectedRemote() const { return selectedRemote_; }
    const std::string& selectedLocal() const { return selectedLocal_; }
    // A list's rows were read again: a name clicked before may be gone.
    void remoteRowsReplaced() { selectedRemote_.clear(); }
    void localRowsReplaced() { selectedLocal_.clear(); }
    void clearSelections();

    // The session broke off: the next remote action connects anew instead.
    void loseConnection() { connectionLost_ = true; }
    bool connectionLost() const { return connectionLost_; }
    // Disconnect: no remote directory, nothing clicked, the local side back at its root.
    void disconnect();

private:
    std::string remoteDirectory_; // as the server named it
    std::string localRoot_;
    std::string localDirectory_;
    std::string selectedRemote_;
    std::string selectedLocal_;
    bool connectionLost_ = false;
};
