set(REPORT_SOURCES
  report/report.cpp
)
