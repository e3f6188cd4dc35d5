# Perft runs through the perft programs: the deepest counts (label "slow") with both the 64-bit and the
# 32-bit program, and moderate depths with the 32-bit program in the normal run.
set(PERFT_POSITIONS
  "start|rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1|6|119060324|4|197281"
  "kiwipete|r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -|5|193690690|3|97862"
  "endgame|8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -|6|11030083|4|43238"
  "promotions|r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -|5|15833292|3|9467"
  "checks|rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ -|5|89941194|3|62379"
  "middlegame|r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - -|5|164075551|3|89890")

set(PERFT_CHECK ${CMAKE_SOURCE_DIR}/tests/movegen/perft_check.sh)

foreach(entry ${PERFT_POSITIONS})
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 name)
  list(GET fields 1 fen)
  list(GET fields 2 deepDepth)
  list(GET fields 3 deepNodes)
  list(GET fields 4 moderateDepth)
  list(GET fields 5 moderateNodes)

  add_test(NAME perft64-${name}-d${deepDepth}
    COMMAND sh ${PERFT_CHECK} $<TARGET_FILE:orvend-perft> "${fen}" ${deepDepth} ${deepNodes})
  set_tests_properties(perft64-${name}-d${deepDepth} PROPERTIES LABELS "slow;movegen" TIMEOUT 1800 SKIP_RETURN_CODE 77)

  if(TARGET orvend-perft32)
    add_test(NAME perft32-${name}-d${deepDepth}
      COMMAND sh ${PERFT_CHECK} $<TARGET_FILE:orvend-perft32> "${fen}" ${deepDepth} ${deepNodes})
    set_tests_properties(perft32-${name}-d${deepDepth} PROPERTIES LABELS "slow;movegen" TIMEOUT 1800 SKIP_RETURN_CODE 77)

    add_test(NAME perft32-${name}-d${moderateDepth}
      COMMAND sh ${PERFT_CHECK} $<TARGET_FILE:orvend-perft32> "${fen}" ${moderateDepth} ${moderateNodes})
    set_tests_properties(perft32-${name}-d${moderateDepth} PROPERTIES LABELS "movegen" TIMEOUT 300 SKIP_RETURN_CODE 77)
  endif()
endforeach()
