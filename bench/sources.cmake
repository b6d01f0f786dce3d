# Benchmarks of the walks, whole runs and start-up, each against reading the
# same bytes; one binary per program.
# Run: cmake -S . -B build-bench -DPIXVET_BENCH=ON -DCMAKE_BUILD_TYPE=Release, then
# build-bench/pixvet2_bench and build-bench/pixvet_bench (each prints its ratios).
find_package(benchmark REQUIRED)

# Start-up is measured against this, linked as a small system tool is: the C
# library only, shared.
add_executable(pixvet_bench_nothing bench/nothing.cpp)
target_link_options(pixvet_bench_nothing PRIVATE -static-libstdc++ -static-libgcc)

set(BENCH_SOURCES bench/checkers_bench.cpp)
foreach(program pixvet2 pixvet)
  add_executable(${program}_bench ${BENCH_SOURCES})
  target_link_libraries(${program}_bench PRIVATE ${program}_logic ${program}_platform
                        benchmark::benchmark)
  target_compile_definitions(${program}_bench PRIVATE
    PIXVET_BENCH_PROGRAM="$<TARGET_FILE:${program}>"
    PIXVET_BENCH_NOTHING="$<TARGET_FILE:pixvet_bench_nothing>")
  add_dependencies(${program}_bench ${program} pixvet_bench_nothing)
endforeach()
