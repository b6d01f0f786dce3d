# libFuzzer targets (clang only): the logic built again with coverage and
# the sanitizers, linked with one form of the platform. The checkers run on
# the host form, on real files; whole runs, the configuration reader, the
# command line and the metadata strips on the in-memory form
# (tests/support/memory_host.cpp), so that an input costs no system call.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "PIXVET_FUZZ needs clang: -DCMAKE_CXX_COMPILER=clang++")
endif()
set(FUZZ_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
set(FUZZ_COMPILE_FLAGS -fsanitize=fuzzer-no-link ${FUZZ_SANITIZE_FLAGS})
find_package(nlohmann_json REQUIRED)

# Every keyword the configuration reader knows, as tools/check_manual.sh
# finds them, so that the whole-run target reaches each one, new ones too.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_CURRENT_SOURCE_DIR}/config/settings.cpp)
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/config/settings.cpp FUZZ_SETTINGS_TEXT)
string(REGEX MATCHALL "{\"[A-Z_]+\",|keyword, \"[A-Z_]+\"\\)" FUZZ_KEYWORD_HITS
       "${FUZZ_SETTINGS_TEXT}")
set(FUZZ_KEYWORDS)
foreach(hit IN LISTS FUZZ_KEYWORD_HITS)
  string(REGEX MATCH "[A-Z_][A-Z_][A-Z_]+" keyword "${hit}")
  list(APPEND FUZZ_KEYWORDS "\"${keyword}\"")
endforeach()
list(REMOVE_DUPLICATES FUZZ_KEYWORDS)
list(JOIN FUZZ_KEYWORDS ", " FUZZ_KEYWORD_LIST)
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/fuzz/fuzz_keywords.h
     CONTENT "// Made by fuzz/sources.cmake from config/settings.cpp.\n#ifndef PIXVET_FUZZ_KEYWORDS_H_\n#define PIXVET_FUZZ_KEYWORDS_H_\nconst char* const FuzzKeywords[] = {${FUZZ_KEYWORD_LIST}};\n#endif\n")

set(FUZZ_TARGETS)
foreach(program pixvet2 pixvet)
  if(program STREQUAL "pixvet2")
    set(form OS2)
  else()
    set(form DOS)
  endif()
  add_library(${program}_fuzz_logic STATIC ${LOGIC_SOURCES})
  add_library(${program}_fuzz_host STATIC ${PLATFORM_HOST_SOURCES} ${PLATFORM_${form}_SOURCES}
              ${PC_${form}_SOURCES})
  add_library(${program}_fuzz_memory STATIC ${PLATFORM_SHARED_SOURCES} ${PLATFORM_${form}_SOURCES}
              ${PC_${form}_SOURCES})
  add_library(${program}_fuzz_harness OBJECT fuzz/whole_run.cpp tests/support/memory_host.cpp)
  target_link_libraries(${program}_fuzz_harness PRIVATE nlohmann_json::nlohmann_json)
  foreach(part logic host memory harness)
    target_include_directories(${program}_fuzz_${part} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_definitions(${program}_fuzz_${part} PUBLIC PIXVET_TARGET_${form}=1)
  endforeach()
  # The in-memory form's volume and the promises' check are the harness:
  # checked by the sanitizers, but no coverage to steer by, and none of its
  # cost on every byte they compare.
  target_compile_options(${program}_fuzz_logic PRIVATE ${FUZZ_COMPILE_FLAGS})
  target_compile_options(${program}_fuzz_host PRIVATE ${FUZZ_COMPILE_FLAGS})
  target_compile_options(${program}_fuzz_memory PRIVATE ${FUZZ_COMPILE_FLAGS})
  target_compile_options(${program}_fuzz_harness PRIVATE ${FUZZ_SANITIZE_FLAGS})
  target_compile_options(${program}_fuzz_logic PRIVATE ${PRODUCT_FLAGS})
  target_link_libraries(${program}_fuzz_logic PUBLIC ${PIXVET_DEFLATE_LIBRARIES} ZLIB::ZLIB
                        ${PIXVET_JPEG_LIBRARIES} ${PIXVET_WEBP_LIBRARIES})
  set(targets gif jpeg bmp png webp run config command strip)
  foreach(kind IN LISTS targets)
    set(target ${program}_fuzz_${kind})
    if(kind MATCHES "^(gif|jpeg|bmp|png|webp)$")
      add_executable(${target} fuzz/${kind}_fuzz.cpp fuzz/fuzz_support.cpp)
      target_link_libraries(${target} PRIVATE ${program}_fuzz_logic ${program}_fuzz_host)
    else()
      add_executable(${target} fuzz/${kind}_fuzz.cpp $<TARGET_OBJECTS:${program}_fuzz_harness>)
      target_link_libraries(${target} PRIVATE ${program}_fuzz_logic ${program}_fuzz_memory)
    endif()
    target_compile_options(${target} PRIVATE ${FUZZ_COMPILE_FLAGS})
    target_link_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
    list(APPEND FUZZ_TARGETS ${target})
  endforeach()
  target_include_directories(${program}_fuzz_run PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/fuzz)
endforeach()
add_custom_target(fuzz_targets DEPENDS ${FUZZ_TARGETS})
