# The search tests start engine binaries through the session helper of the shell tests; the full
# self-play game runs only in the long ("slow") pass.
if(TARGET orvend-tests-search)
  if(EXISTS ${CMAKE_SOURCE_DIR}/tests/shell/engineprocess.cpp
     AND NOT EXISTS ${CMAKE_SOURCE_DIR}/tests/support/engineprocess.cpp)
    target_sources(orvend-tests-search PRIVATE ${CMAKE_SOURCE_DIR}/tests/shell/engineprocess.cpp)
  endif()
  add_test(NAME search.SelfPlay.FullGame
    COMMAND orvend-tests-search --gtest_also_run_disabled_tests --gtest_filter=SelfPlay*.DISABLED_*)
  set_tests_properties(search.SelfPlay.FullGame PROPERTIES LABELS "slow;search" TIMEOUT 1200)
endif()
