# Under the thread sanitizer (option ORVEND_TSAN) the whole-process sessions run the input reader
# beside searches that take commands through their polls: pipes, "stop" and "isready" during a
# search, floods of lines and the end of input. The first report ends the engine with status 66,
# which every session notices. Label "tsan"; the sanitizer slows the engine several times over.
if(ORVEND_TSAN AND TARGET orvend-tests-shell AND TARGET orvend-tests-search)
  add_test(NAME tsan.Sessions COMMAND orvend-tests-shell --gtest_filter=Builds/Session.*)
  add_test(NAME tsan.SearchSessions
    COMMAND orvend-tests-search --gtest_filter=Builds/EngineBuildSession.*:Engine64Session.*)
  set_tests_properties(tsan.Sessions tsan.SearchSessions PROPERTIES
    LABELS tsan TIMEOUT 1200 ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1 exitcode=66 second_deadlock_stack=1")
endif()
