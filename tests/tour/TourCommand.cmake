# Runs zentidy-tour as a reviewer would, in a folder of its own.
#   MODE=help: "--help" prints the usage, ends with 0 and writes nothing.
#   MODE=run:  a whole tour ends with 0 (no misspelled text shown), with as
#              many pictures in light as in dark.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
if(MODE STREQUAL "help")
  execute_process(COMMAND "${TOUR}" --help WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE status
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "--help ended with ${status}: ${err}")
  endif()
  if(NOT out MATCHES "usage: zentidy-tour OUTDIR")
    message(FATAL_ERROR "--help printed no usage: ${out}")
  endif()
  file(GLOB left "${WORK}/*")
  if(left)
    message(FATAL_ERROR "--help wrote ${left}")
  endif()
else()
  execute_process(COMMAND "${TOUR}" "${WORK}/out" WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE status
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the tour ended with ${status}:\n${err}")
  endif()
  file(GLOB light "${WORK}/out/light/*.png")
  file(GLOB dark "${WORK}/out/dark/*.png")
  list(LENGTH light nlight)
  list(LENGTH dark ndark)
  if(nlight EQUAL 0 OR NOT nlight EQUAL ndark)
    message(FATAL_ERROR "${nlight} light and ${ndark} dark pictures")
  endif()
endif()
file(REMOVE_RECURSE "${WORK}")
