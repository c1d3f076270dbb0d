# Turns a text file into a C++ source that holds it as a string, so that the
# program carries the file without reading it at run time:
#   cmake -DINPUT=file -DOUTPUT=file.cpp -DHEADER=name.h -DFUNCTION=name -P embed_text.cmake
# The source defines `std::string_view fileclerk::FUNCTION()`, declared in
# HEADER. Every byte is written as a \x escape, so any text goes in as it is.
foreach(var INPUT OUTPUT HEADER FUNCTION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "embed_text.cmake: ${var} is not set")
  endif()
endforeach()

file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
# Sixteen bytes a line, each line a string literal of its own; the compiler
# joins them. An escape is always followed by a backslash or a quote, so no
# \x escape runs into the next byte.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
# (CMake's expressions have no counted repeats: the sixteen are spelled out.)
string(REPEAT "\\\\x[0-9a-f][0-9a-f]" 16 line)
string(REGEX REPLACE "(${line})" "\\1\"\n    \"" escaped "${escaped}")
get_filename_component(name "${INPUT}" NAME)
set(text "// Made from ${name} by cmake/embed_text.cmake when fileclerk is built; edit\n")
string(APPEND text "// ${name}, not this file.\n")
string(APPEND text "#include \"${HEADER}\"\n\nnamespace fileclerk {\n\n")
string(APPEND text "std::string_view ${FUNCTION}() {\n")
string(APPEND text "  static constexpr char kText[] =\n    \"${escaped}\";\n")
string(APPEND text "  return std::string_view(kText, ${size});\n}\n\n}  // namespace fileclerk\n")
# Written only when it changes, so that a rebuild recompiles nothing else.
file(WRITE "${OUTPUT}.new" "${text}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
