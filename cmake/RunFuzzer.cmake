# Fuzzes one target for SECONDS from a copy of its seed corpus (the source
# tree is never written). Any crash, leak, timeout or out-of-memory fails,
# with the input that caused it printed in hex.
#   cmake -DFUZZER=<binary> -DCORPUS=<seeds> -DWORK=<scratch> -DSECONDS=<n> -P RunFuzzer.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus ${WORK}/artifacts)
file(GLOB seeds ${CORPUS}/*)
if(seeds)
  file(COPY ${seeds} DESTINATION ${WORK}/corpus)
endif()
execute_process(
  COMMAND ${FUZZER} ${WORK}/corpus -max_total_time=${SECONDS} -rss_limit_mb=2048
          -timeout=10 -print_final_stats=1 -artifact_prefix=${WORK}/artifacts/
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(GLOB artifacts ${WORK}/artifacts/*)
  foreach(artifact IN LISTS artifacts)
    file(READ ${artifact} hex HEX)
    message("${artifact}: ${hex}")
  endforeach()
  message(FATAL_ERROR "fuzzer ${FUZZER} failed (status ${status})")
endif()
