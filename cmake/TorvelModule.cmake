# One static library per module. A module's headers are reachable only through a folder of
# the build tree that holds that module alone, and a library sees the folders of the modules
# it links: an include of a module it does not link (a higher one) fails to compile.
#
#   torvel_module(NAME torvel_storage FOLDER storage
#                 PUBLIC torvel_core PRIVATE nlohmann_json::nlohmann_json)
function(torvel_module)
  cmake_parse_arguments(M "" "NAME;FOLDER" "SOURCES;EXCLUDE;PUBLIC;PRIVATE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/${M_FOLDER}/*.cpp")
  foreach(pattern IN LISTS M_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  add_library(${M_NAME} STATIC ${sources} ${M_SOURCES})
  torvel_target_settings(${M_NAME})
  torvel_module_headers(${M_NAME} ${M_FOLDER})
  target_link_libraries(${M_NAME} PUBLIC ${M_PUBLIC} PRIVATE ${M_PRIVATE})
endfunction()

# Makes src/<folder> reachable as "<folder>/…" for the target and whoever links it.
function(torvel_module_headers target folder)
  set(root "${CMAKE_BINARY_DIR}/modules/${folder}")
  if(NOT EXISTS "${root}/${folder}")
    get_filename_component(parent "${root}/${folder}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    file(CREATE_LINK "${CMAKE_SOURCE_DIR}/src/${folder}" "${root}/${folder}" SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC "${root}")
endfunction()
