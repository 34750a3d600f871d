# Turns a text file into a C++ source that defines it as an array of raw
# string pieces, each well below the compilers' limits on one literal.
# Run as: cmake -DINPUT=file -DOUTPUT=file.cpp -DNAMESPACE=ns -DNAME=name [-DCOMPACT=ON] -P embed_text.cmake
file(READ "${INPUT}" text)
# With -DCOMPACT=ON, what only a reader of the source needs goes: the
# indentation of each line and the lines that are a // comment alone.
if(COMPACT)
  string(REGEX REPLACE "\n[ \t]+" "\n" text "${text}")
  string(REGEX REPLACE "\n//[^\n]*" "" text "${text}")
endif()
set(delimiter "embed")
string(FIND "${text}" ")${delimiter}\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds the raw string delimiter )${delimiter}\"")
endif()
string(LENGTH "${text}" length)
set(piece 8000)
set(body "// Generated from ${INPUT} at build time; do not edit.\n#include <cstddef>\n#include <string_view>\n\n")
string(APPEND body "namespace ${NAMESPACE} {\n\nextern const std::string_view ${NAME}_pieces[];\n")
string(APPEND body "extern const std::size_t ${NAME}_piece_count;\n\nconst std::string_view ${NAME}_pieces[] = {\n")
set(count 0)
set(at 0)
while(at LESS length)
  string(SUBSTRING "${text}" ${at} ${piece} part)
  string(APPEND body "R\"${delimiter}(${part})${delimiter}\",\n")
  math(EXPR at "${at} + ${piece}")
  math(EXPR count "${count} + 1")
endwhile()
string(APPEND body "};\n\nconst std::size_t ${NAME}_piece_count = ${count};\n\n}  // namespace ${NAMESPACE}\n")
# Rewritten only when it changes, so that an unchanged page compiles nothing.
file(WRITE "${OUTPUT}.new" "${body}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
