# Writes the manual page from the program's --help and --version (cmake -P, with HELP2MAN,
# PROGRAM, INCLUDE and OUTPUT set). The program prints UTF-8 only in a UTF-8 locale. The page is
# named after the command, not after the program's Japanese name that --version leads with, so
# that whatis finds it, and left-aligned, as Japanese has no spaces to stretch.
execute_process(
  COMMAND ${HELP2MAN} --locale=C.UTF-8 --no-info --section=1 --include=${INCLUDE} ${PROGRAM}
  OUTPUT_VARIABLE page
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "help2man failed: ${failed}")
endif()
string(REGEX REPLACE "\n\\.TH [^ ]+ ([^\n]*)\n" "\n.TH KEIFUNA \\1\n.ad l\n" page "${page}")
file(WRITE ${OUTPUT} "${page}")
