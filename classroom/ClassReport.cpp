// SPDX-License-Identifier: GPL-3.0-or-later
#include "classroom/ClassReport.h"

#include "classroom/AssignmentFolder.h"
#include "classroom/ClassFolderCopy.h"
#include "history/FrenchReasons.h"
#include "platform/PrivateFiles.h"
#include "platform/Processes.h"
#include "platform/SharedFileReader.h"
#include "platform/UserFolders.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>
#include <thread>
#include <unistd.h>

#if !defined(_WIN32)
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#endif

namespace solvane {

namespace {

// Bounds the buffer each reading thread holds, whatever the size of the file.
constexpr std::size_t readPiece = 1 << 20;
constexpr std::string_view studentFileExtension = ".csv";
constexpr std::uintmax_t largestCacheFile = 1 << 20;
constexpr std::uint64_t fnvOffset = 14695981039346656037ULL;
constexpr std::uint64_t fnvPrime = 1099511628211ULL;
constexpr std::uint64_t bytesPerMegabyte = 1 << 20;

// ELOOP and EINVAL also make readClassStudentFile list the file as stray; other errors leave it in
// the student's row, with the system's reason.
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
    // The second test keeps the subtraction below from wrapping round when a kept tally claims
    // more end bytes than it read.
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
    // Runs ahead of what the tally has taken: the bytes in between are the cut line, held in
    // cutLine.
    std::uint64_t offset = tally.bytesRead;
    while (tally.error.empty() && offset < file.size()) {
        // A file of 2500000 bytes read from 0 comes in pieces of 1048576, 1048576 and 402848
        // bytes.
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(readPiece, file.size() - offset));
        if (const int error = file.readAt(offset, wanted, piece); error != 0) {
            tally.error = readFailure(error);
            return;
        }
        if (piece.empty())
            break; // the file shrank while read
        offset += piece.size();
        std::string_view rest = piece;
        // Only the start of the piece, up to its first line end, completes the cut line. With "ab"
        // held and a piece "c\nde\n", the tally reads "abc\n" and then, straight from the piece,
        // "de\n".
        if (!cutLine.empty()) {
            const std::size_t lineEnd = rest.find('\n');
            const std::size_t taken = lineEnd == std::string_view::npos ? rest.size() : lineEnd + 1;
            cutLine.append(rest.substr(0, taken));
            rest.remove_prefix(taken);
            cutLine.erase(0, tally.read(cutLine));
            if (!cutLine.empty())
                continue; // the line goes on in the next piece, or the tally stopped
        }
        // What the tally did not take, an unfinished line at the piece's end, waits here for the
        // next piece; at the end of the file it is dropped with the buffer.
        cutLine.assign(rest.substr(tally.read(rest)));
    }
}

#if defined(_WIN32)

// Windows' owners are security identifiers, which this reader does not
// compare: every file is read as the row it names.
std::optional<std::uint32_t> ownerOf(const std::filesystem::path&)
{
    // A value rather than nothing, because readClassStudentFile treats an unknown owner as stray
    // when the file's name is no account's.
    return 0;
}

bool madeByReaderOrRoot(std::uint32_t)
{
    return true;
}

#else

std::optional<std::uint32_t> ownerOf(const std::filesystem::path& file)
{
    struct stat status {};
    // lstat gives the owner of a link itself, not of its target, so a stray link shows under the
    // account that made it.
    if (::lstat(file.c_str(), &status) != 0)
        return std::nullopt;
    return static_cast<std::uint32_t>(status.st_uid);
}

// No student can make a file that the reader or root owns: such a file is a
// copy of the folder that the teacher made, and read as the row it names.
bool madeByReaderOrRoot(std::uint32_t owner)
{
    return owner == ::geteuid() || owner == 0;
}

#endif

#if defined(_WIN32)

std::string folderGroupAdvice(const std::filesystem::path&)
{
    return {};
}

#else

