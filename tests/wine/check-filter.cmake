# Checks that every pattern of the Wine leg's test filter selects at least one
# test of PROGRAM (-DPROGRAM=...), the patterns given joined by ':' in
# PATTERNS. A suite or test renamed in a shared test file would otherwise
# drop out of the Wine leg, or an exclusion stop applying, without a word.
# On failure PROGRAM is removed, so that the next build checks again.
string(REPLACE ":" ";" patterns "${PATTERNS}")
set(unmatched "")
foreach(pattern IN LISTS patterns)
  execute_process(
    COMMAND "${PROGRAM}" --gtest_list_tests "--gtest_filter=${pattern}"
    OUTPUT_VARIABLE listed
    ERROR_VARIABLE errors
    RESULT_VARIABLE failed)
  if(failed)
    file(REMOVE "${PROGRAM}")
    message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${failed}):\n${errors}")
  endif()
  # The list names each suite, then each of its tests indented by two spaces.
  if(NOT listed MATCHES "(^|\n)  [^ \n]")
    list(APPEND unmatched "${pattern}")
  endif()
endforeach()
if(unmatched)
  file(REMOVE "${PROGRAM}")
  list(JOIN unmatched "\n  " names)
  message(FATAL_ERROR
    "These patterns of the Wine leg's test filter (ZOETRIX_WINE_FILTER and "
    "ZOETRIX_WINE_EXCLUDED in tests/wine/CMakeLists.txt) select no test; a suite or test "
    "was probably renamed, so rename it there too:\n  ${names}")
endif()
