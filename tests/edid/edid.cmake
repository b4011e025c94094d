# The EDID buffer and hex view text, .bin files and part request sequences.
qelvo_add_test(tst_edid SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_edid.cpp FLOORS edid)
