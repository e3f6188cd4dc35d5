# Whole passes over the self-test table run only in the long ("slow") pass: "-makeTestData" of each
# build against the stored table, and two runs of "-test".
if(TARGET orvend-tests-shell)
  add_test(NAME shell.SelfTest.TableOfEachBuild
    COMMAND orvend-tests-shell --gtest_also_run_disabled_tests --gtest_filter=Builds/TableOfEachBuild.DISABLED_*)
  set_tests_properties(shell.SelfTest.TableOfEachBuild PROPERTIES LABELS "slow;shell" TIMEOUT 3600)
  add_test(NAME shell.SelfTest.TwoRuns
    COMMAND orvend-tests-shell --gtest_also_run_disabled_tests --gtest_filter=SelfTestRuns.DISABLED_*)
  set_tests_properties(shell.SelfTest.TwoRuns PROPERTIES LABELS "slow;shell" TIMEOUT 1800)
endif()
