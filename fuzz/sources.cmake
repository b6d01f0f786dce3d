# libFuzzer targets, one per checker and program and one of whole runs (clang
# only): the logic and the platform form built again with coverage and the
# sanitizers.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "PIXVET_FUZZ needs clang: -DCMAKE_CXX_COMPILER=clang++")
endif()
set(FUZZ_COMPILE_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=vptr
    -fno-sanitize-recover=all -fno-omit-frame-pointer)
set(FUZZ_TARGETS)
foreach(program pixvet2 pixvet)
  if(program STREQUAL "pixvet2")
    set(form OS2)
  else()
    set(form DOS)
  endif()
  add_library(${program}_fuzz_logic STATIC ${LOGIC_SOURCES} ${PLATFORM_HOST_SOURCES}
              ${PLATFORM_${form}_SOURCES} ${PC_${form}_SOURCES} fuzz/fuzz_support.cpp)
  target_include_directories(${program}_fuzz_logic PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(${program}_fuzz_logic PUBLIC PIXVET_TARGET_${form}=1)
  target_compile_options(${program}_fuzz_logic PRIVATE ${PRODUCT_FLAGS} ${FUZZ_COMPILE_FLAGS})
  target_link_libraries(${program}_fuzz_logic PUBLIC ${PIXVET_DEFLATE_LIBRARIES} ZLIB::ZLIB
                        ${PIXVET_JPEG_LIBRARIES} ${PIXVET_WEBP_LIBRARIES})
  foreach(checker gif jpeg bmp png webp)
    add_executable(${program}_fuzz_${checker} fuzz/${checker}_fuzz.cpp)
    target_compile_options(${program}_fuzz_${checker} PRIVATE ${FUZZ_COMPILE_FLAGS})
    target_link_options(${program}_fuzz_${checker} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${program}_fuzz_${checker} PRIVATE ${program}_fuzz_logic)
    list(APPEND FUZZ_TARGETS ${program}_fuzz_${checker})
  endforeach()
  # Whole runs of the program on a scratch board.
  add_executable(${program}_fuzz_run fuzz/run_fuzz.cpp)
  target_compile_options(${program}_fuzz_run PRIVATE ${FUZZ_COMPILE_FLAGS})
  target_link_options(${program}_fuzz_run PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${program}_fuzz_run PRIVATE ${program}_fuzz_logic)
  list(APPEND FUZZ_TARGETS ${program}_fuzz_run)
endforeach()
add_custom_target(fuzz_targets DEPENDS ${FUZZ_TARGETS})
