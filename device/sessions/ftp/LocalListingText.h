#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The local side of the FTP browser: texts of the local list and the folder walk. Local paths use
// "/" and the root folder is "/".

// The size column: " " below 1024 bytes, else the whole KiB as "2 K".
std::string localSizeText(std::uint64_t size);

// The label above the local list: "Local:" + the directory when it has fewer than 31 characters,
// else "Local:..." + its last 27 characters, so the label fits the narrow screen.
std::string localDirectoryLabel(std::string_view directory);

// Where ".." leads: one trailing "/" dropped, then cut after the last "/" left ("/a/b/" -> "/a/",
// "/a/" -> "/"). The root has no parent and stays the root.
std::string parentLocalDirectory(std::string_view directory);

// The directory (with a trailing "/" added when missing) + name + "/".
std::string childLocalDirectory(std::string_view directory, std::string_view name);

// A name that came from the server may only name a file inside the local folder: not empty, not
// "." or "..", no "/" and no NUL.
bool isSafeDownloadName(std::string_view name);
