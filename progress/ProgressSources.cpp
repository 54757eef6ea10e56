#include "progress/ProgressSources.h"

#include "history/ProgressReader.h"

#include <algorithm>
#include <system_error>

namespace solvane {

namespace {

std::string fileLabel(const std::filesystem::path& file)
{
    const std::u8string name = file.filename().u8string();
    return {name.begin(), name.end()};
}

} // namespace

void ProgressSources::addUserHistory(const std::filesystem::path& file)
{
    std::error_code error;
    // A file whose existence is in doubt is read, so that its problem shows.
    if (std::filesystem::exists(file, error) || error) {
        addFile(file);
        for (StudentFile& added : files_)
            added.userHistory = added.userHistory || added.path == file;
    } else {
        files_.push_back({file, fileLabel(file), {}, {}, true});
        sumUp();
    }
    onlyAnEmptyUserHistory_ = files_.size() == 1 && files_.front().data.empty() && files_.front().error.empty();
}

void ProgressSources::addFile(const std::filesystem::path& file)
{
    if (onlyAnEmptyUserHistory_) {
        files_.clear();
        onlyAnEmptyUserHistory_ = false;
    }
    ProgressLoad read = loadProgress(file);
    StudentFile loaded{file, fileLabel(file), std::move(read.data), std::move(read.error)};
    const auto same = std::find_if(files_.begin(), files_.end(), [&](const StudentFile& f) { return f.path == file; });
    if (same != files_.end())
        *same = std::move(loaded);
    else
        files_.push_back(std::move(loaded));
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

void ProgressSources::sumUp()
{
    together_ = {};
    for (const StudentFile& file : files_)
        together_.merge(file.data);
}

} // namespace solvane
