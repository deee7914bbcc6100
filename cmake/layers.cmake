# Each library sees its own headers and those of the libraries it links, and
# no others: its folder is reachable only through an include root of its own
# that holds nothing but a link to that folder. A file that includes a header
# of a layer its library does not link fails to compile.
#
#   ombrel_headers(<target> [<folder>])      the whole folder src/<folder>
#   ombrel_headers(<target> <folder> FILES <header>...)
#                                            only these headers of src/<folder>
function(ombrel_headers target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "FILES")
  set(folder ${target})
  if(ARG_UNPARSED_ARGUMENTS)
    list(GET ARG_UNPARSED_ARGUMENTS 0 folder)
  endif()
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${root})
  if(ARG_FILES)
    file(MAKE_DIRECTORY ${root}/${folder})
    foreach(header ${ARG_FILES})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder}/${header} ${root}/${folder}/${header} SYMBOLIC)
    endforeach()
  else()
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
