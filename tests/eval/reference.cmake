# The long comparisons with the reference evaluation and the mirror run only in the long ("slow") pass.
if(TARGET orvend-tests-eval)
  add_test(NAME eval.Reference.ManyGames
    COMMAND orvend-tests-eval --gtest_also_run_disabled_tests
            --gtest_filter=DifferentialEvaluation.DISABLED_*:MirrorSymmetry.DISABLED_*)
  set_tests_properties(eval.Reference.ManyGames PROPERTIES LABELS "slow;eval" TIMEOUT 1800)
endif()
