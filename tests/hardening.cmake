# Floating-point traps, allocation, hostile input and thread stress tests.

# Hostile binary32 values everywhere, answers checked against the model.
brimvale_add_test(hostile_input_test hostile_input_test.cpp)
target_link_libraries(hostile_input_test PRIVATE brimvale_reference_model)

# Test programs built on POSIX and glibc interfaces (fork, feenableexcept,
# symbol interposition).
if(NOT WIN32)
  brimvale_add_test(fp_trap_test fp_trap_test.cpp)
  brimvale_add_test(thread_stress_test thread_stress_test.cpp)
endif()

# A host's exception and a thread's cancellation pass through the built
# module's array queries. ThreadSanitizer defers signals to its own frames,
# through which nothing can be thrown.
if(NOT WIN32 AND NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize=thread")
  brimvale_add_test(unwinding_test unwinding_test.cpp support/guarded_memory.cpp)
  target_compile_definitions(unwinding_test PRIVATE BRIMVALE_MODULE_FILE="$<TARGET_FILE:Brimvale>")
  target_link_libraries(unwinding_test PRIVATE ${CMAKE_DL_LIBS})
  add_dependencies(unwinding_test Brimvale)
endif()

# Replaces malloc and friends, which a sanitizer runtime must own itself.
if(NOT WIN32 AND NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  brimvale_add_test(no_allocation_test no_allocation_test.cpp)
  target_link_libraries(no_allocation_test PRIVATE ${CMAKE_DL_LIBS})
endif()
