cmake_minimum_required(VERSION 3.20)
# Installs the build in BUILD_DIR into the scratch DESTDIR DEST under the
# prefix /usr and checks what a desktop and a shell find there. With
# PACKAGE, also makes the Debian package and checks its contents.
function(fail)
  message(FATAL_ERROR ${ARGN})
endfunction()

file(REMOVE_RECURSE "${DEST}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${DEST} ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix /usr
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  fail("cmake --install failed (${rc}):\n${out}\n${err}")
endif()

set(expected usr/bin/sortilo-cli usr/share/man/man1/sortilo-cli.1)
if(WITH_UI)
  list(APPEND expected usr/bin/sortilo usr/share/applications/sortilo.desktop
       usr/share/icons/hicolor/scalable/apps/sortilo.svg)
endif()
foreach(file IN LISTS expected)
  if(NOT EXISTS "${DEST}/${file}")
    fail("not installed: ${file}")
  endif()
endforeach()

# The installed runner runs.
execute_process(COMMAND "${DEST}/usr/bin/sortilo-cli" --version RESULT_VARIABLE rc OUTPUT_VARIABLE version)
if(NOT rc EQUAL 0 OR NOT version MATCHES "^sortilo-cli ")
  fail("the installed sortilo-cli --version gave ${rc}: ${version}")
endif()

# The manual page formats without a warning.
find_program(GROFF groff)
find_program(PRECONV preconv)
if(GROFF AND PRECONV)
  execute_process(COMMAND "${PRECONV}" "${DEST}/usr/share/man/man1/sortilo-cli.1"
                  COMMAND "${GROFF}" -man -Tutf8 -ww -z
                  RESULT_VARIABLE rc ERROR_VARIABLE warnings)
  if(NOT rc EQUAL 0 OR NOT warnings STREQUAL "")
    fail("the manual page does not format cleanly (${rc}):\n${warnings}")
  endif()
endif()

if(WITH_UI)
  # The entry starts the installed program and names the installed icon.
  file(STRINGS "${DEST}/usr/share/applications/sortilo.desktop" entry)
  if(NOT "Exec=sortilo" IN_LIST entry OR NOT "Icon=sortilo" IN_LIST entry)
    fail("the desktop entry does not start sortilo with its icon: ${entry}")
  endif()
  find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
  if(DESKTOP_FILE_VALIDATE)
    execute_process(COMMAND "${DESKTOP_FILE_VALIDATE}" "${DEST}/usr/share/applications/sortilo.desktop"
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
      fail("desktop-file-validate:\n${out}${err}")
    endif()
  endif()
endif()

# The Debian package holds the same files.
find_program(DPKG_DEB dpkg-deb)
if(PACKAGE AND DPKG_DEB AND EXISTS "${BUILD_DIR}/CPackConfig.cmake")
  file(REMOVE_RECURSE "${DEST}-package")
  execute_process(COMMAND ${CMAKE_COMMAND} -E make_directory "${DEST}-package")
  if(NOT CMAKE_CPACK_COMMAND)
    set(CMAKE_CPACK_COMMAND cpack)
  endif()
  # The contents are checked here, not the dependencies: the quick way.
  execute_process(COMMAND "${CMAKE_CPACK_COMMAND}" --config "${BUILD_DIR}/CPackConfig.cmake" -G DEB -B "${DEST}-package"
                          -D CPACK_DEBIAN_PACKAGE_SHLIBDEPS=OFF -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip
                  WORKING_DIRECTORY "${BUILD_DIR}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    fail("cpack failed (${rc}):\n${out}\n${err}")
  endif()
  file(GLOB packages "${DEST}-package/*.deb")
  list(LENGTH packages count)
  if(NOT count EQUAL 1)
    fail("cpack made ${count} packages: ${packages}")
  endif()
  execute_process(COMMAND "${DPKG_DEB}" --contents ${packages} RESULT_VARIABLE rc OUTPUT_VARIABLE contents)
  foreach(file IN LISTS expected)
    string(FIND "${contents}" "./${file}\n" at)
    if(at EQUAL -1)
      fail("not in the package: ${file}\n${contents}")
    endif()
  endforeach()
  file(REMOVE_RECURSE "${DEST}-package")
endif()
file(REMOVE_RECURSE "${DEST}")
