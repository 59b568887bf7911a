# The browser build (emscripten): the game library, the node runner voltaro-headless.js and the
# page voltaro.html / voltaro.js / voltaro.wasm / voltaro.data. Included from the top-level
# CMakeLists when the toolchain is emscripten; the native targets are not defined here.
#
# Debian's emscripten (3.1.6, libc++ 13) differs from the native toolchain in three ways handled
# here: floating-point from_chars/to_chars come from a force-included fallback, pugixml is
# compiled from its vendored sources, and exceptions are WebAssembly exceptions.

set(VOLTARO_WEB_FLAGS -fwasm-exceptions)
# clang 14 deprecates the experimental coroutine header, which is the only one its libc++ has.
add_compile_options(-Wall -Wextra -Wno-deprecated-experimental-coroutine)
# No threads in the browser build: the settings store writes where it commits.
add_compile_definitions(VOLTARO_SINGLE_THREADED)
add_compile_options(${VOLTARO_WEB_FLAGS} "SHELL:-include ${CMAKE_SOURCE_DIR}/src/backends/web/CharConv.h")
add_link_options(${VOLTARO_WEB_FLAGS})
if(CMAKE_BUILD_TYPE STREQUAL "MinSizeRel")
  add_compile_options(-Oz -flto)
  add_link_options(-Oz -flto)
endif()

# Header-only libraries from Debian's packages, seen through a folder of their own so the rest of
# /usr/include (the host's C library) never mixes with emscripten's.
set(VOLTARO_WEB_INCLUDE ${CMAKE_BINARY_DIR}/host-include)
file(MAKE_DIRECTORY ${VOLTARO_WEB_INCLUDE})
foreach(dir nlohmann stb)
  if(NOT EXISTS ${VOLTARO_WEB_INCLUDE}/${dir})
    file(CREATE_LINK /usr/include/${dir} ${VOLTARO_WEB_INCLUDE}/${dir} SYMBOLIC)
  endif()
endforeach()

set(VOLTARO_ENGINE_DEPS)
include(${CMAKE_CURRENT_LIST_DIR}/Libraries.cmake)
target_sources(voltaro_engine PRIVATE ${CMAKE_SOURCE_DIR}/third_party/pugixml/pugixml.cpp)
target_include_directories(voltaro_engine PUBLIC ${CMAKE_SOURCE_DIR}/third_party/pugixml)
target_include_directories(voltaro_engine SYSTEM PUBLIC ${VOLTARO_WEB_INCLUDE})

# The node runner: the headless runner on the simulated clock, reading and writing the real file
# system, so its trace and dump can be compared with the native runner's.
add_executable(voltaro-headless apps/web-headless/main.cpp)
target_link_libraries(voltaro-headless PRIVATE voltaro_frontend)
set_target_properties(voltaro-headless PROPERTIES SUFFIX ".js")
# Only the tests run it and its size does not matter: the link skips the whole-program optimisation
# and binaryen's passes (the libraries are still compiled with -Oz), which halves its link time.
target_link_options(voltaro-headless PRIVATE -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=node -sEXIT_RUNTIME=1
  -O0 -Wl,--lto-O0)

# The page: the renderer, text and sound of the desktop backend (GLES 3 is WebGL2, OpenAL is Web
# Audio here) under the browser's own front end.
voltaro_gl_and_al_backends(${VOLTARO_WEB_INCLUDE}/stb)
file(GLOB VOLTARO_WEB_SOURCES CONFIGURE_DEPENDS ${VOLTARO_SRC}/backends/web/*.cpp)
add_library(voltaro_web STATIC ${VOLTARO_WEB_SOURCES})
voltaro_include_root(voltaro_web web ${VOLTARO_SRC}/backends/web)
target_link_libraries(voltaro_web PUBLIC voltaro_gles voltaro_openal)

# The browser's front end: the shared run under the page's animation frames.
add_library(voltaro_frontend_web STATIC ${VOLTARO_FRONTEND_DIR}/WebApp.cpp)
target_link_libraries(voltaro_frontend_web PUBLIC voltaro_frontend voltaro_web)

# Fonts cut down to the characters the game's texts use (fonttools' pyftsubset), packed where the
# renderer looks for them. The game's labels use DejaVu Sans and its bold face.
find_program(PYFTSUBSET pyftsubset REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
file(GLOB_RECURSE VOLTARO_TEXT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.h)
set(VOLTARO_WEB_FONTS ${CMAKE_BINARY_DIR}/fonts)
set(VOLTARO_GLYPHS ${CMAKE_BINARY_DIR}/glyphs.txt)
add_custom_command(OUTPUT ${VOLTARO_GLYPHS}
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/web/glyphs.py ${CMAKE_SOURCE_DIR}/src ${VOLTARO_GLYPHS}
  DEPENDS ${CMAKE_SOURCE_DIR}/web/glyphs.py ${VOLTARO_TEXT_SOURCES}
  COMMENT "Listing the characters the game shows")
set(VOLTARO_FONT_FILES)
foreach(face DejaVuSans DejaVuSans-Bold)
  set(out ${VOLTARO_WEB_FONTS}/${face}.ttf)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VOLTARO_WEB_FONTS}
    COMMAND ${PYFTSUBSET} /usr/share/fonts/truetype/dejavu/${face}.ttf --text-file=${VOLTARO_GLYPHS}
            --output-file=${out} --no-hinting --desubroutinize --layout-features= --name-IDs=1,2 --drop-tables+=GSUB,GPOS,GDEF,FFTM
    DEPENDS ${VOLTARO_GLYPHS} /usr/share/fonts/truetype/dejavu/${face}.ttf
    COMMENT "Cutting ${face} down to the game's characters")
  list(APPEND VOLTARO_FONT_FILES ${out})
endforeach()
add_custom_target(voltaro_web_fonts DEPENDS ${VOLTARO_FONT_FILES})

add_executable(voltaro apps/web/main.cpp)
target_link_libraries(voltaro PRIVATE voltaro_frontend_web)
add_dependencies(voltaro voltaro_web_fonts)
set_target_properties(voltaro PROPERTIES SUFFIX ".js")
# The page itself is ours, not generated: emscripten's shell would be minified by a tool Debian
# does not ship.
configure_file(${CMAKE_SOURCE_DIR}/web/voltaro.html ${CMAKE_BINARY_DIR}/voltaro.html COPYONLY)
set_property(TARGET voltaro APPEND PROPERTY LINK_DEPENDS ${VOLTARO_FONT_FILES})
target_link_options(voltaro PRIVATE
  -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sMAX_WEBGL_VERSION=2 -sMIN_WEBGL_VERSION=2
  -sEXPORTED_RUNTIME_METHODS=[ccall,UTF8ToString] -sEXPORTED_FUNCTIONS=[_main,_VoltaroFramesDrawn,_VoltaroDump,_VoltaroStop,_VoltaroStorageState]
  -lopenal
  "SHELL:--preload-file ${VOLTARO_WEB_FONTS}@/usr/share/fonts/truetype/dejavu")

# Checks of the web build's own pieces, run under node by tests/web/checks.test.mjs.
add_executable(voltaro-web-checks tests/web/cpp/WebChecks.cpp)
target_link_libraries(voltaro-web-checks PRIVATE voltaro_frontend_web)
set_target_properties(voltaro-web-checks PROPERTIES SUFFIX ".js")
# Linked as the node runner is, without the whole-program optimisation.
target_link_options(voltaro-web-checks PRIVATE -sENVIRONMENT=node -sEXIT_RUNTIME=1 -sMAX_WEBGL_VERSION=2 -lopenal
  -O0 -Wl,--lto-O0)