std::optional<std::string> groupNameOf(gid_t groupId)
{
    std::vector<char> buffer(4096);
    group entry {};
    group* found = nullptr;
    int error = 0;
    // ERANGE means that the entry's strings did not fit, so the call is made again with twice the
    // room. An unknown group is no error: it returns 0 and leaves `found` null.
    while ((error = ::getgrgid_r(groupId, &entry, buffer.data(), buffer.size(), &found)) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (error != 0 || found == nullptr || found->gr_name == nullptr)
        return std::nullopt;
    // The name points into the local buffer, so it must be copied before returning.
    return std::string(found->gr_name);
}

// In the account database, whatever this session was given when it began.
bool accountIsInGroup(const std::string& login, gid_t groupId)
{
    std::vector<char> buffer(4096);
    passwd entry {};
    passwd* account = nullptr;
    int error = 0;
    while ((error = ::getpwnam_r(login.c_str(), &entry, buffer.data(), buffer.size(), &account)) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (error != 0 || account == nullptr)
        return false;
    int count = 64;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    // On failure getgrouplist puts the number of groups needed in `count`, which sizes the next
    // try.
    while (::getgrouplist(login.c_str(), account->pw_gid, groups.data(), &count) < 0)
        groups.resize(static_cast<std::size_t>(count));
    // Cut to the groups really returned: the spare slots hold 0 and would otherwise pass for
    // membership of group 0.
    groups.resize(static_cast<std::size_t>(count));
    return std::find(groups.begin(), groups.end(), groupId) != groups.end();
}

bool sessionHasGroup(gid_t groupId)
{
    // Tested apart, as getgroups may leave the effective group out of its list.
    if (::getegid() == groupId)
        return true;
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(count, 0)));
    const int got = ::getgroups(count, groups.data());
    // A failed call returns -1, which must be ruled out before it is added to begin().
    return got >= 0 && std::find(groups.begin(), groups.begin() + got, groupId) != groups.begin() + got;
}

// What a teacher who may not list the folder can do: its group is the
// teachers' (mode 3773 lets the others only cross it).
std::string folderGroupAdvice(const std::filesystem::path& folder)
{
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0)
        return {};
    const std::optional<std::string> groupName = groupNameOf(status.st_gid);
    if (!groupName)
        return {};
    const std::optional<std::string> login = accountLogin();
    const std::string group = "« " + *groupName + " »";
    // A session gets its groups when it opens. An account that the database puts in the group
    // while the session lacks it needs only a new login, not the administrator.
    if (login && accountIsInGroup(*login, status.st_gid) && !sessionHasGroup(status.st_gid))
        return " Votre compte est dans le groupe " + group + " du dossier depuis l'ouverture de cette session : "
               "fermez la session et ouvrez-la de nouveau pour que ce groupe compte.";
    return " Seuls les membres du groupe " + group + " du dossier le lisent : demandez à l'administrateur "
           "de vous y ajouter (usermod -aG " + *groupName + " " + login.value_or("VOTRE_COMPTE")
           + "), puis fermez la session et ouvrez-la de nouveau.";
}

#endif

// Why nothing of a student's file can be counted, in words; empty when it can.
std::string unreadableReason(const StudentTally& tally)
{
    // The first reason that holds is given. Skipped lines make a file unreadable only when no
    // press was counted; a file with lines but neither presses nor skipped ones passes as
    // readable.
    if (!tally.error.empty())
        return tally.error;
    if (tally.partialLastLine)
        return "la dernière ligne est incomplète (fichier tronqué, ou en cours d'écriture)";
    if (tally.lines == 0)
        return "le fichier est vide";
    if (tally.presses == 0 && tally.skippedLines > 0)
        return tally.firstSkipped;
    return {};
}

// The lines left out of a file whose other lines are counted, in words.
std::string skippedNote(const StudentTally& tally)
{
    // With no press counted, unreadableReason already gives the first skipped line's fault.
    if (tally.skippedLines == 0 || tally.presses == 0)
        return {};
    if (tally.skippedLines == 1)
        return "1 ligne illisible ignorée (" + tally.firstSkipped + ")";
    return std::to_string(tally.skippedLines) + " lignes illisibles ignorées (la première : " + tally.firstSkipped
           + ")";
}

// Gathers the rows of one student's several files into the first.
void gatherByStudent(std::vector<ClassStudent>& students, std::vector<std::optional<StudentTally>>& tallies,
                     const CalendarDay& today, const Assignment* assignment)
{
    // The map's order leaves the rows sorted by login. An index means the same file in `students`
    // and `tallies`, so the two must come in step.
    std::map<std::string, std::vector<std::size_t>> byLogin;
    for (std::size_t index = 0; index < students.size(); ++index)
        byLogin[students[index].login].push_back(index);
    std::vector<ClassStudent> gathered;
    for (const auto& [login, indices] : byLogin) {
        // Files arrive sorted by path, and '-' sorts before '.': of "anne-0f.csv" and "anne.csv",
        // the first heads the row and the second goes to moreFiles.
        ClassStudent student = std::move(students[indices.front()]);
        if (indices.size() > 1) {
            std::vector<StudentTally> read;
            std::string unreadable;
            for (const std::size_t index : indices) {
                if (tallies[index])
                    read.push_back(*tallies[index]);
                // The first row was moved into `student` above, so its fields must be read from
                // there.
                const ClassStudent& file = index == indices.front() ? student : students[index];
                if (index != indices.front())
                    student.moreFiles.push_back(file.file);
                if (!file.unreadable.empty())
                    unreadable += (unreadable.empty() ? "" : " ; ") + quotedPath(file.file.filename()) + " : "
                                  + file.unreadable;
            }
            const StudentTally merged = mergedTallies(std::move(read));
            // Set after the loop, which still reads the first file's own reason from this field.
            // One unreadable file does not empty the row: the summary below counts the tallies of
            // the others.
            student.unreadable = unreadable;
            student.skipped = skippedNote(merged);
            student.summary = summarise(merged, today, assignment);
        }
        gathered.push_back(std::move(student));
    }
    students = std::move(gathered);
}

