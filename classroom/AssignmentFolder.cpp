// SPDX-License-Identifier: GPL-3.0-or-later
#include "classroom/AssignmentFolder.h"

#include "history/FrenchReasons.h"
#include "platform/Processes.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#if !defined(_WIN32)
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace solvane {

namespace {

// Keeps the class's assignments as one text file each and decides which of them count. Looks and
// commands both begin with openAssignmentFolder, which checks the folder and hands over its
// descriptor; files are then listed, read and written through that descriptor, so the work stays
// in the folder that was checked even if its path is replaced meanwhile. trustedAssignments reads
// and sorts by id, its last element being the newest, and changes go through writeWhole.
// AssignmentWatch remembers between looks what it has logged. On Windows a look finds nothing and
// the commands return a failure.
constexpr std::string_view filePrefix = "devoir-";
constexpr std::string_view fileSuffix = ".txt";

} // namespace

std::filesystem::path assignmentFileName(std::string_view id)
{
    return std::string(filePrefix) + std::string(id) + std::string(fileSuffix);
}

#if defined(_WIN32)

// The class folder rests on POSIX accounts and modes: no assignments on Windows.
AssignmentLook lookAtAssignments(const std::filesystem::path&)
{
    return {};
}

AssignmentFailure giveAssignment(const std::filesystem::path&, const Assignment&)
{
    return "les devoirs ne sont pas pris en charge sous Windows";
}

AssignmentFailure endAssignment(const std::filesystem::path&, const std::string&)
{
    return "les devoirs ne sont pas pris en charge sous Windows";
}

#else

namespace {

// An assignment is a few lines; anything longer is not one.
constexpr std::size_t largestAssignmentFile = 64 * 1024;

std::string systemReason(int error)
{
    return frenchReason(std::error_code(error, std::generic_category()));
}

// Whether a name is an assignment's file name.
bool isAssignmentFileName(std::string_view name)
{
    // The strict '>' asks for at least one character of id: "devoir-.txt" is exactly 7 + 4 = 11
    // characters and is refused. The temporary files of writeWhole begin with a dot, so they never
    // match.
    return name.size() > filePrefix.size() + fileSuffix.size() && name.starts_with(filePrefix)
        && name.ends_with(fileSuffix);
}

// A descriptor closed when it goes.
class Descriptor {
public:
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    ~Descriptor()
    {
        if (descriptor_ >= 0)
            ::close(descriptor_); // read-only or already synced: nothing to learn from close
    }
    // release() leaves -1 in the source, whose destructor then closes nothing; each descriptor has
    // one owner.
    Descriptor(Descriptor&& other) noexcept : descriptor_(other.release()) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    // std::optional needs this for its own move assignment, which giveAssignment uses when it
    // opens the folder a second time.
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        if (this != &other) {
            if (descriptor_ >= 0)
                ::close(descriptor_); // read-only: nothing to learn from close
            descriptor_ = other.release();
        }
        return *this;
    }
    [[nodiscard]] int get() const { return descriptor_; }
    [[nodiscard]] bool valid() const { return descriptor_ >= 0; }
    [[nodiscard]] int release() { return std::exchange(descriptor_, -1); }

private:
    int descriptor_;
};

// Falls back to the account's number when no entry is found or the lookup fails, so that the
// message can still say who the owner is.
std::string accountName(uid_t account)
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(account, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        return found->pw_name;
    return "l'utilisateur n° " + std::to_string(account);
}

// Whether an account belongs to a group, as its main group or as a member.
bool accountInGroup(uid_t account, gid_t group)
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // A failed lookup, or an entry too large for the buffer, counts as not being a member: in
    // doubt the owner is refused.
    if (::getpwuid_r(account, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return false;
    // The group's member list usually leaves out accounts that have it as their main group, so
    // this needs a test of its own.
    if (found->pw_gid == group)
        return true;
    const std::string login = found->pw_name;
    std::vector<char> groupBuffer(65536);
    struct group groupEntry {};
    struct group* groupFound = nullptr;
    if (::getgrgid_r(group, &groupEntry, groupBuffer.data(), groupBuffer.size(), &groupFound) != 0
        || groupFound == nullptr)
        return false;
    for (char** member = groupFound->gr_mem; member != nullptr && *member != nullptr; ++member)
        if (login == *member)
            return true;
    return false;
}

// Why a thing of the class folder is not the teachers', or nothing when it is.
std::optional<std::string> distrust(const struct stat& facts, gid_t teachers, bool folder)
{
    // Seen only when the facts come from lstat, or from fstatat told not to follow links. Facts
    // taken from an open descriptor are those of the opened thing itself, never of a link.
    if (S_ISLNK(facts.st_mode))
        return "lien symbolique";
    if (folder ? !S_ISDIR(facts.st_mode) : !S_ISREG(facts.st_mode))
        return folder ? "pas un dossier" : "pas un fichier ordinaire";
    // Root is accepted without a group lookup, whatever the members of the class folder's group.
    if (facts.st_uid != 0 && !accountInGroup(facts.st_uid, teachers))
        return "appartient à " + accountName(facts.st_uid) + ", qui n'est pas du groupe du dossier de classe";
    if ((facts.st_mode & S_IWOTH) != 0)
        return "modifiable par tous";
    return std::nullopt;
}

// The outcome of opening the folder. openAssignmentFolder sets exactly one of descriptor, problem,
// distrusted and missing, so callers have to rule out the other three before using the descriptor.
struct OpenedFolder {
    std::optional<Descriptor> descriptor;
    gid_t teachers = 0;
    std::string problem;     // cannot be looked at
    std::string distrusted;  // looked at, and not the teachers'
    bool missing = false;
};

OpenedFolder openAssignmentFolder(const std::filesystem::path& classFolder)
{
    OpenedFolder opened;
    struct stat classFacts {};
    if (::stat(classFolder.c_str(), &classFacts) != 0) {
        opened.problem = "dossier de classe " + classFolder.string() + " : " + systemReason(errno);
        return opened;
    }
    // The group of the class folder itself defines who the teachers are; the folder inside is then
    // judged against it.
    opened.teachers = classFacts.st_gid;
    const std::filesystem::path folder = classFolder / assignmentFolderName;
    Descriptor descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!descriptor.valid()) {
        // Kept aside because the lstat below may overwrite errno, and the first error is the one
        // to report.
        const int error = errno;
        if (error == ENOENT) {
            opened.missing = true;
            return opened;
        }
        struct stat facts {};
        // O_NOFOLLOW and O_DIRECTORY make the open fail on a link or a plain file with a bare
        // system error. Looking at the name again gives the clearer reason, and reports it as
        // distrusted rather than as a folder that could not be looked at.
        if (::lstat(folder.c_str(), &facts) == 0) {
            if (const auto reason = distrust(facts, opened.teachers, true)) {
                opened.distrusted = folder.string() + " : " + *reason;
                return opened;
            }
        }
        opened.problem = folder.string() + " : " + systemReason(error);
        return opened;
    }
    struct stat facts {};
    // The facts are taken from the descriptor, not from the path, so what is judged is the very
    // folder that will be used.
    if (::fstat(descriptor.get(), &facts) != 0) {
        opened.problem = folder.string() + " : " + systemReason(errno);
        return opened;
    }
    if (const auto reason = distrust(facts, opened.teachers, true)) {
        opened.distrusted = folder.string() + " : " + *reason;
        return opened;
    }
    // Ownership passes to the result; the local object then holds -1 and closes nothing on return.
    opened.descriptor.emplace(descriptor.release());
    return opened;
}

// The names in a folder, from its descriptor (left open).
std::vector<std::string> namesIn(int folder)
{
    std::vector<std::string> names;
    // closedir also closes the descriptor given to fdopendir, so the listing works on a copy and
    // the caller's stays open. The two share one read position, hence the rewind before reading.
    const int copy = ::dup(folder);
    if (copy < 0)
        return names;
    DIR* listing = ::fdopendir(copy);
    if (listing == nullptr) {
        ::close(copy);
        return names;
    }
    ::rewinddir(listing);
    // "." and ".." are in the list too, in no particular order; trustedAssignments filters the
    // names and sorts what it reads.
    while (const dirent* entry = ::readdir(listing))
        names.emplace_back(entry->d_name);
    ::closedir(listing);
    return names;
}

// Holds either an assignment or, in ignored, the file's name and the reason it does not count.
struct FileReading {
    std::optional<Assignment> assignment;
    std::string ignored;
};

FileReading readAssignmentFile(int folder, const std::string& name, gid_t teachers)
{
    // O_NONBLOCK keeps the open from waiting for a writer if the name is a named pipe; distrust
    // then refuses it as not a regular file. O_NOCTTY keeps a terminal from becoming the program's
    // own.
    Descriptor file(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!file.valid()) {
        const int error = errno;
        struct stat facts {};
        if (::fstatat(folder, name.c_str(), &facts, AT_SYMLINK_NOFOLLOW) == 0)
            if (const auto reason = distrust(facts, teachers, false))
                return {std::nullopt, name + " : " + *reason};
        return {std::nullopt, name + " : " + systemReason(error)};
    }
    struct stat facts {};
    if (::fstat(file.get(), &facts) != 0)
        return {std::nullopt, name + " : " + systemReason(errno)};
    if (const auto reason = distrust(facts, teachers, false))
        return {std::nullopt, name + " : " + *reason};
    // One byte more than allowed: a file of 65536 bytes fits, while filling all 65537 shows that
    // it is too long, without trusting the size in the facts.
    std::string text(largestAssignmentFile + 1, '\0');
    std::size_t filled = 0;
    while (filled < text.size()) {
        const ssize_t got = ::read(file.get(), text.data() + filled, text.size() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return {std::nullopt, name + " : " + systemReason(errno)};
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    if (filled > largestAssignmentFile)
        return {std::nullopt, name + " : trop long pour un devoir"};
    text.resize(filled);
    AssignmentReading reading = readAssignment(text);
    if (!reading.assignment)
        return {std::nullopt, name + " : " + reading.problem};
    // Changes are written to the name made from the id. A copy under another name would otherwise
    // count as a second assignment, and ending it would write over a different file.
    if (assignmentFileName(reading.assignment->id) != name)
        return {std::nullopt, name + " : son identifiant n'est pas celui de son nom"};
    return {std::move(reading.assignment), {}};
}

// Writes a file of the assignments' folder whole in one step: a new file
// beside it, on the disk, then renamed over it.
AssignmentFailure writeWhole(int folder, const std::string& name, const std::string& text)
{
    // The process number keeps two programs writing the same assignment off each other's temporary
    // file. O_EXCL makes the open fail if the name is already there, instead of writing into that
    // file.
    const std::string temporary = "." + name + "." + std::to_string(currentProcessId());
    Descriptor file(::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!file.valid())
        return name + " : " + systemReason(errno);
    const auto failed = [&](int error) {
        // Should the removal fail, what is left is a hidden file that no
        // program reads; the failure that matters is the one returned.
        ::unlinkat(folder, temporary.c_str(), 0);
        return name + " : " + systemReason(error);
    };
    // The mask may have taken bits away; the students must read it.
    if (::fchmod(file.get(), 0644) != 0)
        return failed(errno);
    std::size_t written = 0;
    // write may take only part: of 250 bytes it may accept 100, and the next turn goes on from
    // byte 100. An interrupted call is simply repeated.
    while (written < text.size()) {
        const ssize_t wrote = ::write(file.get(), text.data() + written, text.size() - written);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0)
            return failed(errno);
        written += static_cast<std::size_t>(wrote);
    }
    // The contents must reach the disk before the rename; otherwise a power cut could leave the
    // final name on an empty or partial file.
    if (::fsync(file.get()) != 0)
        return failed(errno);
    if (::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0)
        return failed(errno);
    // Makes the rename itself last through a power cut. The temporary name is gone by now, so a
    // failure is returned without removing anything, and the new file stays in place.
    if (::fsync(folder) != 0)
        return name + " : " + systemReason(errno);
    return {};
}

// The assignments of the folder that can be trusted, by id.
std::vector<Assignment> trustedAssignments(int folder, gid_t teachers, std::vector<std::string>* ignored)
{
    // The teacher's commands pass null for ignored, which drops the reasons; only a look collects
    // them.
    std::vector<Assignment> found;
    for (const std::string& name : namesIn(folder)) {
        if (!isAssignmentFileName(name))
            continue;
        FileReading reading = readAssignmentFile(folder, name, teachers);
        if (reading.assignment)
            found.push_back(std::move(*reading.assignment));
        else if (ignored != nullptr)
            ignored->push_back(std::move(reading.ignored));
    }
    // Byte order is time order for ids made from a date and time: "20261217-143000" comes before
    // "20261218-080000". An id written by hand that begins with a letter sorts after all of these
    // and would be the newest.
    std::sort(found.begin(), found.end(), [](const Assignment& a, const Assignment& b) { return a.id < b.id; });
    return found;
}

} // namespace

AssignmentLook lookAtAssignments(const std::filesystem::path& classFolder)
{
    AssignmentLook look;
    OpenedFolder folder = openAssignmentFolder(classFolder);
    if (!folder.distrusted.empty())
        look.ignored.push_back(folder.distrusted);
    look.problem = folder.problem;
    // A distrusted folder counts as an answer: the class folder was reached, and nothing in it
    // counts. A missing or unreadable one does not, so a follower keeps what it had.
    look.answered = folder.descriptor.has_value() || !folder.distrusted.empty();
    if (!folder.descriptor)
        return look;
    std::vector<Assignment> found = trustedAssignments(folder.descriptor->get(), folder.teachers, &look.ignored);
    // The newest is handed over even when it has ended or is past due; an older one never takes
    // its place.
    if (!found.empty())
        look.newest = std::move(found.back());
    return look;
}

// The assignment must hold values that readAssignment accepts, as nothing checks them here and a
// file it refuses would be ignored by later looks.
AssignmentFailure giveAssignment(const std::filesystem::path& classFolder, const Assignment& assignment)
{
    OpenedFolder folder = openAssignmentFolder(classFolder);
    if (folder.missing) {
        const std::filesystem::path path = classFolder / assignmentFolderName;
        // The leading 2 is the set-group-ID bit: files made in the folder take its group.
        if (::mkdir(path.c_str(), 02775) != 0 && errno != EEXIST)
            return path.string() + " : " + systemReason(errno);
        // The mask may have taken the group's or the set-group-ID bit.
        if (::chmod(path.c_str(), 02775) != 0)
            return path.string() + " : " + systemReason(errno);
        // The folder just made goes through the same checks as one that was already there.
        folder = openAssignmentFolder(classFolder);
    }
    if (!folder.distrusted.empty())
        return folder.distrusted + " ; seul root peut l'enlever";
    if (!folder.problem.empty())
        return folder.problem;
    const int descriptor = folder.descriptor->get();
    struct stat existing {};
    const std::string name = assignmentFileName(assignment.id).string();
    if (::fstatat(descriptor, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0)
        return name + " existe déjà";
    // The new file is written before the earlier ones are ended. If the program stops between the
    // two, looks already return the new one, since they take the highest id.
    if (AssignmentFailure failure = writeWhole(descriptor, name, assignmentText(assignment)); !failure.empty())
        return failure;
    // One assignment runs at a time: the one before ends when this one is given.
    for (Assignment earlier : trustedAssignments(descriptor, folder.teachers, nullptr)) {
        // The list was read after the write, so the new assignment is in it and must be passed
        // over. Those already ended keep their day.
        if (earlier.id == assignment.id || !earlier.endedDay.empty())
            continue;
        earlier.endedDay = assignment.givenDay;
        if (AssignmentFailure failure =
                writeWhole(descriptor, assignmentFileName(earlier.id).string(), assignmentText(earlier));
            !failure.empty())
            return failure;
    }
    return {};
}

// The day goes into the file unchecked and must be a real "AAAA-MM-JJ" day, or readAssignment will
// refuse the file afterwards.
AssignmentFailure endAssignment(const std::filesystem::path& classFolder, const std::string& day)
{
    OpenedFolder folder = openAssignmentFolder(classFolder);
    if (folder.missing)
        return "aucun devoir n'a été donné dans ce dossier de classe";
    if (!folder.distrusted.empty())
        return folder.distrusted;
    if (!folder.problem.empty())
        return folder.problem;
    std::vector<Assignment> found = trustedAssignments(folder.descriptor->get(), folder.teachers, nullptr);
    // Only the newest is considered, and only its ended day: one that is past due but not ended
    // can still be ended.
    if (found.empty() || !found.back().endedDay.empty())
        return "aucun devoir en cours";
    Assignment current = std::move(found.back());
    current.endedDay = day;
    return writeWhole(folder.descriptor->get(), assignmentFileName(current.id).string(), assignmentText(current));
}

#endif

AssignmentWatch::AssignmentWatch(std::filesystem::path classFolder, Log log)
    : classFolder_(std::move(classFolder))
    , log_(std::move(log))
{
}

AssignmentLook AssignmentWatch::look()
{
    AssignmentLook look = lookAtAssignments(classFolder_);
    std::set<std::string> now;
    for (std::string& ignored : look.ignored)
        now.insert("devoir ignoré : " + ignored);
    if (!look.problem.empty())
        now.insert("devoirs illisibles : " + look.problem);
    for (const std::string& line : now)
        if (!said_.contains(line))
            log_(line);
    // Replaced, not added to: a complaint that goes away and later comes back is logged again.
    said_ = std::move(now);
    return look;
}

} // namespace solvane
