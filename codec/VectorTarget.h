// For the codec's vectorised loops: functions compiled for one instruction set and entered only
// when TFastPath says the processor has it.
#pragma once

#if defined(__i386__) || defined(__x86_64__)
#include <immintrin.h>
#define VORN_HAVE_X86_PATHS 1

// The 32-bit Windows stack is only 4-byte aligned, and spilled vectors need more: the functions
// that the dispatch calls realign it on entry.
#if defined(__i386__)
#define VORN_TARGET(isa) __attribute__((target(isa), force_align_arg_pointer))
#else
#define VORN_TARGET(isa) __attribute__((target(isa)))
#endif
// Helpers inlined into such a function.
#define VORN_TARGET_INLINE(isa) __attribute__((target(isa), always_inline)) inline

#endif
