# What the consumer tests share: running a step, and running the consumer.

set(success_line "consumer: Brimvale answered correctly")

# Runs a command; stops the test with its output if it fails.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "failed (${status}): ${command}\n${out}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

# Runs the consumer (through the launcher words after it, if any), which
# must report success.
function(expect_success program)
  run(${ARGN} "${program}")
  if(NOT output MATCHES "${success_line}")
    message(FATAL_ERROR "${program} did not report success:\n${output}")
  endif()
endfunction()
