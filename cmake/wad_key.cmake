# The key pair that signs the content archive.
#
# The private key never enters the repository: it is taken from XK_WAD_SIGNING_KEY when given
# at configure time, otherwise generated once in the build folder. Its public modulus is
# written as a source file that the engine compiles in.
#
# Sets XK_WAD_SIGNING_KEY (path of the private key) and XK_WAD_PUBLIC_KEY_SOURCE.

find_program(XK_OPENSSL openssl REQUIRED)
set(XK_WAD_SIGNING_KEY "" CACHE FILEPATH "RSA private key (PEM) that signs DATA_CORE.WAD; generated in the build folder when empty")

if(NOT XK_WAD_SIGNING_KEY)
  set(XK_WAD_SIGNING_KEY ${CMAKE_BINARY_DIR}/keys/wad_signing_key.pem)
  if(NOT EXISTS ${XK_WAD_SIGNING_KEY})
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/keys)
    execute_process(
      COMMAND ${XK_OPENSSL} genrsa -out ${XK_WAD_SIGNING_KEY} 2048
      RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "could not generate the archive signing key")
    endif()
  endif()
endif()

execute_process(
  COMMAND ${XK_OPENSSL} rsa -in ${XK_WAD_SIGNING_KEY} -noout -modulus
  OUTPUT_VARIABLE modulus_line RESULT_VARIABLE result ERROR_QUIET)
if(NOT result EQUAL 0 OR NOT modulus_line MATCHES "Modulus=([0-9A-Fa-f]+)")
  message(FATAL_ERROR "could not read the public modulus of ${XK_WAD_SIGNING_KEY}")
endif()
set(hex ${CMAKE_MATCH_1})
string(LENGTH ${hex} hex_length)
math(EXPR byte_count "${hex_length} / 2")
set(bytes "")
math(EXPR last "${hex_length} - 2")
foreach(i RANGE ${last} 0 -2)
  string(SUBSTRING ${hex} ${i} 2 byte)
  string(APPEND bytes "0x${byte},")
endforeach()

set(XK_WAD_PUBLIC_KEY_SOURCE ${CMAKE_BINARY_DIR}/generated/wad_public_key.cpp)
set(content "// Generated from the build's archive signing key; do not edit.\n#include \"engine/foundation/files/wad_public_key.h\"\n\nnamespace XK {\nconst uint8_t kWadPublicModulus[] = {${bytes}};\nconst int kWadPublicModulusBytes = ${byte_count};\n} // namespace XK\n")
file(CONFIGURE OUTPUT ${XK_WAD_PUBLIC_KEY_SOURCE} CONTENT "${content}" @ONLY)
