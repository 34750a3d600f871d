# Checks one manual page against groff, man and the program it describes.
#
#   cmake -D PROGRAM=name -D EXE=path -D PAGE=configured page
#         -D PACKAGE=ellipsoid-gen -D VERSION=x.y.z
#         -D GROFF=path [-D MAN=path]
#         -P ManPageCheck.cmake
#
# The page configured from docs/man/NAME.1.in renders without a warning,
# has no placeholder left and names the version; and what the program prints on the
# paths the page documents (its messages, its statuses, its options) is
# found in the rendered page.

cmake_minimum_required(VERSION 3.25)

set(CHECK_NAME "man_page_${PROGRAM}")
include("${CMAKE_CURRENT_LIST_DIR}/CheckFailures.cmake")

set(ENV{LC_ALL} C)
set(ENV{MANWIDTH} 80)

# 1. No warning from groff (all warnings on) or from man, and nothing that
#    the configure step should have replaced.
execute_process(COMMAND "${GROFF}" -man -ww -z "${PAGE}"
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
  fail("groff -man -ww -z ${PAGE}:\n${out}${err}")
endif()
if(MAN)
  execute_process(COMMAND "${MAN}" --warnings -l "${PAGE}"
                  OUTPUT_QUIET ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT err STREQUAL "")
    fail("man --warnings -l ${PAGE}:\n${err}")
  endif()
endif()
file(READ "${PAGE}" page_source)
if(page_source MATCHES "@[A-Za-z_]+@")
  fail("${PAGE} still holds ${CMAKE_MATCH_0}")
endif()

# 2. The rendered text, with every run of white space made one space, so
#    that tabs, filling and indentation do not matter.
execute_process(COMMAND "${GROFF}" -man -Tascii -P-cbou "${PAGE}"
                OUTPUT_VARIABLE rendered RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  fail("groff cannot render ${PAGE}")
endif()
function(flatten out text)
  string(REGEX REPLACE "[ \t\r\n]+" " " text "${text}")
  string(STRIP "${text}" text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
flatten(page_text "${rendered}")

string(FIND "${page_text}" "${PACKAGE} ${VERSION}" at)
if(at EQUAL -1)
  fail("the page does not name version ${VERSION}")
endif()

# The text of one section: from its heading to the next heading.
function(section out heading)
  string(REGEX MATCH "\n${heading}\n(([ \t][^\n]*)?\n)*" body "${rendered}")
  flatten(body "${body}")
  set(${out} "${body}" PARENT_SCOPE)
endfunction()
section(exit_section "EXIT STATUS")
if(exit_section STREQUAL "")
  fail("the page has no EXIT STATUS section")
endif()

function(expect_in_page what text)
  flatten(text "${text}")
  string(FIND "${page_text}" "${text}" at)
  if(at EQUAL -1)
    fail("${what} is not in the page: \"${text}\"")
  endif()
endfunction()

# Standard error of the last run() must match `pattern`, and the parts its
# groups capture must be in the page: a message in the page's words.
function(expect_message what pattern)
  if(NOT run_err MATCHES "${pattern}")
    fail("unexpected message for ${what}: ${run_err}")
    return()
  endif()
  foreach(group IN ITEMS 1 2 3)
    if(NOT "${CMAKE_MATCH_${group}}" STREQUAL "")
      expect_in_page("the message of ${what}" "${CMAKE_MATCH_${group}}")
    endif()
  endforeach()
endfunction()

# Each status seen must be listed in EXIT STATUS, as a word of its own.
function(expect_status what status)
  if(NOT " ${exit_section} " MATCHES " ${status} ")
    fail("${what} ended with status ${status}, which EXIT STATUS does not list")
  endif()
endfunction()

# Runs the program with the arguments after OUTPUT (a file for its standard
# output, or "-" for a variable) and sets run_status, run_out and run_err,
# with the program's path in the messages replaced by its name, as the page
# writes PROG.
function(run output)
  if(output STREQUAL "-")
    execute_process(COMMAND "${EXE}" ${ARGN}
                    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  else()
    execute_process(COMMAND "${EXE}" ${ARGN} OUTPUT_FILE "${output}"
                    ERROR_VARIABLE err RESULT_VARIABLE status)
  endif()
  string(REPLACE "${EXE}" "PROG" err "${err}")
  set(run_status "${status}" PARENT_SCOPE)
  set(run_out "${out}" PARENT_SCOPE)
  set(run_err "${err}" PARENT_SCOPE)
endfunction()

if(PROGRAM STREQUAL "ellipsoid-gen")
  # Refusals: every line of standard error is in the page, the usage text
  # as a whole is, and the status is listed.
  foreach(case IN ITEMS "" "1;3;p" "2;2;p" "2147483648;3;p" "2;3;p;extra")
    run(- ${case})
    if(NOT run_out STREQUAL "")
      fail("a refused command line (${case}) wrote to standard output")
    endif()
    string(REGEX REPLACE "\n$" "" lines "${run_err}")
    string(REPLACE "\n" ";" lines "${lines}")
    set(usage_text)
    foreach(line IN LISTS lines)
      if(line MATCHES "^PROG error: ")
        expect_in_page("the message of '${case}'" "${line}")
      else()
        string(APPEND usage_text "${line}\n")
      endif()
    endforeach()
    expect_in_page("the usage text" "${usage_text}")
    expect_status("the command line '${case}'" "${run_status}")
  endforeach()

  # Success.
  run(- 2 3 p)
  expect_status("a run that wrote its document" "${run_status}")

  # The warning of a prefix that ends quoted names, with what it holds
  # written as the page writes WHAT.
  run(- 2 3 "a\"b")
  expect_status("a run with a double quote in its prefix" "${run_status}")
  if(NOT run_err MATCHES "^PROG warning: the prefix holds a double quote(, which ends [^\n]+)\n$")
    fail("unexpected warning for a double quote in the prefix: ${run_err}")
  else()
    expect_in_page("the warning of a prefix" "PROG warning: the prefix holds WHAT${CMAKE_MATCH_1}")
  endif()

  # A failed write: the message up to the system's reason, and the status.
  if(EXISTS /dev/full)
    run(/dev/full 2 3 p)
    if(NOT run_err MATCHES "^(PROG error: cannot write output: )[^\n]+\n$")
      fail("unexpected message for a failed write: ${run_err}")
    else()
      expect_in_page("the message of a failed write" "${CMAKE_MATCH_1}REASON")
    endif()
    expect_status("a failed write" "${run_status}")
  endif()
elseif(PROGRAM STREQUAL "ellipsoid-merge")
  # Its statuses, and the message of a document that cannot be opened up
  # to the system's reason.
  run(- --help)
  expect_status("--help" "${run_status}")
  run(- --no-such-option)
  expect_status("an unknown option" "${run_status}")
  run(- - -)
  expect_status("standard input named twice" "${run_status}")
  run(- "${CMAKE_CURRENT_LIST_DIR}/no such document.scene")
  expect_status("a document that does not exist" "${run_status}")
  if(NOT run_err MATCHES "^(PROG: cannot open) ")
    fail("unexpected message for a missing document: ${run_err}")
  else()
    expect_in_page("the message of a missing document" "${CMAKE_MATCH_1}")
  endif()
  # An empty document has no body: refused, its message in DIAGNOSTICS.
  run(- /dev/null)
  expect_status("a document without a body" "${run_status}")
  if(NOT run_err MATCHES "^[^\n]*:1: error: ([^\n]+)\n$")
    fail("unexpected message for a document without a body: ${run_err}")
  else()
    expect_in_page("the message of a document without a body" "${CMAKE_MATCH_1}")
  endif()
  # The page as a document, and as the output: refused before it is read.
  run(- -o "${PAGE}" "${PAGE}")
  expect_status("an output that is a document" "${run_status}")
  if(NOT run_err MATCHES "^PROG: -o [^\n]+ is [^\n]+(, a document to merge: write the scene to another file)\n$")
    fail("unexpected message for an output that is a document: ${run_err}")
  else()
    expect_in_page("the message of an output that is a document" "${CMAKE_MATCH_1}")
  endif()
else()
  # Every option in the synopsis (but --help and --version, forms of their
  # own; VersionCheck.cmake runs --version) is in the program's own usage,
  # and the statuses of the paths the page documents are listed.
  section(synopsis "SYNOPSIS")
  string(REGEX MATCHALL "--[a-z]+" options "${synopsis}")
  list(REMOVE_DUPLICATES options)
  list(REMOVE_ITEM options --help --version)
  if(options STREQUAL "")
    fail("no option found in the synopsis")
  endif()
  run(- --help)
  expect_status("--help" "${run_status}")
  foreach(option IN LISTS options)
    string(FIND "${run_out}" "${option}" at)
    if(at EQUAL -1)
      fail("option ${option} of the synopsis is not in the output of --help")
    endif()
  endforeach()
  run(- --no-such-option)
  expect_status("an unknown option" "${run_status}")
  run(- "${CMAKE_CURRENT_LIST_DIR}/no such document.scene")
  expect_status("a document that does not exist" "${run_status}")
  if(PROGRAM STREQUAL "ellipsoid-set")
    # Its refusals and failures, in the words the page gives them.
    run(- "${CMAKE_CURRENT_LIST_DIR}/no such document.scene" width=2)
    expect_status("a document that does not exist" "${run_status}")
    expect_message("a missing document" "^(PROG: cannot open) ")
    run(- "${PAGE}" width=foo)
    expect_status("a value that does not parse" "${run_status}")
    expect_message("a value that does not parse" "^PROG: width=foo: (the value does not parse:) ")
    run(- "${PAGE}" widht=2)
    expect_status("an unknown name" "${run_status}")
    expect_message("an unknown name" "^PROG: [^\n]* (has no value named) widht; (the nearest is) ")
  endif()
endif()

finish_checks()
