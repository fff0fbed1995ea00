#include "device/sessions/ftp/FtpSettings.h"

#include "common/text/AsciiCase.h"

#include <cstdlib>

bool ftpPassiveModeFrom(const char* value)
{
    return value && equalsIgnoringCase(value, "passive");
}

bool ftpPassiveModeSetting()
{
    return ftpPassiveModeFrom(std::getenv("SONDEL_FTP_MODE"));
}
