# The layering tests: probe targets, left out of the normal build, that include one header each
# from a library that links one layer only. ctest builds them: the allowed includes (controls)
# must build, the forbidden ones must fail because the header is not found. They share the
# build tree, so they run one at a time.
set(VOLTARO_PROBE_DIR ${CMAKE_SOURCE_DIR}/tests/layers)
# name | the library the probe links | the header it includes | builds or fails
set(VOLTARO_INCLUDE_PROBES
  "engine_sees_engine|voltaro_engine|platform/Engine.h|builds"
  "engine_sees_game|voltaro_engine|puzzle/LevelManager.h|fails"
  "engine_sees_headless|voltaro_engine|platform/headless/Script.h|fails"
  "rules_sees_rules|voltaro_rules|rules/BoardModel.h|builds"
  "rules_sees_engine|voltaro_rules|platform/Engine.h|fails"
  "rules_sees_game|voltaro_rules|puzzle/LevelManager.h|fails"
  "game_sees_rules|voltaro_game|rules/BoardSolver.h|builds"
  "game_sees_engine|voltaro_game|platform/Engine.h|builds"
  "game_sees_game|voltaro_game|puzzle/LevelManager.h|builds"
  "game_sees_desktop|voltaro_game|platform/desktop/GlRenderer.h|fails"
  "game_sees_scene|voltaro_game|scene/StartupScene.h|fails"
  "desktop_sees_game|voltaro_desktop|shell/GameHandler.h|fails"
  "scene_sees_game|voltaro_scene|shell/GameHandler.h|builds"
  "scene_sees_frontend|voltaro_scene|frontend/Runner.h|fails")
foreach(probe IN LISTS VOLTARO_INCLUDE_PROBES)
  string(REPLACE "|" ";" fields "${probe}")
  list(GET fields 0 name)
  list(GET fields 1 library)
  list(GET fields 2 header)
  list(GET fields 3 expect)
  set(target include_probe_${name})
  add_library(${target} OBJECT EXCLUDE_FROM_ALL ${VOLTARO_PROBE_DIR}/IncludeProbe.cpp)
  target_link_libraries(${target} PRIVATE ${library})
  target_compile_definitions(${target} PRIVATE "INCLUDE_PROBE_HEADER=\"${header}\"")
  add_test(NAME IncludeProbe.${name}
           COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DTARGET=${target} -DEXPECT=${expect}
                   -DMISSING=${header} -P ${VOLTARO_PROBE_DIR}/ProbeBuild.cmake)
  set_tests_properties(IncludeProbe.${name} PROPERTIES RESOURCE_LOCK voltaro_build_tree LABELS layers)
endforeach()