std::optional<StudentTally> readKept(const std::filesystem::path& cache)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(cache, error);
    // A missing or oversized cache counts as none, and the student's file is then read from its
    // start.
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
    // The process number keeps two programs filling the same cache from writing one temporary
    // file: "anne.etat" is prepared as "anne.etat.4242.new".
    std::filesystem::path written = cache;
    written += '.';
    written += std::to_string(currentProcessId());
    written += ".new";
    // What the students answered stays the teacher's.
    std::error_code error = writePrivateFile(written, tally.toText());
    if (error)
        return;
    std::filesystem::rename(written, cache, error);
    if (error)
        std::filesystem::remove(written, error);
}

} // namespace

// Checks run from the file's kind to its owner, then whether it opens, then its size, and only
// then are its bytes read. Each refusal empties `kept`, so that readClassFolder neither counts the
// file nor writes a cache for it.
ClassStudent readClassStudentFile(const std::filesystem::path& file, const CalendarDay& today,
                                  std::optional<StudentTally>& kept, std::uint64_t largestFile,
                                  const Assignment* assignment)
{
    ClassStudent student;
    student.file = file;
    student.login = file.stem().string();

    const SharedFileReader reader(file);
    const std::optional<std::uint32_t> owner = reader.openError() == 0 ? reader.owner() : ownerOf(file);
    if (owner)
        student.owner = loginOfUser(*owner).value_or("n° " + std::to_string(*owner));
    if (reader.openError() == ELOOP || reader.openError() == EINVAL) {
        student.strayReason = openFailure(reader.openError());
        kept.reset();
        return student;
    }
    // A student may make files at others' names, or at names of no one, not
    // under their accounts.
    if (const auto named = userOfLogin(student.login)) {
        // An owner that could not be found differs from any account, so the file is stray then
        // too.
        if (owner != named)
            student.strayReason = "il porte le nom du compte " + student.login + " mais ne lui appartient pas";
    } else if (const auto ownerLogin = owner ? loginOfUser(*owner) : std::nullopt;
               ownerLogin && student.login.starts_with(*ownerLogin + "-")) {
        // "anne-0123456789abcdef.csv" owned by anne becomes a row of anne, which gatherByStudent
        // joins to her other files; "annette.csv" owned by anne fails for want of the dash.
        student.login = *ownerLogin; // a name of the student's own, theirs being taken
    } else if (!owner || !madeByReaderOrRoot(*owner)) {
        student.strayReason = "aucun compte ne porte ce nom";
    }
    if (!student.strayReason.empty()) {
        kept.reset();
        return student;
    }
    // Looked up only now, because the login may just have been shortened to the owner's.
    student.name = accountFullName(student.login).value_or(student.login);
    // Reported after the owner checks, so that a file which cannot be opened still shows in its
    // student's row.
    if (reader.openError() != 0) {
        student.unreadable = openFailure(reader.openError());
        kept.reset();
        return student;
    }
    // A file exactly at the limit is read. The sizes shown are rounded down: 100000000 bytes
    // appear as 95 Mo.
    if (reader.size() > largestFile) {
        student.unreadable = "le fichier fait " + std::to_string(reader.size() / bytesPerMegabyte)
                             + " Mo, au-delà des " + std::to_string(largestFile / bytesPerMegabyte) + " Mo lus";
        kept.reset();
        return student;
    }
    // Both size and time must match. Even then the summary is made anew below, as it also depends
    // on the day and the assignment.
    const bool unchanged = kept && kept->size == reader.size() && kept->modified == reader.modified();
    if (!unchanged) {
        // A file cut short or rewritten at the place where reading stopped starts again from an
        // empty tally; going on would mix old counts with new ones.
        if (!kept || !onlyGrew(reader, *kept))
            kept.emplace();
        if (kept->error.empty())
            readOn(reader, *kept);
        kept->size = reader.size();
        kept->modified = reader.modified();
    }
    student.unreadable = unreadableReason(*kept);
    student.skipped = skippedNote(*kept);
    student.summary = summarise(*kept, today, assignment);
    return student;
}

