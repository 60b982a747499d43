/*
 * Program entry point: all work happens inside quenlix::run, and main returns 0 implicitly when it
 * returns.
 */
#include "run.hpp"

int main() { quenlix::run(); }
