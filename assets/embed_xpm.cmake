# Turns one XPM picture into a C++ source that holds its text as an array of
# strings, so the picture is compiled into the program. Run as a script:
#   cmake -DINPUT=<file.xpm> -DSYMBOL=<name> -DOUTPUT=<file.cpp> -P embed_xpm.cmake
# XPM is already C syntax; only the declaration is rewritten into a constant
# one. Runs on the build machine, so it works for cross builds too.
foreach(var INPUT SYMBOL OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "embed_xpm: ${var} is not set")
  endif()
endforeach()

file(READ "${INPUT}" text)
string(FIND "${text}" "{" open)
string(FIND "${text}" "}" close REVERSE)
if(open EQUAL -1 OR close EQUAL -1 OR close LESS open)
  message(FATAL_ERROR "embed_xpm: ${INPUT} holds no string array")
endif()
math(EXPR body_start "${open} + 1")
math(EXPR body_length "${close} - ${body_start}")
string(SUBSTRING "${text}" ${body_start} ${body_length} body)
get_filename_component(source_name "${INPUT}" NAME)

set(out "// Generated at build time from ${source_name} under assets/: edit that file, not this one.\n")
string(APPEND out "namespace pomu::assets::embedded {\n")
string(APPEND out "extern const char* const ${SYMBOL}[];\n")
string(APPEND out "extern const int ${SYMBOL}_lines;\n")
string(APPEND out "const char* const ${SYMBOL}[] = {${body}};\n")
string(APPEND out "const int ${SYMBOL}_lines = static_cast<int>(sizeof ${SYMBOL} / sizeof ${SYMBOL}[0]);\n")
string(APPEND out "}  // namespace pomu::assets::embedded\n")

# Only touch the output when it changes, so an unchanged picture does not
# cause a rebuild.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL out)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${out}")
