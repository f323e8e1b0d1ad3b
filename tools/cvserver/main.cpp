// cvserver: the project server without any window (ServerProgram.cpp).
#include "tools/cvserver/ServerProgram.h"

int main(int argc, char** argv) { return RunServerProgram(argc, argv); }
