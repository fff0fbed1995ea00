// What the FTP browser knows between its actions, without a window: the remote directory as the
// server named it and as the field shows it, the local directory and its root, joining names to
// both, the selections, and the lost session.
#include "device/sessions/ftp/FtpBrowserState.h"

#include <gtest/gtest.h>

#include <string>

// Feeds byte strings to a state object and checks what it answers. The server's directory enters
// through beginSession or enterRemoteDirectory, shownText gives the text for the field, and
// remoteDirectoryFor and remotePath turn that field text back into a path, in the server's bytes
// or as typed. The local side starts at a root given at construction and moves in two steps:
// localDirectoryAfter names the new directory, enterLocalDirectory goes there. The last two tests
// take the selections and the lost-session flag through the changes that clear or keep them.
TEST(FtpBrowserState, ShownTextIsUtf8WhereValidElseOneCharacterAByte)
{
    // A lone \xe9 is not valid UTF-8, so that text is read one character a byte and U+00E9 comes
    // out as the two bytes c3 a9. In the row above it c3 a9 goes in and must pass unchanged, not
    // be encoded a second time.
    const struct {
        const char* what;
        std::string bytes;
        std::string shown;
    } cases[] = {
        {"ASCII", "/pub/readme.txt", "/pub/readme.txt"},
        {"valid UTF-8", "/caf\xc3\xa9", "/caf\xc3\xa9"},
        {"Latin-1", "/latin\xe9", "/latin\xc3\xa9"},
        {"a lone continuation byte", "\x80", "\xc2\x80"},
        {"nothing", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FtpBrowserState::shownText(c.bytes), c.shown) << c.what;
}

TEST(FtpBrowserState, RemotePathsJoinTheFieldsDirectoryAndAName)
{
    // With "/caf\xe9" from the server, the field text "/caf\xc3\xa9" equals the shown form, so the
    // path keeps the single byte e9. Cut to "/caf" it no longer matches and counts as typed. An
    // empty directory still gives a leading slash: "/x".
    const struct {
        const char* what;
        std::string serverDirectory; // as the server named it
        std::string fieldText;       // what the field shows when the action starts (UTF-8)
        std::string name;
        std::string path;
    } cases[] = {
        {"the root", "/", "/", "readme.txt", "/readme.txt"},
        {"a nested directory", "/pub/deep", "/pub/deep", "data.bin", "/pub/deep/data.bin"},
        {"a trailing slash is not doubled", "/pub/", "/pub/", "data.bin", "/pub/data.bin"},
        {"the server's Latin-1 bytes, shown as UTF-8", "/caf\xe9", "/caf\xc3\xa9", "x", "/caf\xe9/x"},
        {"a name of Latin-1 bytes stays bytes", "/", "/", "latin\xe9.txt", "/latin\xe9.txt"},
        {"a typed directory is taken as typed", "/pub", "/other", "x", "/other/x"},
        {"typed over Latin-1 bytes", "/caf\xe9", "/caf", "x", "/caf/x"},
        {"no directory from the server", "", "/typed", "x", "/typed/x"},
        {"an empty field", "", "", "x", "/x"},
    };
    for (const auto& c : cases) {
        FtpBrowserState state;
        state.beginSession(c.serverDirectory);
        EXPECT_EQ(state.remoteDirectory(), c.serverDirectory) << c.what;
        EXPECT_EQ(state.remotePath(c.fieldText, c.name), c.path) << c.what;
    }
}

TEST(FtpBrowserState, TheRemoteDirectoryForTheFieldKeepsTheServersBytes)
{
    // The field text cannot simply be converted back: "/latin\xc3\xa9" may stand for a server name
    // in UTF-8 or in Latin-1. The remembered directory settles which bytes are meant.
    FtpBrowserState state;
    state.beginSession("/latin\xe9");
    EXPECT_EQ(state.remoteDirectoryFor("/latin\xc3\xa9"), "/latin\xe9") << "the text the field was given";
    EXPECT_EQ(state.remoteDirectoryFor("/latin\xc3\xa9/sub"), "/latin\xc3\xa9/sub") << "typed on";
}

TEST(FtpBrowserState, LocalDirectoriesEndInASlashAndWalkUpAndDown)
{
    const struct {
        const char* what;
        std::string root;
        std::string shownRoot;
    } roots[] = {{"the root folder", "/", "/"}, {"a root without its slash", "/tmp/box", "/tmp/box/"},
                 {"a root with its slash", "/tmp/box/", "/tmp/box/"}};
    for (const auto& r : roots) {
        FtpBrowserState state(r.root);
        EXPECT_EQ(state.localRoot(), r.shownRoot) << r.what;
        EXPECT_EQ(state.localDirectory(), r.shownRoot) << r.what;
        EXPECT_FALSE(state.localDirectoryHasParent()) << r.what << ": no \"..\" in the root";
        EXPECT_TRUE(state.isLocalRoot(state.localDirectory())) << r.what;

        // Computing the directory does not move the state. Only the enterLocalDirectory call below
        // does, and from then on localPath joins names to the new place.
        const std::string sub = state.localDirectoryAfter("sub");
        EXPECT_EQ(sub, r.shownRoot + "sub/") << r.what;
        EXPECT_FALSE(state.isLocalRoot(sub)) << r.what;
        state.enterLocalDirectory(sub);
        EXPECT_TRUE(state.localDirectoryHasParent()) << r.what;
        EXPECT_EQ(state.localPath("file.txt"), r.shownRoot + "sub/file.txt") << r.what;

        // From "/tmp/box/sub/" the last name goes and the slash before it stays, giving
        // "/tmp/box/". It has to equal the stored root exactly, or the root would seem to have a
        // parent.
        const std::string up = state.localDirectoryAfter("..");
        EXPECT_EQ(up, r.shownRoot) << r.what;
        EXPECT_TRUE(state.isLocalRoot(up)) << r.what;
        state.enterLocalDirectory(up);
        EXPECT_FALSE(state.localDirectoryHasParent()) << r.what;
    }

    FtpBrowserState state("/");
    EXPECT_EQ(state.localDirectoryAfter(".."), "/") << "the root has no parent";
    EXPECT_TRUE(state.isLocalRoot(state.localDirectoryAfter(""))) << "an empty name goes nowhere";
    state.enterLocalDirectory("/a/b");
    EXPECT_EQ(state.localDirectory(), "/a/b/") << "a directory entered without its slash gets one";
    EXPECT_EQ(state.localDirectoryAfter("caf\xe9"), "/a/b/caf\xe9/") << "names stay bytes";
    EXPECT_EQ(state.localPath("latin\xe9.txt"), "/a/b/latin\xe9.txt");
}

TEST(FtpBrowserState, SelectionsAreClearedWhereTheirNamesMayBeGone)
{
    const struct {
        const char* what;
        // Lambdas without captures convert to plain function pointers, so a row can hold its
        // change directly.
        void (*change)(FtpBrowserState&);
        bool remoteKept;
        bool localKept;
    } cases[] = {
        {"another remote directory", [](FtpBrowserState& s) { s.enterRemoteDirectory("/pub"); }, false, true},
        {"a new session", [](FtpBrowserState& s) { s.beginSession("/"); }, false, true},
        {"the remote rows read again", [](FtpBrowserState& s) { s.remoteRowsReplaced(); }, false, true},
        {"another local directory", [](FtpBrowserState& s) { s.enterLocalDirectory("/tmp/"); }, true, false},
        {"the local rows read again", [](FtpBrowserState& s) { s.localRowsReplaced(); }, true, false},
        {"a connect", [](FtpBrowserState& s) { s.clearSelections(); }, false, false},
        {"a disconnect", [](FtpBrowserState& s) { s.disconnect(); }, false, false},
        {"a lost session", [](FtpBrowserState& s) { s.loseConnection(); }, true, true},
    };
    for (const auto& c : cases) {
        FtpBrowserState state;
        // Both sides are selected before the change, so a change that clears too much fails as
        // surely as one that clears too little. The \xe9 must come back as that byte, not as shown
        // text.
        state.selectRemote("remote\xe9.txt");
        state.selectLocal("local.txt");
        c.change(state);
        EXPECT_EQ(state.selectedRemote(), c.remoteKept ? "remote\xe9.txt" : "") << c.what;
        EXPECT_EQ(state.selectedLocal(), c.localKept ? "local.txt" : "") << c.what;
    }
}

TEST(FtpBrowserState, ALostSessionLastsUntilTheNextSessionOrADisconnect)
{
    FtpBrowserState state("/home/");
    EXPECT_FALSE(state.connectionLost());
    state.beginSession("/pub");
    // Moves away from "/home/" first. Otherwise the last check could not tell a reset to the root
    // from a directory that never changed.
    state.enterLocalDirectory("/home/sub/");
    state.loseConnection();
    EXPECT_TRUE(state.connectionLost());
    EXPECT_EQ(state.remoteDirectory(), "/pub") << "the field keeps what the server last said";
    state.enterRemoteDirectory("/pub/deeper");
    EXPECT_TRUE(state.connectionLost()) << "only a new session ends it";
    state.beginSession("/");
    EXPECT_FALSE(state.connectionLost());

    // The session is lost again because beginSession has just ended the first loss. Without this
    // the check after disconnect would prove nothing.
    state.loseConnection();
    state.disconnect();
    EXPECT_FALSE(state.connectionLost());
    EXPECT_EQ(state.remoteDirectory(), "");
    EXPECT_EQ(state.localDirectory(), "/home/") << "the local side goes back to its root";
}
