# Assembles a Game Boy program with sdasgb and links it with sdldgb into a 32 KB image
# whose header (logo, title, checksums) makebin fills in.
# zub_gb_program(<name> <output> <source> [COLOR] [SGB]): COLOR marks a colour-only game,
# SGB a game using the Super Game Boy functions.
function(zub_gb_program name output source)
  cmake_parse_arguments(ARG "COLOR;SGB" "" "" ${ARGN})
  get_filename_component(base ${source} NAME_WE)
  set(rel ${CMAKE_CURRENT_BINARY_DIR}/${base}.rel)
  set(ihx ${CMAKE_CURRENT_BINARY_DIR}/${base}.ihx)
  string(TOUPPER ${base} title)
  string(SUBSTRING ${title} 0 11 title)
  set(header_flags -Z -yn ${title})
  if(ARG_COLOR)
    list(APPEND header_flags -yC)
  endif()
  if(ARG_SGB)
    list(APPEND header_flags -ys)
  endif()
  add_custom_command(OUTPUT ${output}
    COMMAND ${GB_AS} -I${CMAKE_CURRENT_SOURCE_DIR} -o ${rel} ${CMAKE_CURRENT_SOURCE_DIR}/${source}
    COMMAND ${GB_LD} -i ${ihx} ${rel}
    COMMAND ${GB_MAKEBIN} ${header_flags} ${ihx} ${output}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${source} ${CMAKE_CURRENT_SOURCE_DIR}/gb_common.inc
    COMMENT "Assembling ${source}")
  add_custom_target(${name} DEPENDS ${output})
endfunction()
