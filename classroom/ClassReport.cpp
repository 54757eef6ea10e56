#include "classroom/ClassReport.h"

#include "classroom/AssignmentFolder.h"
#include "classroom/ClassFolderCopy.h"
#include "history/FrenchReasons.h"
#include "platform/SharedFileReader.h"
#include "platform/UserFolders.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace solvane {

namespace {

constexpr std::size_t readPiece = 1 << 20;
constexpr std::string_view studentFileExtension = ".csv";
constexpr std::uintmax_t largestCacheFile = 1 << 20;
constexpr std::uint64_t fnvOffset = 14695981039346656037ULL;
constexpr std::uint64_t fnvPrime = 1099511628211ULL;
constexpr std::uint64_t bytesPerMegabyte = 1 << 20;

std::string openFailure(int error)
{
    if (error == ELOOP)
        return "c'est un lien symbolique, qui n'est pas suivi";
    if (error == EINVAL)
        return "ce n'est pas un fichier ordinaire";
    return "il ne peut être ouvert (" + frenchReason(std::error_code(error, std::generic_category())) + ")";
}

// A file whose bytes read so far are still there, unchanged at their end.
bool onlyGrew(const SharedFileReader& file, const StudentTally& kept)
{
    if (file.size() < kept.bytesRead || kept.bytesBeforeEnd.size() > kept.bytesRead)
        return false;
    std::string end;
    return file.readAt(kept.bytesRead - kept.bytesBeforeEnd.size(), kept.bytesBeforeEnd.size(), end) == 0
           && end == kept.bytesBeforeEnd;
}

std::string readFailure(int error)
{
    return "la lecture a échoué (" + frenchReason(std::error_code(error, std::generic_category())) + ")";
}

// Reads from where the tally stopped to the end of the file. The pieces are
// read into one buffer, and only a line cut by a piece's end is copied.
void readOn(const SharedFileReader& file, StudentTally& tally)
{
    std::string cutLine;
    std::string piece;
    std::uint64_t offset = tally.bytesRead;
    while (tally.error.empty() && offset < file.size()) {
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(readPiece, file.size() - offset));
        if (const int error = file.readAt(offset, wanted, piece); error != 0) {
            tally.error = readFailure(error);
            return;
        }
        if (piece.empty())
            break; // the file shrank while read
        offset += piece.size();
        std::string_view rest = piece;
        if (!cutLine.empty()) {
            const std::size_t lineEnd = rest.find('\n');
            const std::size_t taken = lineEnd == std::string_view::npos ? rest.size() : lineEnd + 1;
            cutLine.append(rest.substr(0, taken));
            rest.remove_prefix(taken);
            cutLine.erase(0, tally.read(cutLine));
            if (!cutLine.empty())
                continue; // the line goes on in the next piece, or the tally stopped
        }
        cutLine.assign(rest.substr(tally.read(rest)));
    }
}

std::optional<StudentTally> readKept(const std::filesystem::path& cache)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(cache, error);
    if (error || size > largestCacheFile)
        return std::nullopt;
    std::ifstream in(cache, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return StudentTally::fromText(text);
}

// Written beside and put in place in one step, so that a reader never finds
// half a cache; a cache that cannot be written only costs time next run.
void keep(const std::filesystem::path& cache, const StudentTally& tally)
{
    std::filesystem::path written = cache;
    written += '.';
    written += std::to_string(::getpid());
    written += ".new";
    {
        std::ofstream out(written, std::ios::binary | std::ios::trunc);
        out << tally.toText();
        if (!out)
            return;
    }
    std::error_code error;
    std::filesystem::rename(written, cache, error);
    if (error)
        std::filesystem::remove(written, error);
}

} // namespace

