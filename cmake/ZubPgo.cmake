# Profile-guided optimisation of the machines (-DZUB_PGO=ON): a first build of zub-headless
# with the core instrumented runs the bundled programs, and this build then compiles the
# core with the profile they wrote. The programs and their inputs are fixed and the
# machines are deterministic, so the profile, and the build, come out the same every time.
option(ZUB_PGO "Optimise the machines with a profile of the bundled programs (builds the core twice)" OFF)
# Set by the optimised build for the instrumented one: where the profile goes.
set(ZUB_PGO_GENERATE "" CACHE PATH "Internal: instrument the core and write its profile here")

# The profile names each object by its path below the build folder, so both builds agree.
set(zub_pgo_common -fprofile-prefix-path=${CMAKE_BINARY_DIR})

function(zub_pgo_core target)
  if(ZUB_PGO_GENERATE)
    target_compile_options(${target} PRIVATE -fprofile-generate=${ZUB_PGO_GENERATE}
      ${zub_pgo_common} -fprofile-update=single)
    target_link_options(${target} INTERFACE -fprofile-generate=${ZUB_PGO_GENERATE})
  elseif(ZUB_PGO)
    set(profile ${CMAKE_BINARY_DIR}/pgo-profile)
    include(ExternalProject)
    ExternalProject_Add(zub_pgo_profile
      SOURCE_DIR ${PROJECT_SOURCE_DIR}
      BINARY_DIR ${CMAKE_BINARY_DIR}/pgo-instrumented
      CMAKE_ARGS -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE} -DZUB_BUILD_TESTS=OFF
        -DZUB_PGO=OFF -DZUB_PGO_GENERATE=${profile}
      BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target zub-pgo-train
      INSTALL_COMMAND ""
      # Re-run after every change, so the profile always matches the sources it is used on.
      BUILD_ALWAYS ON
      BUILD_BYPRODUCTS ${profile}/stamp)
    add_dependencies(${target} zub_pgo_profile)
    # Code the programs never reach keeps its normal optimisation.
    target_compile_options(${target} PRIVATE -fprofile-use=${profile} ${zub_pgo_common}
      -fprofile-partial-training -Wno-missing-profile)
  endif()
endfunction()

# The training run of the instrumented build: each program for a fixed number of frames
# with fixed input.
function(zub_pgo_training)
  if(NOT ZUB_PGO_GENERATE)
    return()
  endif()
  find_program(GB_AS sdasgb REQUIRED)
  find_program(GB_LD sdldgb REQUIRED)
  find_program(GB_MAKEBIN makebin REQUIRED)
  include(${PROJECT_SOURCE_DIR}/cmake/ZubGbPrograms.cmake)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/pgo_programs)
  file(MAKE_DIRECTORY ${dir})
  zub_arm_program(zub_pgo_busy ${dir}/busy_machine.gba ../tests/gba/programs/busy_machine.s)
  zub_arm_program(zub_pgo_tiles ${dir}/bg_obj_tiles.gba ../tests/gba/programs/bg_obj_tiles.s)
  zub_arm_program(zub_pgo_arm ${dir}/arm_loop.gba bench_arm_loop.s)
  zub_arm_program(zub_pgo_thumb ${dir}/thumb_loop.gba bench_thumb_loop.s)
  set(ZUB_GB_SOURCES ${PROJECT_SOURCE_DIR}/tests/gb/programs)
  add_custom_command(OUTPUT ${dir}/busy_machine.gb
    COMMAND ${GB_AS} -I${ZUB_GB_SOURCES} -o ${dir}/gb_busy.rel ${ZUB_GB_SOURCES}/busy_machine.s
    COMMAND ${GB_LD} -i ${dir}/gb_busy.ihx ${dir}/gb_busy.rel
    COMMAND ${GB_MAKEBIN} -Z -yn BUSY ${dir}/gb_busy.ihx ${dir}/busy_machine.gb
    DEPENDS ${ZUB_GB_SOURCES}/busy_machine.s ${ZUB_GB_SOURCES}/gb_common.inc)
  set(run $<TARGET_FILE:zub-headless> --quiet --hold 60-2000:0x8 --hold 300-900:0x10)
  add_custom_target(zub-pgo-train
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${ZUB_PGO_GENERATE}
    COMMAND ${run} --frames 1200 ${dir}/busy_machine.gba
    COMMAND ${run} --frames 600 ${dir}/bg_obj_tiles.gba
    COMMAND ${run} --frames 300 ${dir}/arm_loop.gba
    COMMAND ${run} --frames 300 ${dir}/thumb_loop.gba
    COMMAND ${run} --frames 1200 ${dir}/busy_machine.gb
    COMMAND ${CMAKE_COMMAND} -E touch ${ZUB_PGO_GENERATE}/stamp
    DEPENDS zub-headless ${dir}/busy_machine.gba ${dir}/bg_obj_tiles.gba ${dir}/arm_loop.gba
      ${dir}/thumb_loop.gba ${dir}/busy_machine.gb
    COMMENT "Running the bundled programs for the profile")
endfunction()
