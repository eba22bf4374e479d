# Writes a header holding the identity of a set of files: the first 16 hexadecimal digits of a
# SHA-256 over each file's own SHA-256, in the order given. The header is rewritten only when the
# identity changes, so what includes it is rebuilt only then.
#   cmake -D FILES="a|b|..." -D NAME=<constant> -D OUTPUT=<header> -P xk_file_identity.cmake
string(REPLACE "|" ";" files "${FILES}")
set(digests "")
foreach(file IN LISTS files)
  file(SHA256 "${file}" digest)
  string(APPEND digests "${digest}\n")
endforeach()
string(SHA256 identity "${digests}")
string(SUBSTRING "${identity}" 0 16 identity)
set(text "// Made by the build from the files it identifies; not edited by hand.\n#pragma once\n\nconstexpr char ${NAME}[] = \"${identity}\";\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
