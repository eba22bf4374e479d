# Writes a header holding the identity of what makes a program's output: the first 16 hexadecimal
# digits of a SHA-256 over the SHA-256 of each file in the order given, of each of our sources with
# every header of ours it includes, found by following its quoted includes (so a header a source
# comes to include counts at once, with no list to keep), and over the compile definitions. The
# header is rewritten only when the identity changes, so what includes it is rebuilt only then.
#   cmake -D FILES="a|b|..." -D ROOT=<include root> -D SOURCES="a.cpp|..." -D DEFINITIONS="A|B=1|..."
#         -D NAME=<constant> -D OUTPUT=<header> [-D DEPFILE=<file> -D TARGET=<output>] -P xk_file_identity.cmake
# FILES are taken as they are (libraries); SOURCES and the headers found are hashed with their
# paths below ROOT, so a copy of the tree elsewhere has the same identity. An include that names
# no file below ROOT or beside its includer (a library's or the system's) is not followed: the
# libraries' own files stand for their headers. DEPFILE lists every file read, for the build to
# make the identity again when any of them changes.
cmake_policy(VERSION 3.25)
string(REPLACE "|" ";" files "${FILES}")
string(REPLACE "|" ";" pending "${SOURCES}")
set(digests "")
set(read "")
foreach(file IN LISTS files)
  file(SHA256 "${file}" digest)
  string(APPEND digests "${digest}\n")
  list(APPEND read "${file}")
endforeach()
set(seen "")
while(pending)
  list(POP_FRONT pending file)
  if(file IN_LIST seen)
    continue()
  endif()
  list(APPEND seen "${file}")
  list(APPEND read "${ROOT}/${file}")
  file(SHA256 "${ROOT}/${file}" digest)
  string(APPEND digests "${file} ${digest}\n")
  file(STRINGS "${ROOT}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  get_filename_component(folder "${file}" DIRECTORY)
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" included "${line}")
    if(EXISTS "${ROOT}/${included}" AND NOT IS_DIRECTORY "${ROOT}/${included}")
      list(APPEND pending "${included}")
    elseif(folder AND EXISTS "${ROOT}/${folder}/${included}" AND NOT IS_DIRECTORY "${ROOT}/${folder}/${included}")
      cmake_path(SET beside NORMALIZE "${folder}/${included}")
      list(APPEND pending "${beside}")
    endif()
  endforeach()
endwhile()
string(APPEND digests "definitions ${DEFINITIONS}\n")
string(SHA256 identity "${digests}")
string(SUBSTRING "${identity}" 0 16 identity)
set(text "// Made by the build from the files it identifies; not edited by hand.\n#pragma once\n\nconstexpr char ${NAME}[] = \"${identity}\";\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
if(DEPFILE)
  list(TRANSFORM read REPLACE " " "\\\\ ")
  list(JOIN read " " listed)
  file(WRITE "${DEPFILE}" "${TARGET}: ${listed}\n")
endif()
