# cmake -DPROGRAM=<executable> -DREADELF=<readelf> -P CheckNoDesktop.cmake
# Fails when the program needs a desktop library, directly (an ELF NEEDED entry) or by loading it
# itself at run time (the library's file name among the program's strings, as dlopen wants it).
cmake_minimum_required(VERSION 3.25)
set(desktop "lib(gio|glib|gobject|gmodule|gtk|gdk|wx_)[-_.0-9a-zA-Z]*\\.so")

execute_process(COMMAND ${READELF} -d ${PROGRAM} RESULT_VARIABLE status OUTPUT_VARIABLE dynamic ERROR_VARIABLE error)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "readelf -d ${PROGRAM} failed: ${error}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*" needed "${dynamic}")
if(NOT needed)
  message(FATAL_ERROR "no NEEDED entry in ${PROGRAM}: not a dynamically linked program?")
endif()
set(failures "")
set(linked "")
foreach(entry IN LISTS needed)
  if(entry MATCHES "${desktop}")
    list(APPEND linked ${CMAKE_MATCH_0})
    list(APPEND failures "links ${CMAKE_MATCH_0}")
  endif()
endforeach()

# Every string of the file (the NEEDED names are among them too).
file(STRINGS ${PROGRAM} names REGEX "${desktop}")
foreach(name IN LISTS names)
  string(REGEX MATCH "${desktop}" library "${name}")
  if(NOT library IN_LIST linked)
    list(APPEND failures "names ${library}, to load it at run time")
  endif()
endforeach()

if(failures)
  list(REMOVE_DUPLICATES failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "${PROGRAM} reaches for the desktop:\n  ${text}")
endif()
list(LENGTH needed count)
message(STATUS "${PROGRAM}: ${count} libraries needed, none of the desktop's")
