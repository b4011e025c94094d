# The link core: frame extractor, answer match, writer machine, traffic log and the link thread.
qelvo_add_test(tst_frame_extractor SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_frame_extractor.cpp
               PARTS link extender shell signal LABELS unit)
qelvo_add_test(tst_writer_machine SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_writer_machine.cpp
               PARTS link extender shell signal LABELS unit)
qelvo_add_test(tst_traffic_log SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_traffic_log.cpp
               PARTS link extender shell signal LABELS unit)
qelvo_add_test(tst_link_channel SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_link_channel.cpp
               PARTS link extender shell signal LABELS unit)
