// SPDX-License-Identifier: GPL-3.0-or-later
// Settings of the sanitizers for every test binary, compiled in so that a test
// runs the same from CTest, by hand or under a debugger. The runtimes call
// these when they start; without sanitizers nothing calls them.

extern "C" {

const char* __asan_default_options()
{
    return "detect_leaks=1:abort_on_error=1:strict_string_checks=1";
}

const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}

}