std::filesystem::path classCacheFolder(const std::filesystem::path& cacheRoot, const std::filesystem::path& classFolder)
{
    // The path is normalised first, so that "/srv/./classe" and "/srv/classe" share one cache.
    std::uint64_t hash = fnvOffset;
    for (const char c : classFolder.lexically_normal().string()) {
        // Without the cast, a byte above 127 would be sign-extended where char is signed, and
        // change the upper bits of the hash too.
        hash ^= static_cast<unsigned char>(c);
        hash *= fnvPrime;
    }
    char name[24];
    // Padded to 16 digits, which with the final null take 17 of the 24 bytes.
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
    return cacheRoot / "solvane" / "classe" / name;
}

ClassReport readClassFolder(const std::filesystem::path& folder, const CalendarDay& today,
                            const ClassReadOptions& options)
{
    ClassReport report;
    report.folder = folder;
    report.stamp = stampClassFolder(folder);
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (auto entry = std::filesystem::directory_iterator(folder, error);
         !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        const std::filesystem::path& path = entry->path();
        if (path.extension() == studentFileExtension && usableLogin(path.stem().string()))
            files.push_back(path);
    }
    // An error midway gives up the whole listing, so that part of a class is never shown as all of
    // it.
    if (error) {
        report.error = "Impossible de lire le dossier de classe " + quotedPath(folder) + " : " + frenchReason(error) + ".";
        if (error == std::errc::permission_denied)
            report.error += folderGroupAdvice(folder);
        return report;
    }
    std::sort(files.begin(), files.end());
    report.assignment = lookAtAssignments(folder).newest;
    // Points into `report`, whose assignment must stay untouched while the workers use it.
    const Assignment* assignment = report.assignment ? &*report.assignment : nullptr;

    std::optional<std::filesystem::path> cache;
    if (options.cacheFolder) {
        cache = classCacheFolder(*options.cacheFolder, folder);
        if (makePrivateFolder(*cache))
            cache.reset(); // read whole, as without a cache
    }
    // Sized before the threads start: each worker writes only the slots of the index it drew, so
    // the vectors need no lock and must not grow meanwhile.
    std::vector<ClassStudent> read(files.size());
    std::vector<std::optional<StudentTally>> tallies(files.size());
    std::atomic<std::size_t> next = 0;
    const auto work = [&] {
        // The atomic increment hands each index to one worker; a thread that meets small files
        // simply draws more of them.
        for (std::size_t index = next++; index < files.size(); index = next++) {
            const std::filesystem::path kept = cache ? *cache / (files[index].stem().string() + ".etat")
                                                     : std::filesystem::path();
            std::optional<StudentTally>& tally = tallies[index];
            if (cache)
                tally = readKept(kept);
            // Compared with the text after reading, so that a cache is written only when its tally
            // changed.
            const std::string before = tally ? tally->toText() : std::string();
            read[index] = readClassStudentFile(files[index], today, tally, options.largestFile, assignment);
            if (cache && tally && tally->toText() != before)
                keep(kept, *tally);
        }
    };
    // Never more threads than files: 30 files on 8 processors take 8 threads, and 3 files take 3.
    // The outer max covers an empty folder and an unknown processor count, both 0.
    const unsigned threads =
        std::max(1U, std::min<unsigned>(options.threads != 0 ? options.threads : std::thread::hardware_concurrency(),
                                        static_cast<unsigned>(files.size())));
    std::vector<std::jthread> workers;
    // Starts at 1 because the calling thread does a share of the work itself.
    for (unsigned index = 1; index < threads; ++index)
        workers.emplace_back(work);
    work();
    workers.clear(); // joined before the rows are handed over
    std::vector<std::optional<StudentTally>> studentTallies;
    for (std::size_t index = 0; index < read.size(); ++index) {
        if (read[index].strayReason.empty()) {
            report.students.push_back(std::move(read[index]));
            // Pushed together with its student, since strays shift the positions and
            // gatherByStudent pairs the two vectors by index.
            studentTallies.push_back(std::move(tallies[index]));
        } else {
            report.strayFiles.push_back({read[index].file, read[index].owner, read[index].strayReason});
        }
    }
    gatherByStudent(report.students, studentTallies, today, assignment);
    return report;
}

} // namespace solvane
