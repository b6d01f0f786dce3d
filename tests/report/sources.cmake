set(TEST_report_SOURCES
  tests/report/report_test.cpp
)
