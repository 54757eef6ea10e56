// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: appending a line to a results log of arbitrary bytes keeps every
// old line and adds exactly the new one, whether the log is replaced whole or,
// having a second name, written in place.
//
// Input layout: the first byte chooses the split, the rest is cut in two. Byte
// 0xFF means that no file exists yet; otherwise the first
// (rest size × byte / 0xFE) bytes are the existing file and the others the new
// line, given as UTF-8 (any bytes, malformed ones included).

#include "exercise/ResultsLog.h"
#include "platform/Windows1252.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

static constexpr std::uint8_t noFileMarker = 0xFF;
static constexpr std::uint8_t largestSplit = 0xFE;
static constexpr std::string_view crLf = "\r\n";
static constexpr std::string_view headerOnDisk = "R\xE9sultat des tests\r\n";
static constexpr const char* fileName = "R\xC3\xA9sultats.txt";
static constexpr std::size_t readChunk = 4096;
static constexpr mode_t oldFileMode = 0644;

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "results log fuzz: %s\n", what);
    std::abort();
}

// Cuts at CR LF, lone CR and lone LF; a line end at the very end adds no
// empty line. Written apart from the product's own reader on purpose.
std::vector<std::string> linesOf(std::string_view text)
{
    std::vector<std::string> lines;
    std::string current;
    bool pending = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char byte = text[at];
        if (byte == '\r' || byte == '\n') {
            lines.push_back(current);
            current.clear();
            pending = false;
            if (byte == '\r' && at + 1 < text.size() && text[at + 1] == '\n') {
                ++at;
            }
            continue;
        }
        current += byte;
        pending = true;
    }
    if (pending) {
        lines.push_back(current);
    }
    return lines;
}

std::string readFile(const std::filesystem::path& file)
{
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        fail("the log cannot be read back");
    }
    std::string bytes;
    char chunk[readChunk];
    ssize_t count = 0;
    while ((count = ::read(descriptor, chunk, sizeof chunk)) > 0) {
        bytes.append(chunk, static_cast<std::size_t>(count));
    }
    ::close(descriptor);
    if (count < 0) {
        fail("reading the log back failed");
    }
    return bytes;
}

void writeFile(const std::filesystem::path& file, std::string_view bytes)
{
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, oldFileMode);
    if (descriptor < 0) {
        fail("the old log cannot be written");
    }
    while (!bytes.empty()) {
        const ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
        if (count <= 0) {
            fail("writing the old log failed");
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    ::close(descriptor);
}

// One folder for the whole run: under TMPDIR when it is set, else on tmpfs
// when there is one, so that each append's fsync costs nothing.
class WorkFolder {
public:
    WorkFolder()
    {
        const bool tmpfs = std::getenv("TMPDIR") == nullptr && std::filesystem::is_directory("/dev/shm");
        const std::filesystem::path base =
            tmpfs ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
        std::string pattern = (base / "solvane-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            fail("mkdtemp failed");
        }
        root_ = pattern;
        folder_ = root_ / "Ardenza";
        file_ = folder_ / fileName;
        secondName_ = root_ / "copie.txt";
    }
    ~WorkFolder()
    {
        std::error_code ignored; // best effort at exit; a crash leaves it for inspection
        std::filesystem::remove_all(root_, ignored);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& folder() const { return folder_; }
    [[nodiscard]] const std::filesystem::path& file() const { return file_; }
    // A hard link to the log outside its folder, which keeps the log from
    // being replaced by another file.
    [[nodiscard]] const std::filesystem::path& secondName() const { return secondName_; }

private:
    std::filesystem::path root_;
    std::filesystem::path folder_;
    std::filesystem::path file_;
    std::filesystem::path secondName_;
};

void appendAndCheck(const WorkFolder& work, bool fileExists, bool secondName, std::string_view oldBytes,
                    std::string_view newLine)
{
    std::error_code error;
    std::filesystem::remove_all(work.folder(), error);
    if (!error) {
        std::filesystem::remove(work.secondName(), error);
    }
    if (error) {
        fail("the work folder cannot be cleared");
    }
    if (fileExists) {
        std::filesystem::create_directory(work.folder());
        writeFile(work.file(), oldBytes);
    }
    if (secondName) {
        std::filesystem::create_hard_link(work.file(), work.secondName());
    }

    if (const std::optional<std::string> message = solvane::appendResultsLine(work.folder(), work.file(), newLine)) {
        std::fprintf(stderr, "%s\n", message->c_str());
        fail("the append failed");
    }

    const std::string after = readFile(work.file());
    const std::string encoded = solvane::toWindows1252(newLine);
    std::string expected = fileExists ? std::string() : std::string(headerOnDisk);
    for (const std::string& line : linesOf(oldBytes)) {
        expected += line;
        expected += crLf;
    }
    expected += encoded;
    expected += crLf;
    if (after != expected) {
        fail("the file is not the old lines followed by the new line");
    }
    if (secondName && readFile(work.secondName()) != after) {
        fail("the log's second name does not show the new contents");
    }

    // The same promise line by line: the old lines come first, unchanged, and
    // what follows is the new line alone (or the lines it holds itself, when
    // the caller put line ends into it).
    const std::vector<std::string> oldLines = linesOf(fileExists ? oldBytes : headerOnDisk);
    const std::vector<std::string> newLines = linesOf(after);
    const std::vector<std::string> addedLines = linesOf(encoded + std::string(crLf));
    if (newLines.size() != oldLines.size() + addedLines.size()) {
        fail("the number of lines is wrong");
    }
    for (std::size_t index = 0; index < oldLines.size(); ++index) {
        if (newLines[index] != oldLines[index]) {
            fail("an old line changed");
        }
    }
    for (std::size_t index = 0; index < addedLines.size(); ++index) {
        if (newLines[oldLines.size() + index] != addedLines[index]) {
            fail("the last line is not the encoded new line");
        }
    }

    if (std::distance(std::filesystem::directory_iterator(work.folder()), std::filesystem::directory_iterator())
        != 1) {
        fail("the folder holds more than the log");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const WorkFolder work;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::uint8_t selector = input.empty() ? 0 : static_cast<std::uint8_t>(input.front());
    const std::string_view rest = input.empty() ? input : input.substr(1);
    const bool fileExists = selector != noFileMarker;
    const std::size_t oldLength = fileExists ? rest.size() * selector / largestSplit : 0;
    const std::string_view oldBytes = rest.substr(0, oldLength);
    const std::string_view newLine = rest.substr(oldLength);

    appendAndCheck(work, fileExists, false, oldBytes, newLine);
    if (fileExists) {
        appendAndCheck(work, fileExists, true, oldBytes, newLine);
    }
    return 0;
}
