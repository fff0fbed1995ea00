#pragma once

// Command ids of the main menu, the main toolbar and the tool windows' command bars.
namespace CommandId {
inline constexpr int Ok = 1;     // the done button of a tool window
inline constexpr int Cancel = 2;

inline constexpr int Ping = 32776;
inline constexpr int NSLookup = 32777;
inline constexpr int NetworkScan = 32780;
inline constexpr int TcpPortScan = 32781;
inline constexpr int TraceRoute = 32782;
inline constexpr int MibBrowser = 32783;
inline constexpr int Telnet = 32784;
inline constexpr int ProtocolStatistic = 32786;
inline constexpr int Ftp = 32796;
inline constexpr int About = 57664;
inline constexpr int Exit = 57665;

inline constexpr int Load = 32790;
inline constexpr int Save = 32791;

// The "File" menu of a tool window's command bar and its entries.
inline constexpr int FileMenu = 32805;
inline constexpr int Export = 32806; // as CSV
inline constexpr int Import = 32807;
inline constexpr int LogSession = 32808;
inline constexpr int ResetToDefaults = 32809;
inline constexpr int StopLog = 32810;
inline constexpr int LogPrintable = 32811;
inline constexpr int LogRaw = 32812;
inline constexpr int LogTimeStamps = 32813;
inline constexpr int ExportJson = 32814;
} // namespace CommandId

// The toolbar every listing tool window loads into its command bar: Load and Save.
inline constexpr int kListToolbarId = 145;
