add_library(kelvora_receive_core STATIC
    ${CMAKE_CURRENT_LIST_DIR}/receive_core.h
    ${CMAKE_CURRENT_LIST_DIR}/stream_splitter.h
    ${CMAKE_CURRENT_LIST_DIR}/stream_splitter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/unit_batch.h
    ${CMAKE_CURRENT_LIST_DIR}/unit_batch.cpp
    ${CMAKE_CURRENT_LIST_DIR}/nmea_sentence.h
    ${CMAKE_CURRENT_LIST_DIR}/nmea_sentence.cpp
    ${CMAKE_CURRENT_LIST_DIR}/receiver_frame.h
    ${CMAKE_CURRENT_LIST_DIR}/receiver_frame.cpp)
target_include_directories(kelvora_receive_core PUBLIC
    ${CMAKE_CURRENT_LIST_DIR}
    ${PROJECT_SOURCE_DIR})
target_link_libraries(kelvora_receive_core PUBLIC kelvora_serial_os kelvora_tmc)
