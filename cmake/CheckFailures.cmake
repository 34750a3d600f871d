# Failure counting for the check scripts run with cmake -P: fail() reports a
# problem and goes on, so that one run shows them all; finish_checks() ends
# the script with a failure status if any was reported.
#
# Set CHECK_NAME before including this file; it starts every message.

set_property(GLOBAL PROPERTY check_failures 0)

function(fail)
  message(SEND_ERROR "${CHECK_NAME}: " ${ARGN})
  get_property(count GLOBAL PROPERTY check_failures)
  math(EXPR count "${count} + 1")
  set_property(GLOBAL PROPERTY check_failures ${count})
endfunction()

function(finish_checks)
  get_property(failures GLOBAL PROPERTY check_failures)
  if(failures GREATER 0)
    message(FATAL_ERROR "${CHECK_NAME}: ${failures} problem(s)")
  endif()
endfunction()
