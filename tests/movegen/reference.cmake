# The long comparison with the reference move generation runs only in the long ("slow") pass.
if(TARGET orvend-tests-movegen)
  add_test(NAME movegen.Reference.ManyGames
    COMMAND orvend-tests-movegen --gtest_also_run_disabled_tests
            --gtest_filter=OrderDifferential.DISABLED_*)
  set_tests_properties(movegen.Reference.ManyGames PROPERTIES LABELS "slow;movegen" TIMEOUT 1800)
endif()
