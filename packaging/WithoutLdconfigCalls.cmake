# SPDX-License-Identifier: GPL-3.0-or-later
# Run by CPack once it has made the Debian package (CPACK_POST_BUILD_SCRIPTS):
# takes out the postinst and postrm that CPack wrote only to call ldconfig, and
# leaves any other maintainer script as it is.
find_program(DPKG_DEB_EXECUTABLE dpkg-deb REQUIRED)

# CPack's own scripts, word for word: ldconfig on configure and on remove.
set(ldconfig_only_script "^#!/bin/sh\n+set -e\n+if \\[ \"\\$1\" = \"(configure|remove)\" \\]; then\n\tldconfig\nfi\n*$")

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(tree "${package}.contents")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND "${DPKG_DEB_EXECUTABLE}" --raw-extract "${package}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
  set(removed FALSE)
  foreach(script IN ITEMS postinst postrm)
    set(path "${tree}/DEBIAN/${script}")
    if(EXISTS "${path}")
      file(READ "${path}" text)
      if(text MATCHES "${ldconfig_only_script}")
        file(REMOVE "${path}")
        set(removed TRUE)
      endif()
    endif()
  endforeach()
  if(removed)
    execute_process(COMMAND "${DPKG_DEB_EXECUTABLE}" --root-owner-group --build "${tree}" "${package}"
                    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  endif()
  file(REMOVE_RECURSE "${tree}")
endforeach()
