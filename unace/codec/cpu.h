// cpu.h - code built twice on x86-64, for the baseline and for processors
// of the x86-64-v3 level (AVX2, BMI2), the better one chosen at start-up.
// Not with clang, and not under the sanitizers, whose run-time is not yet
// up when the choice is made: there the baseline alone is built.
#pragma once

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__) && \
    !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
#define UNACE_CPU_CLONES 1
#define UNACE_CLONED __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define UNACE_CLONED
#endif
