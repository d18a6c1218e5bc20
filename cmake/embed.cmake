# Files compiled into a program. korvelin_embed_page(<target> <dir>) compresses every file below <dir>
# (its tests/ folder aside) with the brotli tool at build time and adds a generated table of them,
# os::frame::Asset page_files[], to <target> as `std::span<const os::frame::Asset> shell::page_files()`.
# korvelin_embed_bytes(<target> <file> <symbol>) adds one file's bytes as
# `std::string_view <symbol>()` (the symbol may carry a namespace: shell::narvo_icon_png).
find_program(BROTLI_TOOL brotli REQUIRED)

function(korvelin_embed_page target dir)
  # the tests/ folder (with its node_modules) is never walked
  file(GLOB top CONFIGURE_DEPENDS LIST_DIRECTORIES true RELATIVE "${dir}" "${dir}/*")
  set(files)
  foreach(entry IN LISTS top)
    if(entry STREQUAL "tests")
      continue()
    elseif(IS_DIRECTORY "${dir}/${entry}")
      file(GLOB_RECURSE below CONFIGURE_DEPENDS RELATIVE "${dir}" "${dir}/${entry}/*")
      list(APPEND files ${below})
    else()
      list(APPEND files "${entry}")
    endif()
  endforeach()
  list(SORT files)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/page")
  set(packed)
  set(list_text "")
  foreach(rel IN LISTS files)
    set(br "${out}/${rel}.br")
    get_filename_component(br_dir "${br}" DIRECTORY)
    add_custom_command(OUTPUT "${br}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${br_dir}"
      COMMAND ${BROTLI_TOOL} -q 11 -f -o "${br}" "${dir}/${rel}"
      DEPENDS "${dir}/${rel}" VERBATIM)
    list(APPEND packed "${br}")
    string(APPEND list_text "${rel}\n")
  endforeach()
  file(CONFIGURE OUTPUT "${out}/files.txt" CONTENT "${list_text}")
  set(cpp "${CMAKE_CURRENT_BINARY_DIR}/page_files.cpp")
  add_custom_command(OUTPUT "${cpp}"
    COMMAND ${CMAKE_COMMAND} -DSRC=${dir} -DPACKED=${out} -DOUT=${cpp} -P "${CMAKE_SOURCE_DIR}/cmake/embed-page.cmake"
    DEPENDS ${packed} "${out}/files.txt" "${CMAKE_SOURCE_DIR}/cmake/embed-page.cmake" VERBATIM)
  target_sources(${target} PRIVATE "${cpp}")
endfunction()

function(korvelin_embed_bytes target file symbol)
  string(MAKE_C_IDENTIFIER "${symbol}" id)
  set(cpp "${CMAKE_CURRENT_BINARY_DIR}/embed_${id}.cpp")
  add_custom_command(OUTPUT "${cpp}"
    COMMAND ${CMAKE_COMMAND} -DFILE=${file} -DSYMBOL=${symbol} -DOUT=${cpp} -P "${CMAKE_SOURCE_DIR}/cmake/embed-page.cmake"
    DEPENDS "${file}" "${CMAKE_SOURCE_DIR}/cmake/embed-page.cmake" VERBATIM)
  target_sources(${target} PRIVATE "${cpp}")
endfunction()