ClassStudent readClassStudentFile(const std::filesystem::path& file, const CalendarDay& today,
                                  std::optional<StudentTally>& kept, std::uint64_t largestFile,
                                  const Assignment* assignment)
{
    ClassStudent student;
    student.file = file;
    student.login = file.stem().string();
    student.name = accountFullName(student.login).value_or(student.login);

    const SharedFileReader reader(file);
    if (reader.openError() != 0) {
        student.unreadable = openFailure(reader.openError());
        kept.reset();
        return student;
    }
    // A student may make files at others' names, not under their accounts.
    if (const auto account = userOfLogin(student.login); account && *account != reader.owner()) {
        student.unreadable = "le fichier appartient à un autre compte ("
                             + loginOfUser(reader.owner()).value_or("n° " + std::to_string(reader.owner())) + ")";
        kept.reset();
        return student;
    }
    if (reader.size() > largestFile) {
        student.unreadable = "le fichier fait " + std::to_string(reader.size() / bytesPerMegabyte)
                             + " Mo, au-delà des " + std::to_string(largestFile / bytesPerMegabyte) + " Mo lus";
        kept.reset();
        return student;
    }
    const bool unchanged = kept && kept->size == reader.size() && kept->modified == reader.modified();
    if (!unchanged) {
        if (!kept || !onlyGrew(reader, *kept))
            kept.emplace();
        if (kept->error.empty())
            readOn(reader, *kept);
        kept->size = reader.size();
        kept->modified = reader.modified();
    }
    if (!kept->error.empty())
        student.unreadable = kept->error;
    else if (kept->partialLastLine)
        student.unreadable = "la dernière ligne est incomplète (fichier tronqué, ou en cours d'écriture)";
    else if (kept->lines == 0)
        student.unreadable = "le fichier est vide";
    student.summary = summarise(*kept, today, assignment);
    return student;
}

std::filesystem::path classCacheFolder(const std::filesystem::path& cacheRoot, const std::filesystem::path& classFolder)
{
    std::uint64_t hash = fnvOffset;
    for (const char c : classFolder.lexically_normal().string()) {
        hash ^= static_cast<unsigned char>(c);
        hash *= fnvPrime;
    }
    char name[24];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
    return cacheRoot / "solvane" / "classe" / name;
}

ClassReport readClassFolder(const std::filesystem::path& folder, const CalendarDay& today,
                            const ClassReadOptions& options)
{
    ClassReport report;
    report.folder = folder;
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (auto entry = std::filesystem::directory_iterator(folder, error);
         !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        const std::filesystem::path& path = entry->path();
        if (path.extension() == studentFileExtension && usableLogin(path.stem().string()))
            files.push_back(path);
    }
    if (error) {
        report.error = "Impossible de lire le dossier de classe " + quotedPath(folder) + " : " + frenchReason(error) + ".";
        return report;
    }
    std::sort(files.begin(), files.end());
    report.assignment = lookAtAssignments(folder).newest;
    const Assignment* assignment = report.assignment ? &*report.assignment : nullptr;

    std::optional<std::filesystem::path> cache;
    if (options.cacheFolder) {
        cache = classCacheFolder(*options.cacheFolder, folder);
        std::filesystem::create_directories(*cache, error);
        if (error)
            cache.reset(); // read whole, as without a cache
    }
    report.students.resize(files.size());
    std::atomic<std::size_t> next = 0;
    const auto work = [&] {
        for (std::size_t index = next++; index < files.size(); index = next++) {
            const std::filesystem::path kept = cache ? *cache / (files[index].stem().string() + ".etat")
                                                     : std::filesystem::path();
            std::optional<StudentTally> tally = cache ? readKept(kept) : std::nullopt;
            const std::string before = tally ? tally->toText() : std::string();
            report.students[index] =
                readClassStudentFile(files[index], today, tally, options.largestFile, assignment);
            if (cache && tally && tally->toText() != before)
                keep(kept, *tally);
        }
    };
    const unsigned threads =
        std::max(1U, std::min<unsigned>(options.threads != 0 ? options.threads : std::thread::hardware_concurrency(),
                                        static_cast<unsigned>(files.size())));
    std::vector<std::jthread> workers;
    for (unsigned index = 1; index < threads; ++index)
        workers.emplace_back(work);
    work();
    workers.clear(); // joined before the rows are handed over
    return report;
}

} // namespace solvane
