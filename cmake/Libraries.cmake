# The libraries every build shares, one folder each, each included by its folder's name through an
# include root of its own (voltaro_include_root below), so a file sees only the headers of the
# libraries its own links to:
#
#   voltaro_engine    src/engine/             the engine core; sees only itself
#   voltaro_headless  src/backends/headless/  the runner's script language      <- engine
#   voltaro_rules     src/rules/              the puzzle's rules as values; sees only itself
#   voltaro_game      src/game/<folder>/      the game's components, one library per subsystem
#                                             (src/game/Libraries.txt)         <- engine, rules
#   voltaro_scene     src/scene/              the scene, dumps, built-in player <- game
#   voltaro_frontend  src/frontend/           the run every front end shares    <- scene, headless
#   voltaro_gles      src/backends/gles/      the GLES 3 renderer (WebGL2 too)  <- engine
#   voltaro_openal    src/backends/openal/    sound through OpenAL (Web Audio)  <- engine
#
# The desktop and web backends and the front ends built on them are defined by the native and the
# browser build, each its own way. Included from the top-level CMakeLists (and cmake/Web.cmake)
# after the third-party packages are found; VOLTARO_ENGINE_DEPS names what the engine links.

set(VOLTARO_SRC ${CMAKE_SOURCE_DIR}/src)

