# The system DLLs that are not Known DLLs, loaded on first use instead of when the program starts.
#
# Windows looks for a DLL named in a program's import table in the program's own folder first (only the
# Known DLLs always come from the system folder), and the same Korvelin.exe is started elevated for the
# boosts. So the program imports only Known DLLs; every other system DLL is bound through a delay-load
# import library made here from mingw-w64's own import library, and is loaded at its first call, after
# the entry point has limited DLL search to the system folder (os::system_dlls_only).
#
# korvelin_delay_load(<target> <dll name without .dll>...)
find_program(KORVELIN_DLLTOOL NAMES x86_64-w64-mingw32-dlltool REQUIRED)

function(korvelin_delay_load target)
  set(libs)
  foreach(dll IN LISTS ARGN)
    find_library(KORVELIN_IMPORT_LIB_${dll} NAMES ${dll} REQUIRED)
    set(dir ${CMAKE_BINARY_DIR}/delay-load)
    set(lib ${dir}/lib${dll}-delay.a)
    add_custom_command(OUTPUT ${lib}
      COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DIMPORT_LIB=${KORVELIN_IMPORT_LIB_${dll}} -DDLL=${dll}.dll
              -DDEF=${dir}/${dll}.def -P ${CMAKE_SOURCE_DIR}/cmake/delay-def.cmake
      COMMAND ${KORVELIN_DLLTOOL} --input-def ${dir}/${dll}.def --output-delaylib ${lib} --dllname ${dll}.dll
      DEPENDS ${KORVELIN_IMPORT_LIB_${dll}} ${CMAKE_SOURCE_DIR}/cmake/delay-def.cmake
      COMMENT "Delay-load import library for ${dll}.dll" VERBATIM)
    list(APPEND libs ${lib})
  endforeach()
  add_custom_target(${target}_delay_load DEPENDS ${libs})
  add_dependencies(${target} ${target}_delay_load)
  target_link_libraries(${target} PUBLIC ${libs})
endfunction()
