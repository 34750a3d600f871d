# Documents of this build against those of a reference generator, built for
# another machine or with the other angle arithmetic: byte for byte, this
# build's generator run under the cross build's emulator where it has one.
# The cases are those whose printed signs of zero depend on the angles'
# 64-bit significand, the reviewed smallest document and a large lattice.

set(ELLIPSOID_REFERENCE_GENERATOR "" CACHE FILEPATH
    "An ellipsoid-gen whose documents this build's must equal (adds the reference_document tests)")

if(ELLIPSOID_REFERENCE_GENERATOR)
  enable_testing()
  # Lists go to the script with commas: a semicolon would split the argument.
  string(REPLACE ";" "," emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")
  set(document_check
      -D GEN=$<TARGET_FILE:ellipsoid-gen>
      -D EMULATOR=${emulator}
      -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/SameDocumentCheck.cmake)
  foreach(size IN ITEMS 2x3 2x42 2x60 41x3 150x200)
    string(REPLACE "x" ";" stacks_slices ${size})
    list(GET stacks_slices 0 stacks)
    list(GET stacks_slices 1 slices)
    add_test(NAME reference_document_${size}
             COMMAND ${CMAKE_COMMAND} -D STACKS=${stacks} -D SLICES=${slices} -D PREFIX=p
                     -D REFERENCE=${ELLIPSOID_REFERENCE_GENERATOR}
                     -D WORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/reference-documents/${size} ${document_check})
  endforeach()
  add_test(NAME reference_document_2x3_fixture
           COMMAND ${CMAKE_COMMAND} -D STACKS=2 -D SLICES=3 -D PREFIX=p
                   -D EXPECTED=${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/document_2x3_p.scene
                   -D WORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/reference-documents/2x3_fixture ${document_check})
endif()
