# Compile and link options of the small procedural programs (Setup, Uninstal): no exceptions,
# no RTTI, sized for an installer stub. No unwind tables either: they refer to every function, and
# mingw's linker then keeps every function alive, so unused code would never be collected. (Their
# code formats with wsprintfA: a C++ program's sprintf is mingw's own C99 formatter, some 30 KB.)
add_library(lean_program_options INTERFACE)
target_compile_options(lean_program_options INTERFACE
  -Os -fno-exceptions -fno-rtti -ffunction-sections -fdata-sections
  -fno-asynchronous-unwind-tables -fno-unwind-tables
  $<$<COMPILE_LANGUAGE:CXX>:-fno-threadsafe-statics>)
# Their links, stripped: apart from the compile options, as a static library passes the link
# options of what it links on to every program that links it, and the builder and the tests link
# libraries of both kinds.
add_library(lean_program_link INTERFACE)
target_link_options(lean_program_link INTERFACE -Wl,--gc-sections -s)

set(BORVANE_CHECK_PROGRAM ${CMAKE_SOURCE_DIR}/scripts/check-program.sh)

# Fails the build when a program breaks the rules for its kind (see scripts/check-program.sh).
function(borvane_check_program target kind)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND bash ${BORVANE_CHECK_PROGRAM} ${kind} $<TARGET_FILE:${target}> ${CMAKE_OBJDUMP}
    VERBATIM)
endfunction()

# borvane_folder_library(NAME [LIBS ...]): a static library of every .c/.cpp file in the calling
# folder, with that folder on its include path; while the folder has no sources, an interface
# library, so that targets can name it already.
function(borvane_folder_library name)
  cmake_parse_arguments(L "" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${L_LIBS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${L_LIBS})
  endif()
endfunction()
