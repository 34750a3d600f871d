# Checks that two generators write the same document, byte for byte.
#
#   cmake -D STACKS=n -D SLICES=n -D PREFIX=name -D GEN=path
#         [-D EMULATOR=program,argument,...] (REFERENCE=path | EXPECTED=file)
#         -D WORK_DIR=folder -P SameDocumentCheck.cmake
#
# GEN runs under EMULATOR where one is given (a cross build's); its document
# must equal the one REFERENCE writes for the same arguments, or the file
# EXPECTED. Both must exit with status 0. The documents are removed when they
# agree and kept in WORK_DIR when they do not.

cmake_minimum_required(VERSION 3.25)

set(CHECK_NAME "document ${STACKS} x ${SLICES} \"${PREFIX}\"")
include("${CMAKE_CURRENT_LIST_DIR}/CheckFailures.cmake")

string(REPLACE "," ";" emulator "${EMULATOR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(base "${WORK_DIR}/document")

# write_document(FILE PROGRAM...): the program's document for the arguments.
function(write_document file)
  execute_process(COMMAND ${ARGN} ${STACKS} ${SLICES} ${PREFIX}
                  OUTPUT_FILE "${file}" ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT err STREQUAL "")
    fail("${ARGN} exited with ${status}: ${err}")
  endif()
endfunction()

write_document("${base}.scene" ${emulator} "${GEN}")
if(EXPECTED)
  set(expected "${EXPECTED}")
elseif(EXISTS "${REFERENCE}")
  set(expected "${base}.reference.scene")
  write_document("${expected}" "${REFERENCE}")
else()
  fail("the reference generator ${REFERENCE} is not there: build it first")
  finish_checks()
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${base}.scene" "${expected}" RESULT_VARIABLE differ)
if(differ)
  file(SIZE "${base}.scene" size)
  file(SIZE "${expected}" expected_size)
  fail("${base}.scene (${size} bytes) differs from ${expected} (${expected_size} bytes)")
else()
  file(REMOVE "${base}.scene" "${base}.reference.scene")
endif()
finish_checks()
