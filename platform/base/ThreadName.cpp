#include "platform/base/ThreadName.h"

#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace platform {

void nameThread(std::thread& thread, const char* name)
{
    const std::string shortName(name, std::min<std::size_t>(std::strlen(name), 15));
    pthread_setname_np(thread.native_handle(), shortName.c_str());
}

} // namespace platform
