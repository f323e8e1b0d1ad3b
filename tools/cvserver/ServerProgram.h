// The project server program without any window (tools/cvserver/ServerProgram.cpp
// says what it does); its main() is only this call.
#pragma once

int RunServerProgram(int argc, char** argv);
