# How the lattice's angles get their 64-bit significand. native: long double,
# which must be x87 extended precision; portable: the integer emulation of
# it; auto: native where long double has a 64-bit significand, portable
# elsewhere. Sets ELLIPSOID_PORTABLE_ANGLES (ON or OFF).

set(ELLIPSOID_ANGLES auto CACHE STRING "Lattice angle arithmetic: auto, native (long double) or portable")
set_property(CACHE ELLIPSOID_ANGLES PROPERTY STRINGS auto native portable)

include(CheckCXXSourceCompiles)
check_cxx_source_compiles([[
#include <limits>
static_assert(std::numeric_limits<long double>::digits == 64);
int main() { return 0; }
]] ELLIPSOID_LONG_DOUBLE_IS_EXTENDED)

if(ELLIPSOID_ANGLES STREQUAL "auto")
  if(ELLIPSOID_LONG_DOUBLE_IS_EXTENDED)
    set(ELLIPSOID_PORTABLE_ANGLES OFF)
  else()
    set(ELLIPSOID_PORTABLE_ANGLES ON)
  endif()
elseif(ELLIPSOID_ANGLES STREQUAL "native")
  if(NOT ELLIPSOID_LONG_DOUBLE_IS_EXTENDED)
    message(FATAL_ERROR "ELLIPSOID_ANGLES=native needs long double with a 64-bit significand (x87 extended "
                        "precision); this compiler's differs, and so would the printed signs of zero: "
                        "choose auto or portable")
  endif()
  set(ELLIPSOID_PORTABLE_ANGLES OFF)
elseif(ELLIPSOID_ANGLES STREQUAL "portable")
  set(ELLIPSOID_PORTABLE_ANGLES ON)
else()
  message(FATAL_ERROR "ELLIPSOID_ANGLES must be auto, native or portable, not \"${ELLIPSOID_ANGLES}\"")
endif()

if(ELLIPSOID_PORTABLE_ANGLES)
  message(STATUS "Lattice angles: portable (integer emulation of a 64-bit significand)")
else()
  message(STATUS "Lattice angles: native (long double)")
endif()
