// Code the loader runs while it relocates the module (the ifunc resolvers
// and what they call), before any sanitizer runtime is ready: no
// instrumentation at all, function entry hooks included.
#pragma once

#if defined(__clang__)
#define BRIMVALE_LOADER_TIME_CODE __attribute__((disable_sanitizer_instrumentation))
#else
#define BRIMVALE_LOADER_TIME_CODE __attribute__((no_sanitize("address", "undefined", "thread")))
#endif
