// The run-time error report, shared by every backend.
#pragma once

#include <stdint.h>

// Room for the longest report with its line end and a terminating zero.
const uint16_t RunTimeErrorReportSize = 40;

// Writes "Runtime error NNN at SSSS:OOOO." followed by 0Dh 0Ah into out, zero-terminated;
// returns its length without the zero.
uint16_t FormatRunTimeError(char (&out)[RunTimeErrorReportSize], uint8_t code, uint16_t segment,
                            uint16_t offset);
