#ifndef OSTREL_PLATFORM_H
#define OSTREL_PLATFORM_H

// Symbols of the SDK libraries are exported with default visibility; the macro marks the
// public surface so that a hidden-by-default build stays possible.
#if defined(SWIG)
#define OSTREL_API
#else
#define OSTREL_API __attribute__((visibility("default")))
#endif

#endif
