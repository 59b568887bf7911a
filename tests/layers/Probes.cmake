# The layering tests: probe targets, left out of the normal build, that include one header each
# from a library that links one layer only. ctest builds them: the allowed includes (controls)
# must build, the forbidden ones must fail because the header is not found. They share the
# build tree, so they run one at a time.
set(VOLTARO_PROBE_DIR ${CMAKE_SOURCE_DIR}/tests/layers)
# name | the library the probe links | the header it includes | builds or fails
set(VOLTARO_INCLUDE_PROBES
  "engine_sees_engine|voltaro_engine|engine/Engine.h|builds"
  "engine_sees_game|voltaro_engine|puzzle/LevelManager.h|fails"
  "engine_sees_headless|voltaro_engine|headless/Script.h|fails"
  "rules_sees_rules|voltaro_rules|rules/BoardModel.h|builds"
  "rules_sees_engine|voltaro_rules|engine/Engine.h|fails"
  "rules_sees_game|voltaro_rules|puzzle/LevelManager.h|fails"
  "game_sees_rules|voltaro_game|rules/BoardSolver.h|builds"
  "game_sees_engine|voltaro_game|engine/Engine.h|builds"
  "game_sees_game|voltaro_game|puzzle/LevelManager.h|builds"
  "game_sees_desktop|voltaro_game|gles/GlRenderer.h|fails"
  "game_sees_scene|voltaro_game|scene/StartupScene.h|fails"
  "desktop_sees_game|voltaro_desktop|shell/GameHandler.h|fails"
  # The game's own libraries, from the bottom up (src/game/Libraries.txt): each sees itself and the
  # ones below it, never one above; the shell's folder is shared by three of them.
  "utilities_sees_utilities|voltaro_utilities|utilities/Vesk2Library.h|builds"
  "utilities_sees_shell_base|voltaro_utilities|shell/BaseGameScript.h|fails"
  "shell_base_sees_shell_base|voltaro_shell_base|shell/EventHandler.h|builds"
  "shell_base_sees_utilities|voltaro_shell_base|utilities/Vesk2Library.h|builds"
  "shell_base_sees_tech|voltaro_shell_base|tech/TechHandler.h|fails"
  "shell_base_sees_shell|voltaro_shell_base|shell/GameHandler.h|fails"
  "tech_sees_shell_base|voltaro_tech|shell/GameSaver.h|builds"
  "tech_sees_shell|voltaro_tech|shell/GameHandler.h|fails"
  "tech_sees_puzzle|voltaro_tech|puzzle/LevelSaver.h|fails"
  "shell_sees_tech|voltaro_shell|tech/TechHandler.h|builds"
  "shell_sees_puzzle|voltaro_shell|puzzle/LevelSaver.h|fails"
  "puzzle_sees_shell|voltaro_puzzle|shell/GameHandler.h|builds"
  "puzzle_sees_economy|voltaro_puzzle|economy/ShopHandler.h|fails"
  "puzzle_sees_presentation|voltaro_puzzle|presentation/GUIHandler.h|fails"
  "puzzle_sees_flow|voltaro_puzzle|shell/GameManager.h|fails"
  "economy_sees_puzzle|voltaro_economy|puzzle/PlayerSaver.h|builds"
  "economy_sees_presentation|voltaro_economy|presentation/GUIHandler.h|fails"
  "economy_sees_flow|voltaro_economy|shell/GameManager.h|fails"
  "presentation_sees_economy|voltaro_presentation|economy/ShopHandler.h|builds"
  "presentation_sees_flow|voltaro_presentation|shell/GameManager.h|fails"
  "flow_sees_presentation|voltaro_flow|presentation/GUIHandler.h|builds"
  "flow_sees_scene|voltaro_flow|scene/StartupScene.h|fails"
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

# The include graph between the game's libraries: the real sources pass, and small trees show that
# a cycle fails (a library shared with another folder counted apart from it).
# name | the tree | passes or fails | what the output must hold
set(VOLTARO_GRAPH_CHECKS
  "Sources|${CMAKE_SOURCE_DIR}|passes|The game's libraries (from the bottom up)"
  "SharedFolderWithoutCycle|${VOLTARO_PROBE_DIR}/graph/layered|passes|top  -> mid (1)"
  "InjectedCycle|${VOLTARO_PROBE_DIR}/graph/cycle|fails|a cycle between the game's libraries: base, mid"
  "InjectedIncludeUpward|${VOLTARO_PROBE_DIR}/graph/cycle|fails|the game's base includes mid, a library above it"
  # The README's "Where is what" against the libraries (--where): ours agrees; a table that leaves
  # a library out, or puts one in the wrong folder, fails.
  "WhereIsWhat|${CMAKE_SOURCE_DIR}|passes|The game's libraries (from the bottom up)|README.md"
  "WhereIsWhatMissingALibrary|${VOLTARO_PROBE_DIR}/graph/layered|fails|the table does not name voltaro_mid|README.md"
  "WhereIsWhatWrongFolder|${VOLTARO_PROBE_DIR}/graph/layered|fails|the table puts voltaro_top in src/game/mid/|README.md")
foreach(check IN LISTS VOLTARO_GRAPH_CHECKS)
  string(REPLACE "|" ";" fields "${check}")
  list(GET fields 0 name)
  list(GET fields 1 root)
  list(GET fields 2 expect)
  list(GET fields 3 match)
  set(where)
  list(LENGTH fields count)
  if(count GREATER 4)
    list(GET fields 4 readme)
    set(where "-DWHERE=${root}/${readme}")
  endif()
  add_test(NAME IncludeGraph.${name}
           COMMAND ${CMAKE_COMMAND} -DSCRIPT=${CMAKE_SOURCE_DIR}/scripts/include-graph -DROOT=${root}
                   -DEXPECT=${expect} "-DMATCH=${match}" ${where} -P ${VOLTARO_PROBE_DIR}/GraphCheck.cmake)
  set_tests_properties(IncludeGraph.${name} PROPERTIES LABELS layers)
endforeach()
