#include <cstdio>
int main() { std::puts("{\"levels\":0}"); return 0; }
