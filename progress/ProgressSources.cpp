// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/ProgressSources.h"

#include "history/HistoryPath.h"

#include <algorithm>
#include <system_error>

namespace solvane {

namespace {

// Reads one history or export into a StudentFile, then gathers these by path and keeps their sum.
// Reading works only on its arguments and a local result; adding replaces or appends a file and
// rebuilds the sum at once, so the files and their total agree after each add.
std::string fileLabel(const std::filesystem::path& file)
{
    const std::u8string name = file.filename().u8string();
    return {name.begin(), name.end()};
}

} // namespace

StudentFile readStudentFile(const FileToRead& file, const ReadingProgress& progress)
{
    StudentFile read{file.path, file.label.empty() ? fileLabel(file.path) : file.label, {}, {}, file.userHistory, {}};
    if (file.userHistory)
        read.setAside = historiesSetAside(file.path);
    // With an error code, exists reports trouble instead of throwing.
    std::error_code error;
    // A file whose existence is in doubt is read, so that its problem shows.
    if (file.userHistory && !std::filesystem::exists(file.path, error) && !error)
        return read;
    ProgressLoad load = loadProgress(file.path, progress);
    read.data = std::move(load.data);
    read.error = std::move(load.error);
    return read;
}

void ProgressSources::add(StudentFile file)
{
    if (file.userHistory) {
        setAside_ = file.setAside;
    } else if (onlyAnEmptyUserHistory_) {
        files_.clear();
    }
    // Worked out before the file is moved from below, and while the flag still describes the files
    // already held.
    const bool userHistoryAlone =
        file.userHistory && file.data.empty() && file.error.empty() && (files_.empty() || onlyAnEmptyUserHistory_);
    const auto same = std::find_if(files_.begin(), files_.end(), [&](const StudentFile& f) { return f.path == file.path; });
    if (same != files_.end())
        *same = std::move(file);
    else
        files_.push_back(std::move(file));
    // Adding the empty history again replaces it, so the size stays 1 and the flag holds.
    onlyAnEmptyUserHistory_ = userHistoryAlone && files_.size() == 1;
    sumUp();
}

std::vector<std::string> ProgressSources::errors() const
{
    std::vector<std::string> lines;
    for (const StudentFile& file : files_) {
        if (!file.error.empty())
            lines.push_back(file.error);
    }
    return lines;
}

std::vector<std::filesystem::path> ProgressSources::setAsideNotOpened() const
{
    std::vector<std::filesystem::path> left;
    for (const auto& aside : setAside_) {
        if (std::none_of(files_.begin(), files_.end(), [&](const StudentFile& f) { return f.path == aside; }))
            left.push_back(aside);
    }
    return left;
}

void ProgressSources::sumUp()
{
    // Summed from nothing, since a replaced file's old figures cannot be taken back out of the
    // total.
    together_ = {};
    for (const StudentFile& file : files_)
        together_.merge(file.data);
}

} // namespace solvane
