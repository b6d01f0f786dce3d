// (bench/nothing.cpp)
// A program that does nothing, linked as a small system tool is, against
// which the programs' start-up is measured.
int main() { return 0; }
