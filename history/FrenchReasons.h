// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace solvane {

// Why a file operation failed, in French words a user understands, followed
// by the system's own text for the rarer cases.
[[nodiscard]] std::string frenchReason(const std::error_code& error);

// The same for an SQLite primary result code.
[[nodiscard]] std::string frenchSqliteReason(int code);

// A file's name between French quotation marks: « /home/… ».
[[nodiscard]] std::string quotedPath(const std::filesystem::path& file);

} // namespace solvane
