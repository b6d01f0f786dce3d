set(TEST_report_SOURCES
  tests/report/report_test.cpp
  tests/report/json_report_test.cpp
)
