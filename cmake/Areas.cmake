# pkx_area(name FOLDERS dir... [EXCLUDE file...] [LIBS lib...])
# A static library built from every .cpp/.c below the given folders.
# A folder with no sources yet gives an empty library (one generated stub).
function(pkx_area name)
  cmake_parse_arguments(A "" "" "FOLDERS;EXCLUDE;LIBS" ${ARGN})
  set(srcs "")
  foreach(dir ${A_FOLDERS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
    list(APPEND srcs ${found})
  endforeach()
  foreach(ex ${A_EXCLUDE})
    list(REMOVE_ITEM srcs ${CMAKE_SOURCE_DIR}/${ex})
  endforeach()
  if(NOT srcs)
    set(stub ${CMAKE_BINARY_DIR}/stubs/${name}_stub.cpp)
    file(WRITE ${stub} "// ${name} has no sources yet\n")
    set(srcs ${stub})
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  if(A_LIBS)
    target_link_libraries(${name} PUBLIC ${A_LIBS})
  endif()
endfunction()

# An interface target that links the given static libraries as one group, so
# that calls between them resolve whatever order the linker meets them in.
function(pkx_link_group name)
  add_library(${name} INTERFACE)
  list(JOIN ARGN "," joined)
  target_link_libraries(${name} INTERFACE "$<LINK_GROUP:RESCAN,${joined}>")
endfunction()
