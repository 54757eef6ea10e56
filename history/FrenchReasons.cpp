// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/FrenchReasons.h"

#include <sqlite3.h>

namespace solvane {

// Words system errors, SQLite result codes and file paths for French messages. The two reason
// functions return bare phrases without a final full stop, which the caller fits into its own
// sentence.
std::string frenchReason(const std::error_code& error)
{
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted)
        return "permission refusée";
    if (error == std::errc::no_such_file_or_directory)
        return "fichier ou dossier introuvable";
    if (error == std::errc::not_a_directory)
        return "un fichier occupe la place d'un dossier";
    if (error == std::errc::is_a_directory)
        return "c'est un dossier";
    if (error == std::errc::no_space_on_device)
        return "le disque est plein";
    if (error == std::errc::read_only_file_system)
        return "le disque est en lecture seule";
    // The system's own text goes in brackets, as its language may not be French.
    return "erreur du système (" + error.message() + ")";
}

std::string frenchSqliteReason(int code)
{
    // SQLite's extended codes keep the primary code in their low byte: SQLITE_IOERR_READ is 266,
    // and 266 & 0xFF is 10, SQLITE_IOERR.
    switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return "la base est verrouillée par un autre programme";
    case SQLITE_READONLY: return "la base est en lecture seule";
    case SQLITE_CANTOPEN: return "impossible d'ouvrir le fichier";
    case SQLITE_PERM:
    case SQLITE_AUTH: return "permission refusée";
    case SQLITE_FULL: return "le disque est plein";
    case SQLITE_IOERR: return "erreur de lecture ou d'écriture sur le disque";
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return "le fichier est endommagé ou n'est pas une base de données";
    case SQLITE_NOMEM: return "mémoire insuffisante";
    case SQLITE_TOOBIG: return "donnée trop longue pour la base";
    default: return "erreur de la base de données";
    }
}

std::string quotedPath(const std::filesystem::path& file)
{
    // u8string gives UTF-8 whatever the platform's own path encoding, but in char8_t units, which
    // are copied one by one into a plain string.
    const std::u8string name = file.u8string();
    return "« " + std::string(name.begin(), name.end()) + " »";
}

} // namespace solvane
