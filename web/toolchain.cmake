# The page is built with the em++ found on PATH and the toolchain file beside it. Debian's
# emscripten runs its JavaScript tools with the node modules Debian keeps, which node
# finds through NODE_PATH; compiling and linking both get it here, and only here.
find_program(ELEVATOR_EMXX em++ REQUIRED)
file(REAL_PATH "${ELEVATOR_EMXX}" emxx_file)
get_filename_component(emscripten_root "${emxx_file}" DIRECTORY)
include("${emscripten_root}/cmake/Modules/Platform/Emscripten.cmake")
if(EXISTS /usr/share/nodejs/acorn)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
  set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
endif()
