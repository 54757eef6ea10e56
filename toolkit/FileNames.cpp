// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/FileNames.h"

#include <QFile>

namespace solvane {

// Turns Qt file names into standard paths and back. The two functions' branches pair up, so
// changing one encoding alone would break the round trip.
std::filesystem::path pathOf(const QString& name)
{
#if defined(Q_OS_WIN)
    return std::filesystem::path(name.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(name).toStdString());
#endif
}

QString textOf(const std::filesystem::path& path)
{
#if defined(Q_OS_WIN)
    return QString::fromStdWString(path.native());
#else
    return QFile::decodeName(path.c_str());
#endif
}

} // namespace solvane
