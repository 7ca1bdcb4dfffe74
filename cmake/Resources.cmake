# Resources compiled into a module (see platform/win32/include/win32/resource.h).
#
#   ovlov_add_resource(<target> TYPE <type> ID <id> FILE <file> [LANGUAGE <langid>])
#
# embeds the bytes of <file> into <target> as the resource of that type, id and language
# (default 0, neutral). TYPE and ID are each an integer or a name of letters, digits and '_'
# ("REGISTRY", "TYPELIB"). The resource's size is the file's size; a zero byte follows the
# data so that a text resource can be read as a C string. The file is re-embedded whenever it
# changes. Call it in the directory that defines <target>.
#
# In script mode (cmake -P) this file writes one such source; the function runs it at build
# time.

set(OVLOV_RESOURCES_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(ovlov_add_resource target)
  cmake_parse_arguments(R "" "TYPE;ID;FILE;LANGUAGE" "" ${ARGN})
  if(R_UNPARSED_ARGUMENTS OR NOT DEFINED R_TYPE OR NOT DEFINED R_ID OR NOT DEFINED R_FILE)
    message(FATAL_ERROR "ovlov_add_resource(${target} TYPE <type> ID <id> FILE <file> [LANGUAGE <id>])")
  endif()
  foreach(part TYPE ID)
    if(NOT R_${part} MATCHES "^[A-Za-z0-9_]+$")
      message(FATAL_ERROR "ovlov_add_resource: ${part} '${R_${part}}' must be an integer or a name of letters, digits and '_'")
    endif()
  endforeach()
  if(NOT DEFINED R_LANGUAGE)
    set(R_LANGUAGE 0)
  endif()
  if(NOT R_LANGUAGE MATCHES "^[0-9]+$" OR R_LANGUAGE GREATER 65535)
    message(FATAL_ERROR "ovlov_add_resource: LANGUAGE '${R_LANGUAGE}' must be a language id")
  endif()
  get_filename_component(input ${R_FILE} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources/${R_TYPE}_${R_ID}_${R_LANGUAGE}.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DOVLOV_RESOURCE_INPUT=${input} -DOVLOV_RESOURCE_OUTPUT=${output}
            -DOVLOV_RESOURCE_TYPE=${R_TYPE} -DOVLOV_RESOURCE_ID=${R_ID}
            -DOVLOV_RESOURCE_LANGUAGE=${R_LANGUAGE} -P ${OVLOV_RESOURCES_SCRIPT}
    DEPENDS ${input} ${OVLOV_RESOURCES_SCRIPT}
    COMMENT "Embedding ${R_FILE} as resource ${R_TYPE} ${R_ID} of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED OVLOV_RESOURCE_OUTPUT)
  foreach(part TYPE ID)
    if(OVLOV_RESOURCE_${part} MATCHES "^[0-9]+$")
      set(${part}_expr "${OVLOV_RESOURCE_${part}}")
    else()
      set(${part}_expr "u\"${OVLOV_RESOURCE_${part}}\"")
    endif()
  endforeach()
  file(READ ${OVLOV_RESOURCE_INPUT} hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  # 32 bytes a line.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){32})" "\\1\n    " bytes "${bytes}")
  file(WRITE ${OVLOV_RESOURCE_OUTPUT}.tmp
"// Generated from ${OVLOV_RESOURCE_INPUT}; do not edit.
#include \"win32/resource.h\"

namespace {
const unsigned char kResourceData[] = {
    ${bytes}0x00};
const ::win32::BinaryResource kResource[] = {
    {${TYPE_expr}, ${ID_expr}, ${OVLOV_RESOURCE_LANGUAGE}, kResourceData, ${size}u}};
}  // namespace

OVLOV_MODULE_RESOURCES(kResource);
")
  file(RENAME ${OVLOV_RESOURCE_OUTPUT}.tmp ${OVLOV_RESOURCE_OUTPUT})
endif()
