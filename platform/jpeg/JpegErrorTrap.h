#pragma once

// What the JPEG decoder and encoder share: libjpeg reports an error by calling error_exit, which
// must not return; ours jumps back to the caller's setjmp with libjpeg's message in hand, so a
// damaged picture never ends the process.

#include <csetjmp>
#include <cstdio>
#include <type_traits>

#include <jpeglib.h>

namespace platform::jpeg_detail {

struct ErrorTrap {
    jpeg_error_mgr manager; // libjpeg hands back a pointer to this member: keep it first
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};
};
static_assert(std::is_standard_layout_v<ErrorTrap>, "libjpeg's pointer to the manager is a pointer to the trap");

[[noreturn]] inline void leaveWithMessage(j_common_ptr info)
{
    auto* trap = reinterpret_cast<ErrorTrap*>(info->err);
    (*info->err->format_message)(info, trap->message);
    std::longjmp(trap->jump, 1);
}

// libjpeg's default prints to stderr; a window program's picture has no business there.
inline void printNothing(j_common_ptr) {}

inline jpeg_error_mgr* installTrap(ErrorTrap& trap)
{
    jpeg_error_mgr* manager = jpeg_std_error(&trap.manager);
    manager->error_exit = &leaveWithMessage;
    manager->output_message = &printNothing;
    return manager;
}

} // namespace platform::jpeg_detail
