# quorvex_add_library(<target> <sources...> LIBS <targets...>)
# A static library; an area whose code has not arrived yet is an interface library instead, so
# the tree configures at every step.
function(quorvex_add_library target)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    add_library(${target} STATIC ${ARG_UNPARSED_ARGUMENTS})
    target_link_libraries(${target} PUBLIC ${ARG_LIBS})
  else()
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${ARG_LIBS})
  endif()
endfunction()
