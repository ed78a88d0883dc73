# Assembles a GBA program from GNU assembler sources into a raw image.
# zub_arm_program(<name> <output> <sources...>): the image starts at 0x08000000
# unless the source places itself with its own .org/linker script symbol.
function(zub_arm_program name output)
  set(objects)
  foreach(src IN LISTS ARGN)
    get_filename_component(base ${src} NAME_WE)
    set(obj ${CMAKE_CURRENT_BINARY_DIR}/${name}_${base}.o)
    add_custom_command(OUTPUT ${obj}
      COMMAND ${ARM_AS} -mcpu=arm7tdmi -I ${CMAKE_CURRENT_SOURCE_DIR} -o ${obj} ${CMAKE_CURRENT_SOURCE_DIR}/${src}
      DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${src}
      COMMENT "Assembling ${src}")
    list(APPEND objects ${obj})
  endforeach()
  if(NOT ZUB_PROGRAM_BASE)
    set(ZUB_PROGRAM_BASE 0x08000000)
  endif()
  set(elf ${CMAKE_CURRENT_BINARY_DIR}/${name}.elf)
  add_custom_command(OUTPUT ${output}
    COMMAND ${ARM_LD} -Ttext=${ZUB_PROGRAM_BASE} -o ${elf} ${objects}
    COMMAND ${ARM_OBJCOPY} -O binary ${elf} ${output}
    DEPENDS ${objects}
    COMMENT "Linking ${name}")
  add_custom_target(${name} DEPENDS ${output})
endfunction()

# Turns a binary file into a C++ source defining `const unsigned char <symbol>[]`
# and `const unsigned <symbol>Size`.
function(zub_embed_binary input output symbol)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol}
            -P ${PROJECT_SOURCE_DIR}/cmake/embed.cmake
    DEPENDS ${input} ${PROJECT_SOURCE_DIR}/cmake/embed.cmake
    COMMENT "Embedding ${symbol}")
endfunction()
