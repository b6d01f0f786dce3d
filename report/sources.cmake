set(REPORT_SOURCES
  report/report.cpp
  report/json_report.cpp
)
