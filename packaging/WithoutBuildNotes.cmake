# SPDX-License-Identifier: GPL-3.0-or-later
# Run by CPack on the package's files before it packs them
# (CPACK_PRE_BUILD_SCRIPTS): takes out of every ELF file the sections that
# only name the compilers and tools it was built with, as Debian's dh_strip
# does; CPack's own stripping leaves them.
find_program(STRIP_EXECUTABLE strip REQUIRED)

file(GLOB_RECURSE package_files LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(file IN LISTS package_files)
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  file(READ "${file}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    execute_process(COMMAND "${STRIP_EXECUTABLE}" --remove-section=.comment --remove-section=.note "${file}"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
