# Build conventions shared by every target of the project.

set(KESTRO_WARNINGS -Wall -Wextra)

if(KESTRO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(KESTRO_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# A library made of every .cpp in the named folders (not recursive). The
# folders are relative to the source root; headers are included by their path
# from the root ("core/resfile.h").
function(kestro_library name)
  set(sources "")
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${dir}/*.cpp")
    list(APPEND sources ${found})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${CMAKE_SOURCE_DIR}")
  endif()
  if(sources)
    target_compile_options(${name} PRIVATE ${KESTRO_WARNINGS})
  endif()
endfunction()

# One executable per .cpp file of a folder, named PREFIX + the file's stem.
function(kestro_programs dir prefix out_list)
  file(GLOB found CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${dir}/*.cpp")
  set(names "")
  foreach(src IN LISTS found)
    get_filename_component(stem "${src}" NAME_WE)
    set(target "${prefix}${stem}")
    add_executable(${target} "${src}")
    target_compile_options(${target} PRIVATE ${KESTRO_WARNINGS})
    list(APPEND names ${target})
  endforeach()
  set(${out_list} ${names} PARENT_SCOPE)
endfunction()

# target_link_libraries that works whether the library has sources yet or not.
function(kestro_link name)
  get_target_property(kind ${name} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(${name} INTERFACE ${ARGN})
  else()
    target_link_libraries(${name} PUBLIC ${ARGN})
  endif()
endfunction()
