# The Windows tree's own wine prefix (cross build only): <tree>/wineprefix,
# made by the build before anything runs under wine (qv_add_gtest lists each
# test program's cases under wine right after its link, so every test
# program depends on it), and used by every wine command of the tree through
# cmake/wine.sh, whatever WINEPREFIX or HOME the environment has. The
# making's output is the prefix's mark, inside it: a prefix deleted by hand
# or a making stopped part-way has none, and the next build makes it again.
# The build and the tests run the `wine` first on PATH at configuring
# (QV_WINE); wine.sh runs the `wineserver` first on PATH, which with one wine
# installed is that wine's own.
find_program(QV_WINE NAMES wine REQUIRED)
set(QV_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(QV_WINE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/wine.sh)
add_custom_command(OUTPUT ${QV_WINE_PREFIX}/quorvelix.made
  COMMAND bash ${QV_WINE_SCRIPT} make ${QV_WINE_PREFIX} ${QV_WINE}
  DEPENDS ${QV_WINE_SCRIPT}
  COMMENT "Making the tree's wine prefix (wineprefix/)"
  VERBATIM)
add_custom_target(qv_wine_prefix ALL DEPENDS ${QV_WINE_PREFIX}/quorvelix.made)
set(CMAKE_CROSSCOMPILING_EMULATOR bash ${QV_WINE_SCRIPT} run ${QV_WINE_PREFIX} ${QV_WINE})
# How a GoogleTest program of the tree runs under wine, for the listing of
# its cases and each case: through run-gtest.sh, which takes the CRs of
# Windows text out of its output and passes a case only when GoogleTest
# said it passed (it says why).
set(QV_GTEST_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/run-gtest.sh ${CMAKE_CROSSCOMPILING_EMULATOR})

# The tree's wine server, started before the tests that run under wine and
# ended after them (wine.sh says why): the fixture qv_wine_server, which
# each such test requires.
add_test(NAME wine_server_start COMMAND bash ${QV_WINE_SCRIPT} start ${QV_WINE_PREFIX} ${QV_WINE})
add_test(NAME wine_server_end COMMAND bash ${QV_WINE_SCRIPT} end ${QV_WINE_PREFIX})
set_tests_properties(wine_server_start PROPERTIES FIXTURES_SETUP qv_wine_server)
set_tests_properties(wine_server_end PROPERTIES FIXTURES_CLEANUP qv_wine_server)
