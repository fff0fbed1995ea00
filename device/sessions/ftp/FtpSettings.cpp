#include "device/sessions/ftp/FtpSettings.h"

#include "common/text/AsciiCase.h"
#include "platform/system/SettingsStore.h"

#include <cstdlib>

bool ftpPassiveModeFrom(const char* value)
{
    return value && equalsIgnoringCase(value, "passive");
}

bool ftpPassiveModeSetting()
{
    // The environment wins over the settings file, as it did before there was one.
    if (const char* variable = std::getenv("SONDEL_FTP_MODE"); variable != nullptr && *variable != '\0')
        return ftpPassiveModeFrom(variable);
    const std::optional<std::string> kept = platform::settingsStore().value("FTP/dataMode");
    return kept && ftpPassiveModeFrom(kept->c_str());
}