# voltaro_include_root(TARGET PREFIX DIR [FILES name...]): TARGET's own include root, a folder in
# the build tree (include/TARGET) holding PREFIX, so its headers are included as "PREFIX/X.h" and a
# file that does not link TARGET cannot find them. PREFIX is a link to DIR, or with FILES a folder
# of links to those files of DIR only (for a folder shared by several libraries).
function(voltaro_include_root target prefix dir)
  cmake_parse_arguments(PARSE_ARGV 3 ROOT "" "" "FILES")
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  if(DEFINED ROOT_FILES)
    file(MAKE_DIRECTORY ${root}/${prefix})
    foreach(name IN LISTS ROOT_FILES)
      file(CREATE_LINK ${dir}/${name} ${root}/${prefix}/${name} SYMBOLIC)
    endforeach()
  else()
    file(CREATE_LINK ${dir} ${root}/${prefix} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# The GLES 3 renderer (WebGL2 in the browser) and the OpenAL sound (Web Audio in the browser) that
# the desktop and the web backends share; each build links its own GL and AL. `stb` is where the
# build finds stb's headers.
function(voltaro_gl_and_al_backends stb)
  file(GLOB gles CONFIGURE_DEPENDS ${VOLTARO_SRC}/backends/gles/*.cpp)
  add_library(voltaro_gles STATIC ${gles})
  voltaro_include_root(voltaro_gles gles ${VOLTARO_SRC}/backends/gles)
  target_include_directories(voltaro_gles SYSTEM PRIVATE ${stb})
  target_link_libraries(voltaro_gles PUBLIC voltaro_engine)
  file(GLOB openal CONFIGURE_DEPENDS ${VOLTARO_SRC}/backends/openal/*.cpp)
  add_library(voltaro_openal STATIC ${openal})
  voltaro_include_root(voltaro_openal openal ${VOLTARO_SRC}/backends/openal)
  target_link_libraries(voltaro_openal PUBLIC voltaro_engine)
endfunction()

file(GLOB VOLTARO_ENGINE_SOURCES CONFIGURE_DEPENDS ${VOLTARO_SRC}/engine/*.cpp)
add_library(voltaro_engine STATIC ${VOLTARO_ENGINE_SOURCES})
voltaro_include_root(voltaro_engine engine ${VOLTARO_SRC}/engine)
target_link_libraries(voltaro_engine PUBLIC ${VOLTARO_ENGINE_DEPS})
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(voltaro_engine PUBLIC -fcoroutines)
endif()

file(GLOB VOLTARO_HEADLESS_SOURCES CONFIGURE_DEPENDS ${VOLTARO_SRC}/backends/headless/*.cpp)
add_library(voltaro_headless STATIC ${VOLTARO_HEADLESS_SOURCES})
voltaro_include_root(voltaro_headless headless ${VOLTARO_SRC}/backends/headless)
target_link_libraries(voltaro_headless PUBLIC voltaro_engine)

# The rules link nothing: the oracle, the level report and the benchmarks can play a level on them
# alone, and the game asks them what an exchange leads to.
file(GLOB VOLTARO_RULES_SOURCES CONFIGURE_DEPENDS ${VOLTARO_SRC}/rules/*.cpp)
add_library(voltaro_rules STATIC ${VOLTARO_RULES_SOURCES})
voltaro_include_root(voltaro_rules rules ${VOLTARO_SRC}/rules)


# The game: one library per subsystem, listed from the bottom up in src/game/Libraries.txt, each
# linking the one below it and seeing its own folder only. New files under a folder are picked up on
# the next configure without touching this file; in a shared folder they go to the library whose
# line names no files. voltaro_game is all of them.
set(VOLTARO_GAME_DIR ${VOLTARO_SRC}/game)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VOLTARO_GAME_DIR}/Libraries.txt)
file(STRINGS ${VOLTARO_GAME_DIR}/Libraries.txt VOLTARO_GAME_LINES REGEX "^[a-z]")
# First the files each shared folder's named libraries take, so the rest can go to the other one.
foreach(line IN LISTS VOLTARO_GAME_LINES)
  string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
  list(POP_FRONT fields name folder)
  set(VOLTARO_GAME_${name}_FILES)
  foreach(entry IN LISTS fields)
    if(entry MATCHES "\\.")
      list(APPEND VOLTARO_GAME_${name}_FILES ${entry})
    else()
      foreach(suffix .h .cpp)
        if(EXISTS ${VOLTARO_GAME_DIR}/${folder}/${entry}${suffix})
          list(APPEND VOLTARO_GAME_${name}_FILES ${entry}${suffix})
        endif()
      endforeach()
    endif()
  endforeach()
  list(APPEND VOLTARO_GAME_TAKEN_${folder} ${VOLTARO_GAME_${name}_FILES})
endforeach()
set(below voltaro_engine voltaro_rules)
foreach(line IN LISTS VOLTARO_GAME_LINES)
  string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
  list(POP_FRONT fields name folder)
  set(files ${VOLTARO_GAME_${name}_FILES})
  if(NOT fields)
    file(GLOB files CONFIGURE_DEPENDS RELATIVE ${VOLTARO_GAME_DIR}/${folder}
         ${VOLTARO_GAME_DIR}/${folder}/*.h ${VOLTARO_GAME_DIR}/${folder}/*.cpp)
    if(VOLTARO_GAME_TAKEN_${folder})
      list(REMOVE_ITEM files ${VOLTARO_GAME_TAKEN_${folder}})
    endif()
  endif()
  set(sources ${files})
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(TRANSFORM sources PREPEND ${VOLTARO_GAME_DIR}/${folder}/)
  set(headers ${files})
  list(FILTER headers EXCLUDE REGEX "\\.cpp$")
  add_library(voltaro_${name} STATIC ${sources})
  if(fields OR VOLTARO_GAME_TAKEN_${folder})
    voltaro_include_root(voltaro_${name} ${folder} ${VOLTARO_GAME_DIR}/${folder} FILES ${headers})
  else()
    voltaro_include_root(voltaro_${name} ${folder} ${VOLTARO_GAME_DIR}/${folder})
  endif()
  target_link_libraries(voltaro_${name} PUBLIC ${below})
  set(below voltaro_${name})
endforeach()
add_library(voltaro_game INTERFACE)
target_link_libraries(voltaro_game INTERFACE ${below})

file(GLOB VOLTARO_SCENE_SOURCES CONFIGURE_DEPENDS ${VOLTARO_SRC}/scene/*.cpp)
add_library(voltaro_scene STATIC ${VOLTARO_SCENE_SOURCES})
voltaro_include_root(voltaro_scene scene ${VOLTARO_SRC}/scene)
target_link_libraries(voltaro_scene PUBLIC voltaro_game)

# The front ends share one folder; the run itself needs no window system, so it is a library of
# its own that the tests link, and the front ends that draw add the backend they draw with.
set(VOLTARO_FRONTEND_DIR ${VOLTARO_SRC}/frontend)
add_library(voltaro_frontend STATIC ${VOLTARO_FRONTEND_DIR}/Runner.cpp)
voltaro_include_root(voltaro_frontend frontend ${VOLTARO_SRC}/frontend)
target_link_libraries(voltaro_frontend PUBLIC voltaro_scene voltaro_headless)
