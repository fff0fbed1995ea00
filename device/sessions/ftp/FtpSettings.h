#pragma once

#include <string_view>

// SONDEL_FTP_MODE, else the setting FTP/dataMode of the settings file: "passive" makes every FTP
// session start in passive mode; anything else, or nothing, in active mode.
bool ftpPassiveModeSetting();
// The rule itself, for a value given.
bool ftpPassiveModeFrom(const char* value);
