// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "history/ProgressData.h"
#include "history/ProgressReader.h"

#include <filesystem>
#include <string>
#include <vector>

namespace solvane {

// A file for the window to read.
struct FileToRead {
    std::filesystem::path path;
    std::string label;        // shown in the choice of student; empty: the file's name
    bool userHistory = false; // the user's own history, which may not be made yet
};

// One student's file: a history or an exported CSV, summed up.
struct StudentFile {
    std::filesystem::path path;
    std::string label; // shown in the choice of student and in the legends
    ProgressData data;
    std::string error; // French; empty when the file was read
    bool userHistory = false; // the user's own history, not a student's file
    // Damaged histories set aside beside the user's own (found with it only).
    std::vector<std::filesystem::path> setAside;
};

// Reads a file for the window; safe on any thread. The user's history that
// is not made yet is an empty one.
[[nodiscard]] StudentFile readStudentFile(const FileToRead& file, const ReadingProgress& progress);

// The files the progress window shows, one student per file, and their sum.
class ProgressSources {
public:
    // A file read. One already there is replaced; the user's own history
    // gives way to the first files added while it holds nothing.
    void add(StudentFile file);

    [[nodiscard]] const std::vector<StudentFile>& files() const { return files_; }
    // Every student's figures added up.
    [[nodiscard]] const ProgressData& together() const { return together_; }
    // The files that could not be read, one French line each.
    [[nodiscard]] std::vector<std::string> errors() const;
    // Damaged histories set aside beside the user's, not opened yet.
    [[nodiscard]] std::vector<std::filesystem::path> setAsideNotOpened() const;

private:
    void sumUp();

    std::vector<StudentFile> files_;
    std::vector<std::filesystem::path> setAside_;
    bool onlyAnEmptyUserHistory_ = false;
    ProgressData together_;
};

} // namespace solvane
