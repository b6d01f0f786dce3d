# Benchmarks of the GIF and JPEG walks against a plain byte loop over the
# same stream, and that loop against fread; one binary per program.
# Run: cmake -S . -B build-bench -DPIXVET_BENCH=ON -DCMAKE_BUILD_TYPE=Release, then
# build-bench/pixvet2_bench and build-bench/pixvet_bench (each prints its ratios).
find_package(benchmark REQUIRED)
foreach(program pixvet2 pixvet)
  add_executable(${program}_bench bench/checkers_bench.cpp)
  target_link_libraries(${program}_bench PRIVATE ${program}_logic ${program}_platform
                        benchmark::benchmark)
endforeach()
# The PNG walk against the JPEG walk on a file of the same size.
foreach(program pixvet2 pixvet)
  add_executable(${program}_png_bench bench/png_bench.cpp)
  target_link_libraries(${program}_png_bench PRIVATE ${program}_logic ${program}_platform
                        benchmark::benchmark)
endforeach()
