// The newer release that the update cases install: a program of this
// machine, as a real release is, that only says which version it is.
#include <cstdio>

int main() { std::puts("MARK new version 0.2.0"); }
