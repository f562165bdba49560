// The program's entry: checks the argument, shows the menu or skips it, writes the launch
// script for the caller to run, tidies the text screen and ends with exit code 0.
#pragma once

[[noreturn]] void RunLauncher();

// Puts every variable of the program back to the state of a freshly loaded program, for a
// host that runs the program more than once in one process.
void ResetProgramState();
