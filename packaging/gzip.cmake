# cmake -DIN=file -DOUT=file.gz -P gzip.cmake: compresses IN into OUT as
# Debian wants manual pages and changelogs, at the highest level and without
# the name and time stamp of the file, so that two builds give the same bytes.
execute_process(COMMAND gzip -9 -n -c "${IN}" OUTPUT_FILE "${OUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${OUT}")
  message(FATAL_ERROR "gzip of ${IN} failed: ${status}")
endif()
