// format.h - the numbers of the ACE format itself, for the reader; they
// live beside the codec's alphabet so that the writer shares them too.
#pragma once

#include "archive_format.h"
