// The floor of the start-up rows: a program that does nothing, built as C
// against the C library alone (and, built again, as C++ with its runtime, or
// linked with libsystemd), so that a row's ratio to it is what the tool adds
// to starting a process at all.
int main(void) { return 0; }
