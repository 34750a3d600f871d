# Installs the build into a staging folder and checks what arrives there.
#
#   cmake -D BUILD_DIR=... -D WORK_DIR=... -D CONFIG=... -D BINDIR=bin
#         -D MANDIR=share/man -D PROGRAMS=a,b -D GEN=path/to/ellipsoid-gen
#         -D MAN_SUFFIX=.1.gz -D MAN_BUILD_DIR=... -D GZIP=path
#         -P InstallCheck.cmake
#
# Two installs are made: one with DESTDIR and an absolute prefix, one with
# a prefix alone. Each must hold exactly the programs and their manual
# pages, every file inside the staging folder, and the installed generator
# must write what the built one writes.

cmake_minimum_required(VERSION 3.25)

set(CHECK_NAME "install_tree")
include("${CMAKE_CURRENT_LIST_DIR}/CheckFailures.cmake")

string(REPLACE "," ";" programs "${PROGRAMS}")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

# What the build-tree generator writes for a small body: the installed one
# must write the same bytes.
execute_process(COMMAND "${GEN}" 2 3 p
                OUTPUT_VARIABLE built_output RESULT_VARIABLE built_status)
if(NOT built_status EQUAL 0 OR built_output STREQUAL "")
  fail("the built generator did not run (status ${built_status})")
endif()

function(check_tree label root destdir prefix)
  set(base "${root}${prefix}")
  set(expected)
  foreach(program IN LISTS programs)
    list(APPEND expected "${base}/${BINDIR}/${program}"
                         "${base}/${MANDIR}/man1/${program}${MAN_SUFFIX}")
  endforeach()
  list(SORT expected)

  file(GLOB_RECURSE found LIST_DIRECTORIES false "${root}/*")
  list(SORT found)
  if(NOT found STREQUAL expected)
    fail("${label}: installed files\n  ${found}\nexpected\n  ${expected}")
  endif()

  # The install step recorded exactly these files; under DESTDIR it records
  # them without the DESTDIR part.
  file(STRINGS "${BUILD_DIR}/install_manifest.txt" manifest)
  set(recorded)
  foreach(entry IN LISTS manifest)
    list(APPEND recorded "${destdir}${entry}")
  endforeach()
  list(SORT recorded)
  if(NOT recorded STREQUAL expected)
    fail("${label}: the install manifest lists\n  ${recorded}\nexpected\n  ${expected}")
  endif()

  set(installed_gen "${base}/${BINDIR}/ellipsoid-gen")
  execute_process(COMMAND "${installed_gen}" 2 3 p
                  OUTPUT_VARIABLE installed_output
                  RESULT_VARIABLE installed_status)
  if(NOT installed_status EQUAL built_status)
    fail("${label}: installed ellipsoid-gen ended with '${installed_status}'")
  elseif(NOT installed_output STREQUAL built_output)
    fail("${label}: installed ellipsoid-gen writes another document")
  endif()

  foreach(program IN LISTS programs)
    set(page "${base}/${MANDIR}/man1/${program}${MAN_SUFFIX}")
    if(NOT EXISTS "${page}")
      continue()
    endif()
    if(MAN_SUFFIX STREQUAL ".1.gz")
      # gzip -n: no file name and no time stamp in the header (flag byte
      # without FNAME, modification time zero), so the package is the
      # same on every build.
      file(READ "${page}" header HEX LIMIT 8)
      string(SUBSTRING "${header}" 0 4 magic)
      string(SUBSTRING "${header}" 6 2 flags)
      string(SUBSTRING "${header}" 8 8 mtime)
      math(EXPR has_name "0x${flags} & 8")
      if(NOT magic STREQUAL "1f8b")
        fail("${label}: ${page} is not gzip data")
      endif()
      if(NOT has_name EQUAL 0 OR NOT mtime STREQUAL "00000000")
        fail("${label}: ${page} carries a file name or time stamp")
      endif()
      execute_process(COMMAND "${GZIP}" -dc "${page}"
                      OUTPUT_VARIABLE text RESULT_VARIABLE status)
    else()
      file(READ "${page}" text)
      set(status 0)
    endif()
    file(READ "${MAN_BUILD_DIR}/${program}.1" source_text)
    if(NOT status EQUAL 0 OR NOT text STREQUAL source_text)
      fail("${label}: ${page} is not the manual page of ${program}")
    endif()
  endforeach()
endfunction()

# 1. DESTDIR staging with an absolute prefix, as packagers install.
set(root "${WORK_DIR}/destdir")
set(outside /opt/ellipsoid-gen/bin/ellipsoid-gen)
if(EXISTS "${outside}")
  set(outside "")  # installed there already: cannot tell this run's doing
endif()
set(ENV{DESTDIR} "${root}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}"
                        --config "${CONFIG}" --prefix /opt/ellipsoid-gen
                RESULT_VARIABLE status)
unset(ENV{DESTDIR})
if(NOT status EQUAL 0)
  fail("cmake --install with DESTDIR failed (${status})")
else()
  check_tree("DESTDIR" "${root}" "${root}" "/opt/ellipsoid-gen")
  if(outside AND EXISTS "${outside}")
    fail("DESTDIR: ${outside} was installed outside the staging folder")
  endif()
endif()

# 2. A prefix alone.
set(root "${WORK_DIR}/prefix")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}"
                        --config "${CONFIG}" --prefix "${root}"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  fail("cmake --install with a prefix failed (${status})")
else()
  check_tree("prefix" "${root}" "" "")
endif()

finish_checks()
file(REMOVE_RECURSE "${WORK_DIR}")
