// The plug-in's exports and the host's window now live in the one fixture header; this name stays
// for the tests that still include it.
#pragma once

#include "Win32Fixture.h"
