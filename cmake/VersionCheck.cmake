# Checks a program's --version against its manual page.
#
#   cmake -D PROGRAM=name -D EXE=path -D VERSION=x.y.z -P VersionCheck.cmake
#
# --version prints "NAME VERSION" and a line end on standard output,
# nothing on standard error, and exits with status 0; --help names it.

cmake_minimum_required(VERSION 3.25)

set(CHECK_NAME "version_option_${PROGRAM}")
include("${CMAKE_CURRENT_LIST_DIR}/CheckFailures.cmake")

execute_process(COMMAND "${EXE}" --version
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  fail("--version ended with status ${status}, not 0")
endif()
if(NOT out STREQUAL "${PROGRAM} ${VERSION}\n")
  fail("--version printed \"${out}\", not \"${PROGRAM} ${VERSION}\" and a line end")
endif()
if(NOT err STREQUAL "")
  fail("--version wrote to standard error: ${err}")
endif()

execute_process(COMMAND "${EXE}" --help OUTPUT_VARIABLE out RESULT_VARIABLE status)
string(FIND "${out}" "--version" at)
if(NOT status EQUAL 0 OR at EQUAL -1)
  fail("--help (status ${status}) does not name --version")
endif()

finish_checks()
