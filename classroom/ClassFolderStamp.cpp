// SPDX-License-Identifier: GPL-3.0-or-later
#include "classroom/ClassFolderStamp.h"

#include "classroom/AssignmentFolder.h"

#include <algorithm>
#include <system_error>

namespace solvane {

namespace {

// Adds the entries of one folder, their names after `prefix`; false when it cannot be listed.
bool addEntries(const std::filesystem::path& folder, const std::string& prefix, ClassFolderStamp& stamp,
                std::error_code& error)
{
    // An iterator that fails to open or to advance becomes the end iterator, so the loop stops on
    // either; entries already added stay in the stamp, beside the error number.
    for (auto entry = std::filesystem::directory_iterator(folder, error);
         !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        ClassFolderStamp::Entry seen;
        seen.name = prefix + entry->path().filename().string();
        std::error_code lost; // an entry removed meanwhile is seen as such
        // Links are not followed: one shows as a link, with size and time left at 0.
        const std::filesystem::file_type type = entry->symlink_status(lost).type();
        seen.kind = static_cast<int>(type);
        if (type == std::filesystem::file_type::regular) {
            seen.size = entry->file_size(lost);
            seen.modified = entry->last_write_time(lost).time_since_epoch().count();
        }
        // Only the top level matches, since names met inside already carry the "devoirs/" prefix;
        // the recursion therefore goes one folder deep.
        if (type == std::filesystem::file_type::directory && seen.name == assignmentFolderName) {
            // An error apart from the outer one, so that an unlistable assignments' folder does
            // not end the listing of the class folder.
            std::error_code inside;
            if (!addEntries(entry->path(), seen.name + "/", stamp, inside))
                seen.listingError = inside.value(); // readable again is a change too
        }
        stamp.entries.push_back(std::move(seen));
    }
    return !error;
}

} // namespace

ClassFolderStamp stampClassFolder(const std::filesystem::path& folder)
{
    ClassFolderStamp stamp;
    std::error_code error;
    if (!addEntries(folder, {}, stamp, error))
        stamp.listingError = error.value();
    // Directories list their entries in no set order, while stamps are compared entry by entry;
    // without the sort, two looks at an unchanged folder could differ.
    std::sort(stamp.entries.begin(), stamp.entries.end(),
              [](const ClassFolderStamp::Entry& one, const ClassFolderStamp::Entry& other) {
                  return one.name < other.name;
              });
    return stamp;
}

} // namespace solvane
