#pragma once

// The private window messages of the tools, in one place. Each travels from a run's worker to its
// window through the run's channel (WM_TELNET_SEND from the terminal text to its window), so the
// values only have to differ within one tool; they are the handheld's.

namespace win32 {
inline constexpr int WM_USER = 0x0400;
} // namespace win32

// Probing tools: the worker hands over the result of one step.
inline constexpr int WM_PROBE_STEP = win32::WM_USER + 17;
// Port scans: the walk is done, however it ended.
inline constexpr int WM_PORTSCAN_DONE = win32::WM_USER + 18;
// Network port scan: the host text that begins like an address names none; the run ends.
inline constexpr int WM_PORTSCAN_NO_HOST = win32::WM_USER + 19;

// MIB browser: add the current result row; show the error text; add the rows of one bulk answer.
inline constexpr int WM_MIB_ROW = win32::WM_USER + 17;
inline constexpr int WM_MIB_ERROR = win32::WM_USER + 18;
inline constexpr int WM_MIB_ROWS = win32::WM_USER + 19;

// Telnet: the terminal text posts WM_TELNET_SEND; the receiving worker hands over the others.
inline constexpr int WM_TELNET_SEND = win32::WM_USER + 16;
inline constexpr int WM_TELNET_CONNECT = win32::WM_USER + 17;
inline constexpr int WM_TELNET_DATA = win32::WM_USER + 18;
inline constexpr int WM_TELNET_STATUS = win32::WM_USER + 19;

// FTP browser: the worker of an action hands over a message for the user, the status line, the
// remote directory of a new session, a remote listing, and the end of a session that broke off.
inline constexpr int WM_FTP_TELL = win32::WM_USER + 16;
inline constexpr int WM_FTP_STATUS = win32::WM_USER + 17;
inline constexpr int WM_FTP_SESSION = win32::WM_USER + 18;
inline constexpr int WM_FTP_REMOTE_ROWS = win32::WM_USER + 19;
inline constexpr int WM_FTP_LOCAL_ROWS = win32::WM_USER + 20;
inline constexpr int WM_FTP_REMOTE_DIR = win32::WM_USER + 21;
inline constexpr int WM_FTP_LOST = win32::WM_USER + 22;
// FTP browser: a server certificate to put to the user; the answer goes back in the action.
inline constexpr int WM_FTP_TRUST = win32::WM_USER + 23;
