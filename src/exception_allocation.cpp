// Part of the module only. The module carries its own copy of the C++
// runtime's exception support, for the array queries' catch-all guard.
// Nothing in the module throws, so that runtime's exception allocator is
// never used; linked in, it would set up a 72 KiB emergency pool with malloc
// whenever the module loads and never free it when the module unloads.
// These definitions stand in for it, so the allocator is not linked at all.
// An exception thrown elsewhere and caught by the guard is freed by the
// runtime that threw it, never here.
#include <cstddef>

extern "C" {

void* __cxa_allocate_exception(std::size_t) noexcept { __builtin_trap(); }
void __cxa_free_exception(void*) noexcept { __builtin_trap(); }
void* __cxa_allocate_dependent_exception() noexcept { __builtin_trap(); }
void __cxa_free_dependent_exception(void*) noexcept { __builtin_trap(); }

}
