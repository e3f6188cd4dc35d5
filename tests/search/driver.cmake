# The full self-play game runs only in the long ("slow") pass.
if(TARGET orvend-tests-search)
  add_test(NAME search.SelfPlay.FullGame
    COMMAND orvend-tests-search --gtest_also_run_disabled_tests --gtest_filter=SelfPlay*.DISABLED_*)
  set_tests_properties(search.SelfPlay.FullGame PROPERTIES LABELS "slow;search" TIMEOUT 1200)
endif()
