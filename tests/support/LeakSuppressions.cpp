// SPDX-License-Identifier: GPL-3.0-or-later
// Leaks the leak checker does not report, for the test binaries and for the
// sanitized program that the tests start.

extern "C" const char* __lsan_default_suppressions()
{
    // Caches that system libraries keep for the whole process.
    // JACK's client library keeps its metadata database (Berkeley DB) open.
    return "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n"
           // Qt's D-Bus library (the accessibility bus) now and then still
           // holds allocations of its own when the program exits.
           "leak:libQt6DBus.so\n"
           "leak:libdb-5.3.so\n"
           "leak:libjack.so\n";
}
