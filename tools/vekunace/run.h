// run.h - one run of vekunace: list, test, extract, print or convert.
#pragma once

#include "options.h"

namespace vekunace {

// Carries out the command; returns the exit status.
int runCommand(Options& o);

}  // namespace vekunace
