# Whole-run tests of tests/run and the stream tests of tests/platform, built
# a second time over the in-memory form of the platform
# (tests/support/memory_host.cpp), and its own tests. Left out by the filter: what needs the real system (another process, a device,
# the access bits of a real file, Python reading a log).
set(TEST_memory_SOURCES
  tests/memory/memory_volume_test.cpp
  tests/memory/renumbering_test.cpp
  tests/run/run_harness.cpp
  tests/run/lifecycle_test.cpp
  tests/run/pipeline_png_test.cpp
  tests/run/pipeline_decode_test.cpp
  tests/platform/file_state.cpp
  tests/platform/streams_test.cpp
  tests/platform/share_posix_test.cpp
)
set(TEST_memory_FILTER "-RealProgram.*:ChangeToDirectoryOf.*:RunTest.AConfigurationThatIsNoFile*:\
RunTest.ConfigurationIsFoundBesideTheProgram:OpenShared.FifoIsRefusedInEveryMode:\
OpenShared.OnlyRegularFilesOpenInEveryMode:OpenShared.SecondOpenWhileAnotherProcessHolds:\
OpenShared.NameReplaced*:TextStream.AppendWritesAlwaysGoToTheEnd:Console.IsATextStreamInLineOrder:\
FileStamp.WrittenStampReadsBack:FileStamp.StampIsLocalTimeOfTheHost")
