#pragma once

#include "history/ProgressData.h"

#include <filesystem>
#include <string>
#include <vector>

namespace solvane {

// One student's file: a history or an exported CSV, summed up.
struct StudentFile {
    std::filesystem::path path;
    std::string label; // the file's name, shown in the choice of student
    ProgressData data;
    std::string error; // French; empty when the file was read
    bool userHistory = false; // the user's own history, not a student's file
};

// The files the progress window shows, one student per file, and their sum.
class ProgressSources {
public:
    // The user's own history: a history not made yet is an empty one, and it
    // gives way to the first files opened while it holds nothing.
    void addUserHistory(const std::filesystem::path& file);
    // A file given on the command line or chosen in the open dialog; read
    // again when it is already there.
    void addFile(const std::filesystem::path& file);

    [[nodiscard]] const std::vector<StudentFile>& files() const { return files_; }
    // Every student's figures added up.
    [[nodiscard]] const ProgressData& together() const { return together_; }
    // The files that could not be read, one French line each.
    [[nodiscard]] std::vector<std::string> errors() const;

private:
    void sumUp();

    std::vector<StudentFile> files_;
    bool onlyAnEmptyUserHistory_ = false;
    ProgressData together_;
};

} // namespace solvane
