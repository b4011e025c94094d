# The link floor: frames, extractor, answer transcoder and line codec, answer match, writer
# machine, traffic log, link thread and command builders.
foreach(test tst_frame_extractor tst_answer_transcoder tst_extender_lines tst_writer_machine
             tst_traffic_log tst_link_channel tst_matrix_commands tst_module_config)
  qelvo_add_test(${test} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${test}.cpp FLOORS link THREADED)
endforeach()
